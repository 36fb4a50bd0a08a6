// German texts: app, toolbar, sidebar, status, canvas, common, confirm, update, settings.
export const frame = {
  app: {},
  toolbar: {},
  sidebar: {},
  status: {},
  canvas: {},
  common: {},
  confirm: {},
  update: {},
  settings: {},
};
