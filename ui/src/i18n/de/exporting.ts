// German texts: export, batch, printOrientation.
export const exporting = {
  export: {},
  batch: {},
  printOrientation: {},
};
