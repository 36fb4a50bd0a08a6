// What a click on a strip tile does to the selection and the active image.

export interface ClickState {
  selectedIds: ReadonlySet<string>;
  activeImageId: string | null;
  anchorId: string | null;
}

export type ClickOutcome =
  | { kind: 'range'; from: string; to: string }
  | { kind: 'toggle'; selectedIds: Set<string>; anchorId: string }
  | { kind: 'activate'; selectedIds: Set<string>; activeImageId: string; anchorId: string };

/**
 * Shift with an anchor selects the range; Ctrl toggles the tile (taking the active image into a
 * new selection first); a plain click clears the selection unless the tile is in it and activates it.
 */
export function clickSelection(state: ClickState, id: string, mods: { shift: boolean; ctrl: boolean }): ClickOutcome {
  if (mods.shift && state.anchorId !== null) return { kind: 'range', from: state.anchorId, to: id };
  if (mods.ctrl) {
    const next = new Set(state.selectedIds);
    if (next.size === 0 && state.activeImageId !== null && state.activeImageId !== id) next.add(state.activeImageId);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    return { kind: 'toggle', selectedIds: next, anchorId: id };
  }
  const keep = state.selectedIds.has(id);
  return {
    kind: 'activate',
    selectedIds: keep ? new Set(state.selectedIds) : new Set<string>(),
    activeImageId: id,
    anchorId: id,
  };
}

/** Tile width for a strip 64 px high: the image's aspect kept within 0.5 … 2.5 (4:3 until known). */
export function tileWidth(width: number | undefined, height: number | undefined): number {
  const a = width && height ? width / height : 4 / 3;
  return Math.round(64 * Math.min(2.5, Math.max(0.5, a)));
}

/**
 * A tile's width with its name below (10 px text, at most 96 px), for tiles the strip has not laid
 * out yet: off-screen tiles skip their rendering and take this size until first shown.
 */
export function itemWidthGuess(tile: number, name: string): number {
  return Math.max(tile, Math.min(96, Math.ceil(name.length * 5.5)));
}

/** The move beyond which a press on a tile becomes a drag (horizontal plus vertical distance). */
export const DRAG_THRESHOLD = 5;

/** Keeps a menu of w × h inside the window with a margin. */
export function placeMenu(x: number, y: number, w: number, h: number, winW: number, winH: number, margin = 8) {
  return {
    x: Math.max(margin, Math.min(x, winW - w - margin)),
    y: Math.max(margin, Math.min(y, winH - h - margin)),
  };
}
