// Editing rectangles on the source view: snapping, group moves, resizing by handles, and the
// crop frame's moves and zoom. All in source pixels; pure functions.
import { centeredCrop } from './crop';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Smallest side of a panel rectangle, and smallest crop width, in source pixels. */
export const MIN_SOURCE_PX = 50;
export const SNAP_SCREEN_PX = 5;
/** Snap distance while the display scale is not known yet, source pixels. */
export const SNAP_FALLBACK_PX = 10;

export type Corner = 'nw' | 'ne' | 'sw' | 'se';
export type Edge = 'n' | 's' | 'e' | 'w';
export type Handle = Corner | Edge;

const limit = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, hi));

/** Snap distance in source pixels for a display scale in screen pixels per source pixel. */
export function snapDistance(displayScale: number | null | undefined): number {
  return displayScale && displayScale > 0 && Number.isFinite(displayScale) ? SNAP_SCREEN_PX / displayScale : SNAP_FALLBACK_PX;
}

// The nearest of the moving edges (start, end, centre) to any target line within the distance.
function snapAxis(start: number, size: number, targets: number[], distance: number): number {
  const own = [start, start + size, start + size / 2];
  let best = 0;
  let bestAbs = Infinity;
  for (const a of own) {
    for (const t of targets) {
      const d = t - a;
      if (Math.abs(d) <= distance && Math.abs(d) < bestAbs) {
        best = d;
        bestAbs = Math.abs(d);
      }
    }
  }
  return bestAbs === Infinity ? 0 : best;
}

/**
 * A single moved rectangle snapped to the others: its left, right and centre to their left, right
 * and centre (the nearest pair), likewise vertically; then kept inside the image.
 */
export function snapRect(rect: Rect, others: Rect[], distance: number, imageWidth: number, imageHeight: number): Rect {
  const xs = others.flatMap((o) => [o.x, o.x + o.width, o.x + o.width / 2]);
  const ys = others.flatMap((o) => [o.y, o.y + o.height, o.y + o.height / 2]);
  const x = rect.x + snapAxis(rect.x, rect.width, xs, distance);
  const y = rect.y + snapAxis(rect.y, rect.height, ys, distance);
  return clampInside({ ...rect, x, y }, imageWidth, imageHeight);
}

/** Moved (not resized) so that it lies inside the image where it can. */
export function clampInside(rect: Rect, imageWidth: number, imageHeight: number): Rect {
  return {
    ...rect,
    x: limit(rect.x, 0, Math.max(0, imageWidth - rect.width)),
    y: limit(rect.y, 0, Math.max(0, imageHeight - rect.height)),
  };
}

/** A move of several rectangles limited so that all of them stay inside the image. */
export function clampGroupMove(rects: Rect[], dx: number, dy: number, imageWidth: number, imageHeight: number): { dx: number; dy: number } {
  if (rects.length === 0) return { dx: 0, dy: 0 };
  const minX = Math.min(...rects.map((r) => r.x));
  const minY = Math.min(...rects.map((r) => r.y));
  const maxX = Math.max(...rects.map((r) => r.x + r.width));
  const maxY = Math.max(...rects.map((r) => r.y + r.height));
  // A group already past an edge may not be pushed further out, but may come back.
  const loX = Math.min(0, -minX);
  const hiX = Math.max(0, imageWidth - maxX);
  const loY = Math.min(0, -minY);
  const hiY = Math.max(0, imageHeight - maxY);
  return { dx: limit(dx, Math.min(loX, hiX), Math.max(loX, hiX)), dy: limit(dy, Math.min(loY, hiY), Math.max(loY, hiY)) };
}

/**
 * The width of a corner resize: the width grows by the larger of the horizontal move and the
 * vertical move times the aspect, mirrored for the other corners.
 */
function cornerWidth(start: Rect, corner: Corner, dx: number, dy: number, aspect: number): number {
  const sx = corner === 'ne' || corner === 'se' ? dx : -dx;
  const sy = corner === 'sw' || corner === 'se' ? dy : -dy;
  return start.width + Math.max(sx, sy * aspect);
}

/** The largest width a corner resize may reach inside the image, the opposite corner fixed. */
function cornerMaxWidth(start: Rect, corner: Corner, aspect: number, imageWidth: number, imageHeight: number): number {
  const room = corner === 'ne' || corner === 'se' ? imageWidth - start.x : start.x + start.width;
  const roomH = corner === 'sw' || corner === 'se' ? imageHeight - start.y : start.y + start.height;
  return Math.min(room, roomH * aspect);
}

function placeCorner(start: Rect, corner: Corner, width: number, height: number): Rect {
  const x = corner === 'ne' || corner === 'se' ? start.x : start.x + start.width - width;
  const y = corner === 'sw' || corner === 'se' ? start.y : start.y + start.height - height;
  return { x, y, width, height };
}

/**
 * A panel rectangle resized by a handle: corners keep the aspect, edges move one side; both sides
 * stay at least 50 source pixels and the rectangle inside the image.
 */
