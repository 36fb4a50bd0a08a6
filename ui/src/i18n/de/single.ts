// German texts: imageInfo, filmstrip, size, quality, wrap, markers, edgeLabels, export, batch, printOrientation, presets, backside.
export const single = {
  imageInfo: {},
  filmstrip: {},
  size: {},
  quality: {},
  wrap: {},
  markers: {},
  edgeLabels: {},
  export: {},
  batch: {},
  printOrientation: {},
  presets: {},
  backside: {},
};
