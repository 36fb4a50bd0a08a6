// Snapping, resizing and rotating of collage frames (millimetres, canvas axes).
import type { CollageFrame } from './collageGeometry';

export interface SnapSettings {
  faceW: number;
  faceH: number;
  gridEnabled: boolean;
  gridSizeMm: number;
  snapToGrid: boolean;
  snapToEdges: boolean;
  paddingMm: number;
}

export interface Guides {
  v: number[];
  h: number[];
}

const MOVE_T = 1.5;
const RESIZE_T = 3;
const uniq = (a: number[]) => [...new Set(a)];
const gridOn = (s: SnapSettings) => s.snapToGrid && s.gridEnabled && s.gridSizeMm > 0;

type Box = Pick<CollageFrame, 'x' | 'y' | 'widthMm' | 'heightMm'>;

// Lines of a box along one axis: start, end, centre.
const lines = (pos: number, size: number) => [pos, pos + size, pos + size / 2];

// Frame lines: the nearest pair wins (a later pair only when strictly nearer), up to and including T.
function snapAxisToFrames(pos: number, size: number, others: [number, number][]) {
  let best = Infinity;
  let target = pos;
  for (const [op, os] of others) {
    for (const c of lines(op, os)) {
      lines(pos, size).forEach((own, k) => {
        const d = Math.abs(own - c);
        if (d < best) {
          best = d;
          target = c - [0, size, size / 2][k];
        }
      });
    }
  }
  if (best > MOVE_T) return { pos, guides: [] as number[] };
  const guides: number[] = [];
  for (const [op, os] of others)
    for (const c of lines(op, os)) if (lines(target, size).some((own) => Math.abs(own - c) <= 0.5)) guides.push(c);
  return { pos: target, guides };
}

/** Where a moved frame lands, and the guides to show. */
export function snapMove(
  proposed: { x: number; y: number },
  frame: Box & { id: string },
  others: readonly CollageFrame[],
  s: SnapSettings,
  alt: boolean,
): { x: number; y: number; guides: Guides } {
  let { x, y } = proposed;
  const w = frame.widthMm;
  const h = frame.heightMm;
  const guides: Guides = { v: [], h: [] };
  if (alt) return { x, y, guides };
  if (gridOn(s)) {
    const g = s.gridSizeMm;
    x = Math.round(x / g) * g;
    y = Math.round(y / g) * g;
  }
  if (!s.snapToEdges) return { x, y, guides };
  const rest = others.filter((o) => o.id !== frame.id);
  const hx = snapAxisToFrames(x, w, rest.map((o) => [o.x, o.widthMm]));
  x = hx.pos;
  guides.v.push(...hx.guides);
  const vy = snapAxisToFrames(y, h, rest.map((o) => [o.y, o.heightMm]));
  y = vy.pos;
  guides.h.push(...vy.guides);
  const W = s.faceW;
  const H = s.faceH;
  if (Math.abs(x) < MOVE_T) (x = 0), guides.v.push(0);
  if (Math.abs(x + w - W) < MOVE_T) (x = W - w), guides.v.push(W);
  if (Math.abs(y) < MOVE_T) (y = 0), guides.h.push(0);
  if (Math.abs(y + h - H) < MOVE_T) (y = H - h), guides.h.push(H);
  if (Math.abs(x + w / 2 - W / 2) < MOVE_T) (x = (W - w) / 2), guides.v.push(W / 2);
  if (Math.abs(y + h / 2 - H / 2) < MOVE_T) (y = (H - h) / 2), guides.h.push(H / 2);
  const p = s.paddingMm;
  if (p > 0) {
    if (Math.abs(x - p) < MOVE_T) (x = p), guides.v.push(p);
    if (Math.abs(x + w - (W - p)) < MOVE_T) (x = W - p - w), guides.v.push(W - p);
    if (Math.abs(y - p) < MOVE_T) (y = p), guides.h.push(p);
    if (Math.abs(y + h - (H - p)) < MOVE_T) (y = H - p - h), guides.h.push(H - p);
  }
  return { x, y, guides: { v: uniq(guides.v), h: uniq(guides.h) } };
}

