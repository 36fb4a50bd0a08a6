import type { Shape } from '../shape';
import type { frame as de } from '../de/frame';

// English texts: app, toolbar, sidebar, status, canvas, common, confirm, update, settings.
export const frame: Shape<typeof de> = {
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
