import type { Shape } from '../shape';
import type { exporting as de } from '../de/exporting';

// English texts: export, batch, printOrientation.
export const exporting: Shape<typeof de> = {
  export: {},
  batch: {},
  printOrientation: {},
};