export type Handle = 'n' | 's' | 'e' | 'w' | 'nw' | 'ne' | 'sw' | 'se';

// Nearest line within 3 mm (the first of equally near), else the grid, else none.
function snapEdge(edge: number, candidates: number[], s: SnapSettings): number | null {
  let best: number | null = null;
  let bestD = Infinity;
  for (const c of candidates) {
    const d = Math.abs(edge - c);
    if (d <= RESIZE_T && d < bestD) {
      bestD = d;
      best = c;
    }
  }
  if (best !== null) return best;
  if (gridOn(s)) return Math.round(edge / s.gridSizeMm) * s.gridSizeMm;
  return null;
}

/** A resize drag from the frame at the press by (dx, dy) mm; sides never below 10 mm. */
export function resizeFrame(
  start: Box & { id: string },
  handle: Handle,
  dx: number,
  dy: number,
  others: readonly CollageFrame[],
  s: SnapSettings,
  mods: { ctrl: boolean; alt: boolean },
): { x: number; y: number; widthMm: number; heightMm: number; guides: Guides } {
  const { x: x0, y: y0, widthMm: w0, heightMm: h0 } = start;
  const a = w0 / h0;
  let x = x0;
  let y = y0;
  let w = w0;
  let h = h0;
  const E = handle.includes('e');
  const Wst = handle.includes('w');
  const S = handle.includes('s');
  const N = handle.includes('n');
  if (E) w = Math.max(10, w0 + dx);
  if (Wst) (w = Math.max(10, w0 - dx)), (x = x0 + w0 - w);
  if (S) h = Math.max(10, h0 + dy);
  if (N) (h = Math.max(10, h0 - dy)), (y = y0 + h0 - h);
  if (mods.ctrl && handle.length === 2) {
    if (Math.abs(dx) > Math.abs(dy)) {
      h = w / a;
      if (N) y = y0 + h0 - h;
    } else {
      w = h * a;
      if (Wst) x = x0 + w0 - w;
    }
  }
  const guides: Guides = { v: [], h: [] };
  if (!mods.alt) {
    const rest = others.filter((o) => o.id !== start.id);
    const p = s.paddingMm;
    const vLines = [0, s.faceW, s.faceW / 2, ...(p > 0 ? [p, s.faceW - p] : []), ...rest.flatMap((o) => lines(o.x, o.widthMm))];
    const hLines = [0, s.faceH, s.faceH / 2, ...(p > 0 ? [p, s.faceH - p] : []), ...rest.flatMap((o) => lines(o.y, o.heightMm))];
    if (Wst) {
      const c = snapEdge(x, vLines, s);
      if (c !== null) (w = x0 + w0 - c), (x = c), guides.v.push(c);
    }
    if (E) {
      const c = snapEdge(x + w, vLines, s);
      if (c !== null) (w = c - x), guides.v.push(c);
    }
    if (N) {
      const c = snapEdge(y, hLines, s);
      if (c !== null) (h = y0 + h0 - c), (y = c), guides.h.push(c);
    }
    if (S) {
      const c = snapEdge(y + h, hLines, s);
      if (c !== null) (h = c - y), guides.h.push(c);
    }
  }
  return { x, y, widthMm: Math.max(10, w), heightMm: Math.max(10, h), guides: { v: uniq(guides.v), h: uniq(guides.h) } };
}

export const angleDeg = (px: number, py: number, cx: number, cy: number) => (Math.atan2(py - cy, px - cx) * 180) / Math.PI;

/** The rotation during a rotate drag: 0 … 360, multiples of 15 with Shift, one decimal. */
export function rotationFor(startRotation: number, a0: number, a: number, shift: boolean): number {
  let r = (startRotation + a - a0) % 360;
  if (r < 0) r += 360;
  if (shift) r = Math.round(r / 15) * 15;
  return Math.round(r * 10) / 10;
}
