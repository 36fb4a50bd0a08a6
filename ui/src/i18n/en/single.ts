import type { Shape } from '../shape';
import type { single as de } from '../de/single';

// English texts: imageInfo, filmstrip, size, quality, wrap, markers, edgeLabels, presets, backside.
export const single: Shape<typeof de> = {
  imageInfo: {},
  filmstrip: {},
  size: {},
  quality: {},
  wrap: {},
  markers: {},
  edgeLabels: {},
  presets: {},
  backside: {},
};
