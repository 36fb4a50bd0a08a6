// The triptych panel's own numbers: part counts, the offsets list and its bar sketch.

export const TRIPTYCH_MIN_PARTS = 2;
export const TRIPTYCH_MAX_PARTS = 6;
export const TRIPTYCH_OFFSET_LIMIT_MM = 100;
export const TRIPTYCH_OFFSET_STEP_MM = 5;
export const TRIPTYCH_MAX_GAP_MM = 100;
/** Sketch pixels per millimetre of vertical offset. */
export const TRIPTYCH_SKETCH_PX_PER_MM = 0.3;

/** The offsets list for another part count: cut, or extended with 0. */
export function offsetsForCount(offsets: number[], count: number): number[] {
  const n = Math.max(0, Math.floor(count));
  return Array.from({ length: n }, (_, i) => offsets[i] ?? 0);
}

/** An offset as the field takes it: a multiple of 5 mm within −100 … 100 (not a number: 0). */
export function clampOffset(mm: number): number {
  if (!Number.isFinite(mm)) return 0;
  const stepped = Math.round(mm / TRIPTYCH_OFFSET_STEP_MM) * TRIPTYCH_OFFSET_STEP_MM;
  return Math.max(-TRIPTYCH_OFFSET_LIMIT_MM, Math.min(TRIPTYCH_OFFSET_LIMIT_MM, stepped)) || 0;
}

export function clampTriptychGap(mm: number): number {
  return Number.isFinite(mm) ? Math.max(0, Math.min(TRIPTYCH_MAX_GAP_MM, mm)) : 0;
}

/** Width of each part: the canvas width less the gaps, shared equally. */
export function triptychPartWidthMm(widthMm: number, parts: number, gapMm: number): number {
  const n = Math.max(TRIPTYCH_MIN_PARTS, Math.min(TRIPTYCH_MAX_PARTS, Math.floor(parts)));
  return (widthMm - (n - 1) * gapMm) / n;
}

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Bars of the sketch: equal bars side by side in a box, each moved down by 0.3 px per mm of its
 * offset (a negative offset moves it up), the gaps scaled like the parts.
 */
export function triptychBars(
  widthMm: number,
  heightMm: number,
  offsets: number[],
  gapMm: number,
  boxWidth: number,
  boxHeight: number,
): Bar[] {
  const n = offsets.length;
  if (n === 0 || widthMm <= 0 || heightMm <= 0) return [];
  const part = Math.max(0, triptychPartWidthMm(widthMm, n, gapMm));
  // Room above and below for the largest shift, so no bar leaves the box.
  const room = TRIPTYCH_OFFSET_LIMIT_MM * TRIPTYCH_SKETCH_PX_PER_MM;
  const scale = Math.min(boxWidth / widthMm, (boxHeight - 2 * room) / heightMm);
  const total = widthMm * scale;
  const left = (boxWidth - total) / 2;
  const h = heightMm * scale;
  const top = (boxHeight - h) / 2;
  return offsets.map((off, i) => ({
    x: left + i * (part + gapMm) * scale,
    y: top + off * TRIPTYCH_SKETCH_PX_PER_MM,
    width: part * scale,
    height: h,
  }));
}
