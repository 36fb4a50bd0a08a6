import type { Shape } from '../shape';
import type { collage as de } from '../de/collage';

// English texts: collage.
export const collage: Shape<typeof de> = {
  collage: {},
};
