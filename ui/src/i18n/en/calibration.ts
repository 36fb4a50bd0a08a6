import type { Shape } from '../shape';
import type { calibration as de } from '../de/calibration';

// English texts: calibration.
export const calibration: Shape<typeof de> = {
  calibration: {},
};
