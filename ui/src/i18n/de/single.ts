// German texts: imageInfo, filmstrip, size, quality, wrap, markers, edgeLabels, presets, backside.
export const single = {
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
