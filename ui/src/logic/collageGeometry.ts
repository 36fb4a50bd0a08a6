// Collage frame geometry in millimetres on the canvas face: layout actions, stacking, crops.
import type { CollageBorder, CollageShadow, CropRect } from '../types/records';

export interface CollageFrame {
  id: string;
  imageId: string | null;
  x: number;
  y: number;
  widthMm: number;
  heightMm: number;
  cropRect: CropRect | null;
  rotation: number;
  zIndex: number;
  border: CollageBorder | null;
  shadow: CollageShadow | null;
  opacity: number;
}

export type AlignMode = 'left' | 'right' | 'top' | 'bottom' | 'centerH' | 'centerV';
export type DistributeMode = 'horizontal' | 'vertical';
export type MatchMode = 'width' | 'height' | 'both';

export function makeFrame(fields: Partial<CollageFrame>, newId: () => string): CollageFrame {
  return {
    id: newId(),
    imageId: null,
    x: 0,
    y: 0,
    widthMm: 100,
    heightMm: 100,
    cropRect: null,
    rotation: 0,
    zIndex: 0,
    border: null,
    shadow: null,
    opacity: 1,
    ...fields,
  };
}

export const topZ = (frames: readonly CollageFrame[]) => frames.reduce((m, f) => Math.max(m, f.zIndex), -1);

type Patch = Map<string, Partial<CollageFrame>>;
const applyPatch = (frames: readonly CollageFrame[], patch: Patch): CollageFrame[] =>
  frames.map((f) => (patch.has(f.id) ? { ...f, ...patch.get(f.id) } : f));

/** Needs two or more of `ids`; boxes are the unrotated boxes. */
export function alignFrames(frames: readonly CollageFrame[], ids: ReadonlySet<string>, mode: AlignMode): CollageFrame[] {
  const sel = frames.filter((f) => ids.has(f.id));
  if (sel.length < 2) return frames.slice();
  const patch: Patch = new Map();
  const minX = Math.min(...sel.map((f) => f.x));
  const minY = Math.min(...sel.map((f) => f.y));
  const maxR = Math.max(...sel.map((f) => f.x + f.widthMm));
  const maxB = Math.max(...sel.map((f) => f.y + f.heightMm));
  const meanCx = sel.reduce((s, f) => s + f.x + f.widthMm / 2, 0) / sel.length;
  const meanCy = sel.reduce((s, f) => s + f.y + f.heightMm / 2, 0) / sel.length;
  for (const f of sel) {
    if (mode === 'left') patch.set(f.id, { x: minX });
    else if (mode === 'right') patch.set(f.id, { x: maxR - f.widthMm });
    else if (mode === 'top') patch.set(f.id, { y: minY });
    else if (mode === 'bottom') patch.set(f.id, { y: maxB - f.heightMm });
    else if (mode === 'centerH') patch.set(f.id, { x: meanCx - f.widthMm / 2 });
    else patch.set(f.id, { y: meanCy - f.heightMm / 2 });
  }
  return applyPatch(frames, patch);
}

/** Needs three or more of `ids`; the gap may come out negative. */
export function distributeFrames(
  frames: readonly CollageFrame[],
  ids: ReadonlySet<string>,
  mode: DistributeMode,
): CollageFrame[] {
  const sel = frames.filter((f) => ids.has(f.id));
  if (sel.length < 3) return frames.slice();
  const pos = mode === 'horizontal' ? ('x' as const) : ('y' as const);
  const size = mode === 'horizontal' ? ('widthMm' as const) : ('heightMm' as const);
  const sorted = [...sel].sort((a, b) => a[pos] - b[pos]);
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  const span = last[pos] + last[size] - first[pos];
  const gap = (span - sorted.reduce((s, f) => s + f[size], 0)) / (sorted.length - 1);
  const patch: Patch = new Map();
  let cursor = first[pos];
  for (const f of sorted) {
    patch.set(f.id, { [pos]: cursor });
    cursor += f[size] + gap;
  }
  return applyPatch(frames, patch);
}

/** Needs two or more of `ids` and the frame `activeId` to copy the size from. */
export function matchFrameSizes(
  frames: readonly CollageFrame[],
  ids: ReadonlySet<string>,
  activeId: string | null,
  mode: MatchMode,
): CollageFrame[] {
  const active = frames.find((f) => f.id === activeId);
  if (!active || frames.filter((f) => ids.has(f.id)).length < 2) return frames.slice();
  return frames.map((f) => {
    if (!ids.has(f.id)) return f;
    return {
      ...f,
      widthMm: mode === 'height' ? f.widthMm : active.widthMm,
      heightMm: mode === 'width' ? f.heightMm : active.heightMm,
    };
  });
}

export type StackMove = 'bringToFront' | 'sendToBack' | 'bringForward' | 'sendBackward';

