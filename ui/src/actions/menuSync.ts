// Keeps the native menu's check marks in step with the collage grid settings. The marks go through
// the translation set-up's record, which sends them all again after each rebuild of the menu.
import { syncMenuCheck } from '../i18n/menuChecks';

/** The grid items of the menu and the size each sets, in the order the menu sends them. */
export const GRID_ITEMS: ReadonlyArray<readonly [string, number]> = [
  ['grid_1', 1],
  ['grid_2', 2],
  ['grid_5', 5],
  ['grid_10', 10],
  ['grid_20', 20],
  ['grid_50', 50],
  ['grid_in_3', 3.175],
  ['grid_in_6', 6.35],
  ['grid_in_13', 12.7],
  ['grid_in_25', 25.4],
  ['grid_in_51', 50.8],
];

function send(id: string, checked: boolean): void {
  void syncMenuCheck(id, checked);
}

/** Marks exactly the grid item whose size is `sizeMm` (none when no item has it). */
export function syncGridSizeChecks(sizeMm: number): void {
  for (const [id, mm] of GRID_ITEMS) send(id, mm === sizeMm);
}

export function syncGridToggleChecks(gridEnabled: boolean, snapToGrid: boolean, snapToEdges: boolean): void {
  send('toggle_grid', gridEnabled);
  send('snap_grid', snapToGrid);
  send('snap_edges', snapToEdges);
}