export function resizePanelRect(
  start: Rect,
  handle: Handle,
  dx: number,
  dy: number,
  aspect: number,
  imageWidth: number,
  imageHeight: number,
): Rect {
  if (handle === 'e' || handle === 'w' || handle === 'n' || handle === 's') {
    const right = start.x + start.width;
    const bottom = start.y + start.height;
    switch (handle) {
      case 'e':
        return { ...start, width: limit(start.width + dx, MIN_SOURCE_PX, Math.max(MIN_SOURCE_PX, imageWidth - start.x)) };
      case 'w': {
        const x = limit(start.x + dx, Math.min(0, right - MIN_SOURCE_PX), right - MIN_SOURCE_PX);
        return { ...start, x, width: right - x };
      }
      case 's':
        return { ...start, height: limit(start.height + dy, MIN_SOURCE_PX, Math.max(MIN_SOURCE_PX, imageHeight - start.y)) };
      case 'n': {
        const y = limit(start.y + dy, Math.min(0, bottom - MIN_SOURCE_PX), bottom - MIN_SOURCE_PX);
        return { ...start, y, height: bottom - y };
      }
    }
  }
  const a = aspect > 0 && Number.isFinite(aspect) ? aspect : 1;
  const minW = Math.max(MIN_SOURCE_PX, MIN_SOURCE_PX * a);
  const maxW = Math.max(minW, cornerMaxWidth(start, handle, a, imageWidth, imageHeight));
  const width = limit(cornerWidth(start, handle, dx, dy, a), minW, maxW);
  return placeCorner(start, handle, width, width / a);
}

/** A panel's size in mm after its rectangle was resized: scaled by the change, whole, at least 50. */
export function resizedPanelMm(
  widthMm: number,
  heightMm: number,
  before: Rect,
  after: Rect,
): { widthMm: number; heightMm: number } {
  const fx = before.width > 0 ? after.width / before.width : 1;
  const fy = before.height > 0 ? after.height / before.height : 1;
  return { widthMm: Math.max(50, Math.round(widthMm * fx)), heightMm: Math.max(50, Math.round(heightMm * fy)) };
}

/** The aspect a panel's corner handles keep: width over height, 1 when the height is 0. */
export function panelAspect(widthMm: number, heightMm: number): number {
  return heightMm === 0 ? 1 : widthMm / heightMm;
}

// --- the crop frame of a single canvas ---

/** The crop as the frame shows it: the stored one, else the largest centred one of the aspect. */
export function shownCrop(crop: Rect | null, imageWidth: number, imageHeight: number, aspect: number): Rect {
  return crop ?? centeredCrop(imageWidth, imageHeight, aspect);
}

/**
 * A crop brought into shape: the aspect kept, at least 50 source pixels wide, no larger than the
 * image, inside it and in whole pixels.
 */
export function fitCrop(rect: Rect, imageWidth: number, imageHeight: number, aspect: number): Rect {
  const a = aspect > 0 && Number.isFinite(aspect) ? aspect : 1;
  const maxW = Math.min(imageWidth, imageHeight * a);
  const width = limit(rect.width, Math.min(MIN_SOURCE_PX, maxW), maxW);
  const height = width / a;
  const cx = rect.x + rect.width / 2;
  const cy = rect.y + rect.height / 2;
  // A frame that changed size keeps its centre; one that only moved keeps its corner.
  const resized = Math.abs(width - rect.width) > 1e-9;
  const x0 = resized ? cx - width / 2 : rect.x;
  const y0 = resized ? cy - height / 2 : rect.y;
  let w = Math.round(width);
  let h = Math.round(height);
  w = Math.min(w, imageWidth);
  h = Math.min(h, imageHeight);
  return {
    x: limit(Math.round(x0), 0, imageWidth - w),
    y: limit(Math.round(y0), 0, imageHeight - h),
    width: w,
    height: h,
  };
}

/** The frame moved by a drag, kept inside the image. */
export function moveCrop(start: Rect, dx: number, dy: number, imageWidth: number, imageHeight: number, aspect: number): Rect {
  return fitCrop({ ...start, x: start.x + dx, y: start.y + dy }, imageWidth, imageHeight, aspect);
}

/** The frame resized by a corner with the aspect kept; north corners keep the bottom edge. */
export function cornerCrop(
  start: Rect,
  corner: Corner,
  dx: number,
  dy: number,
  imageWidth: number,
  imageHeight: number,
  aspect: number,
): Rect {
  const a = aspect > 0 && Number.isFinite(aspect) ? aspect : 1;
  const maxW = Math.max(1, cornerMaxWidth(start, corner, a, imageWidth, imageHeight));
  const width = limit(cornerWidth(start, corner, dx, dy, a), Math.min(MIN_SOURCE_PX, maxW), maxW);
  const r = placeCorner(start, corner, width, width / a);
  return fitCrop(r, imageWidth, imageHeight, a);
}

export const CROP_WHEEL_DOWN = 1.06;
export const CROP_WHEEL_UP = 0.94;

/** The frame scaled about its centre by `steps` wheel steps (positive: wheel up, the frame shrinks). */
export function wheelCrop(start: Rect, steps: number, imageWidth: number, imageHeight: number, aspect: number): Rect {
  if (steps === 0) return start;
  const f = (steps > 0 ? CROP_WHEEL_UP : CROP_WHEEL_DOWN) ** Math.abs(steps);
  const width = start.width * f;
  const height = start.height * f;
  const cx = start.x + start.width / 2;
  const cy = start.y + start.height / 2;
  return fitCrop({ x: cx - width / 2, y: cy - height / 2, width, height }, imageWidth, imageHeight, aspect);
}