export function restack(frames: readonly CollageFrame[], id: string, move: StackMove): CollageFrame[] {
  const me = frames.find((f) => f.id === id);
  if (!me) return frames.slice();
  const setZ = (z: Map<string, number>) => frames.map((f) => (z.has(f.id) ? { ...f, zIndex: z.get(f.id)! } : f));
  if (move === 'bringToFront') return setZ(new Map([[id, Math.max(0, topZ(frames)) + 1]]));
  if (move === 'sendToBack') {
    const others = frames
      .map((f, i) => ({ f, i }))
      .filter(({ f }) => f.id !== id)
      .sort((a, b) => a.f.zIndex - b.f.zIndex || a.i - b.i);
    const z = new Map([[id, 0]]);
    others.forEach(({ f }, k) => z.set(f.id, k + 1));
    return setZ(z);
  }
  // The nearest neighbour above (below) in stacking order; ties go to the first in list order.
  let other: CollageFrame | null = null;
  for (const f of frames) {
    if (f.id === id) continue;
    if (move === 'bringForward' ? f.zIndex > me.zIndex : f.zIndex < me.zIndex) {
      if (!other || (move === 'bringForward' ? f.zIndex < other.zIndex : f.zIndex > other.zIndex)) other = f;
    }
  }
  if (!other) return frames.slice();
  return setZ(
    new Map([
      [id, other.zIndex],
      [other.id, me.zIndex],
    ]),
  );
}

/** Copies of `targets` (in list order) 10 mm right and down, stacked above everything. */
export function duplicateFrames(
  frames: readonly CollageFrame[],
  targets: ReadonlySet<string>,
  newId: () => string,
): CollageFrame[] {
  let z = Math.max(0, topZ(frames)) + 1;
  return frames
    .filter((f) => targets.has(f.id))
    .map((f) => ({
      ...f,
      id: newId(),
      x: f.x + 10,
      y: f.y + 10,
      zIndex: z++,
      cropRect: f.cropRect ? { ...f.cropRect } : null,
      border: f.border ? { ...f.border } : null,
      shadow: f.shadow ? { ...f.shadow } : null,
    }));
}

export function rescaleFrames(frames: readonly CollageFrame[], oldW: number, oldH: number, newW: number, newH: number) {
  if (oldW <= 0 || oldH <= 0) return frames.slice();
  const sx = newW / oldW;
  const sy = newH / oldH;
  return frames.map((f) => ({ ...f, x: f.x * sx, widthMm: f.widthMm * sx, y: f.y * sy, heightMm: f.heightMm * sy }));
}

/** The crop shown: the stored one, else the largest centred crop with the frame's aspect. */
export function effectiveCrop(frame: Pick<CollageFrame, 'widthMm' | 'heightMm' | 'cropRect'>, iw: number, ih: number): CropRect {
  if (frame.cropRect) return frame.cropRect;
  const a = frame.widthMm / frame.heightMm;
  if (iw / ih > a) {
    const width = Math.round(ih * a);
    return { x: Math.round((iw - width) / 2), y: 0, width, height: ih };
  }
  const height = Math.round(iw / a);
  return { x: 0, y: Math.round((ih - height) / 2), width: iw, height };
}

export function effectiveDpi(frame: Pick<CollageFrame, 'widthMm' | 'heightMm' | 'cropRect'>, iw: number, ih: number) {
  if (!(iw > 0 && ih > 0)) return 0;
  const c = effectiveCrop(frame, iw, ih);
  return Math.round(Math.min(c.width / (frame.widthMm / 25.4), c.height / (frame.heightMm / 25.4)));
}

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), Math.max(lo, hi));

/** One wheel step: down (`stepDown`) shows more of the image, up less; centre and aspect stay. */
export function zoomCrop(crop: CropRect, iw: number, ih: number, stepDown: boolean): CropRect {
  const f = stepDown ? 1.06 : 0.94;
  const cx = crop.x + crop.width / 2;
  const cy = crop.y + crop.height / 2;
  const a = crop.width / crop.height;
  let w = clamp(crop.width * f, 50, iw);
  let h = w / a;
  if (h > ih) {
    h = ih;
    w = ih * a;
  }
  const x = clamp(cx - w / 2, 0, iw - w);
  const y = clamp(cy - h / 2, 0, ih - h);
  return { x: Math.round(x), y: Math.round(y), width: Math.round(w), height: Math.round(h) };
}

/** Alt-drag: the picture follows the mouse; `q` source pixels per screen pixel. */
export function panCrop(start: CropRect, iw: number, ih: number, dxPx: number, dyPx: number, q: number): CropRect {
  return {
    x: Math.round(clamp(start.x - dxPx * q, 0, iw - start.width)),
    y: Math.round(clamp(start.y - dyPx * q, 0, ih - start.height)),
    width: start.width,
    height: start.height,
  };
}

/** Pixels per millimetre of the editor: room for 40 px margins and the 72 px template strip, at most 4. */
export function editorScale(areaW: number, areaH: number, faceW: number, faceH: number): number {
  return Math.min((areaW - 2 * 40 - 72) / faceW, (areaH - 2 * 40) / faceH, 4);
}
