// The page's actions, each registered once. The root's key handler and its "menu-action" handler both
// look them up here, so a key and its menu item always do the same thing.
import { appWindow } from '../bridge';
import { useCanvasStore } from '../stores/useCanvasStore';
import { useCollageStore } from '../stores/useCollageStore';
import { useFilmstripStore } from '../stores/useFilmstripStore';
import { useUndoStore } from '../stores/useUndoStore';
import { ctrl, ctrlLetter } from './keys';
import { GRID_ITEMS, syncGridSizeChecks } from './menuSync';
import { openImagesDialog } from './files';
import type { Action, ActionContext, AppMode } from './types';

function runExport(): void {
  const exportAction = window.__vrlExport;
  if (typeof exportAction === 'function') exportAction();
}

function removeImages(): void {
  const strip = useFilmstripStore.getState();
  if (strip.selectedIds.size > 0) {
    for (const id of [...strip.selectedIds]) useFilmstripStore.getState().removeImage(id);
    useFilmstripStore.getState().clearSelection();
  } else if (strip.activeImageId) {
    strip.removeImage(strip.activeImageId);
  }
}

// GTK gives Ctrl+D to this menu item before the page sees it. In the collage Ctrl+D is the editor's
// duplicate and must never empty the strip, so there the item does what the editor's key does.
function clearAll(ctx: ActionContext): void {
  if (ctx.appMode() === 'collage') {
    const collage = useCollageStore.getState();
    if (collage.items.length > 0) collage.duplicateSelectedItems();
    return;
  }
  useFilmstripStore.getState().clearAll();
}

// Source and print views are the collage's editor and preview while a collage is edited.
function showView(ctx: ActionContext, view: 'source' | 'print'): void {
  if (ctx.appMode() === 'collage') useCollageStore.getState().setCollageViewMode(view === 'source' ? 'editor' : 'preview');
  else useCanvasStore.getState().setViewMode(view);
}

async function toggleFullscreen(): Promise<void> {
  try {
    await appWindow.setFullscreen(!(await appWindow.isFullscreen()));
  } catch (e) {
    console.error('Fullscreen failed:', e);
  }
}

const mode = (name: string, target: AppMode, key: string): Action => ({
  name,
  menuId: name,
  key: ctrl(key),
  hint: `Ctrl+${key}`,
  run: (ctx) => ctx.setAppMode(target),
});

export const ACTIONS: readonly Action[] = [
  { name: 'about', menuId: 'about', run: (ctx) => ctx.openAbout() },
  { name: 'settings', menuId: 'settings', run: (ctx) => ctx.openSettings() },
  { name: 'open_image', menuId: 'open_image', key: ctrl('o'), hint: 'Ctrl+O', run: () => openImagesDialog() },
  { name: 'remove_image', menuId: 'remove_image', run: removeImages },
  { name: 'clear_all', menuId: 'clear_all', run: clearAll },
  { name: 'export', menuId: 'export', key: ctrl('e'), hint: 'Ctrl+E', run: runExport },
  { name: 'toggle_sidebar', menuId: 'toggle_sidebar', key: ctrl('b'), hint: 'Ctrl+B', run: (ctx) => ctx.toggleSidebar() },
  { name: 'undo', menuId: 'undo', key: ctrlLetter('z', false), hint: 'Ctrl+Z', run: () => useUndoStore.getState().undo() },
  { name: 'redo', menuId: 'redo', key: ctrlLetter('z', true), hint: 'Ctrl+Shift+Z', run: () => useUndoStore.getState().redo() },
  mode('mode_single', 'single', '1'),
  mode('mode_multipanel', 'multipanel', '2'),
  mode('mode_collage', 'collage', '3'),
  { name: 'view_source', menuId: 'view_source', key: ctrl('8'), hint: 'Ctrl+8', run: (ctx) => showView(ctx, 'source') },
  { name: 'view_print', menuId: 'view_print', key: ctrl('9'), hint: 'Ctrl+9', run: (ctx) => showView(ctx, 'print') },
  {
    name: 'view_assembly',
    menuId: 'view_assembly',
    key: ctrl('0'),
    hint: 'Ctrl+0',
    run: () => useCanvasStore.getState().setViewMode('assembly'),
  },
  // The native side toggles full screen for its menu item; the page's key asks the window itself.
  { name: 'fullscreen', key: ctrlLetter('f', true), hint: 'Ctrl+Shift+F', run: toggleFullscreen },
  {
    name: 'toggle_grid',
    menuId: 'toggle_grid',
    run: () => {
      const c = useCollageStore.getState();
      c.setGridEnabled(!c.gridEnabled);
    },
  },
  {
    name: 'snap_grid',
    menuId: 'snap_grid',
    run: () => {
      const c = useCollageStore.getState();
      c.setSnapToGrid(!c.snapToGrid);
    },
  },
  {
    name: 'snap_edges',
    menuId: 'snap_edges',
    run: () => {
      const c = useCollageStore.getState();
      c.setSnapToEdges(!c.snapToEdges);
    },
  },
  ...GRID_ITEMS.map(
    ([id, mm]): Action => ({
      name: id,
      menuId: id,
      run: () => {
        useCollageStore.getState().setGridSize(mm);
        syncGridSizeChecks(mm);
      },
    }),
  ),
];

export function actionForKey(event: KeyboardEvent, actions: readonly Action[] = ACTIONS): Action | undefined {
  return actions.find((a) => a.key?.(event));
}

export function actionForMenu(id: string, actions: readonly Action[] = ACTIONS): Action | undefined {
  return actions.find((a) => a.menuId === id);
}

export function actionByName(name: string, actions: readonly Action[] = ACTIONS): Action {
  const found = actions.find((a) => a.name === name);
  if (!found) throw new Error(`no action ${name}`);
  return found;
}

/** Every sample event that more than one action claims, with the names of those actions. */
export function keyConflicts(samples: KeyboardEvent[], actions: readonly Action[] = ACTIONS): Array<[string, string[]]> {
  const out: Array<[string, string[]]> = [];
  for (const e of samples) {
    const names = actions.filter((a) => a.key?.(e)).map((a) => a.name);
    if (names.length > 1) {
      const mods = [e.ctrlKey && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', e.metaKey && 'Super'].filter(Boolean);
      out.push([[...mods, e.key].join('+'), names]);
    }
  }
  return out;
}
