import type { Shape } from '../shape';
import type { multipanel as de } from '../de/multipanel';

// English texts: multipanel, triptych.
export const multipanel: Shape<typeof de> = {
  multipanel: {},
  triptych: {},
};
