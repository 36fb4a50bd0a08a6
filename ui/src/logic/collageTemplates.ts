// Collage templates: the built-in layouts and the two-way mapping between slots and frames.
import type { CollageTemplate, CollageTemplateItem } from '../types/records';
import type { CollageFrame } from './collageGeometry';

const slot = (x: number, y: number, width: number, height: number): CollageTemplateItem => ({ x, y, width, height });
const builtIn = (id: string, name: string, items: CollageTemplateItem[]): CollageTemplate => ({
  id,
  name,
  isBuiltIn: true,
  items,
  defaultGapMm: 5,
});

// Gap g = 0.02, half h = 0.49, third t = 0.32; positions 0, 0.51, 0.34, 0.68.
const grid3: CollageTemplateItem[] = [0, 0.34, 0.68].flatMap((y) => [0, 0.34, 0.68].map((x) => slot(x, y, 0.32, 0.32)));

export const BUILTIN_TEMPLATES: readonly CollageTemplate[] = [
  builtIn('h-2', '2 nebeneinander', [slot(0, 0, 0.49, 1), slot(0.51, 0, 0.49, 1)]),
  builtIn('v-2', '2 übereinander', [slot(0, 0, 1, 0.49), slot(0, 0.51, 1, 0.49)]),
  builtIn('h-3', '3 nebeneinander', [slot(0, 0, 0.32, 1), slot(0.34, 0, 0.32, 1), slot(0.68, 0, 0.32, 1)]),
  builtIn('v-3', '3 übereinander', [slot(0, 0, 1, 0.32), slot(0, 0.34, 1, 0.32), slot(0, 0.68, 1, 0.32)]),
  builtIn('grid-2x2', '2×2 Raster', [
    slot(0, 0, 0.49, 0.49),
    slot(0.51, 0, 0.49, 0.49),
    slot(0, 0.51, 0.49, 0.49),
    slot(0.51, 0.51, 0.49, 0.49),
  ]),
  builtIn('grid-3x3', '3×3 Raster', grid3),
  builtIn('center-focus', 'Mitte betont', [
    slot(0, 0, 0.24, 0.24),
    slot(0.76, 0, 0.24, 0.24),
    slot(0.26, 0.13, 0.48, 0.74),
    slot(0, 0.76, 0.24, 0.24),
    slot(0.76, 0.76, 0.24, 0.24),
  ]),
  builtIn('mosaic-5', 'Mosaik', [
    slot(0, 0, 0.49, 0.32),
    slot(0.51, 0, 0.49, 0.32),
    slot(0, 0.34, 1, 0.32),
    slot(0, 0.68, 0.49, 0.32),
    slot(0.51, 0.68, 0.49, 0.32),
  ]),
  builtIn('sidebar', 'Seitenleiste', [
    slot(0, 0, 0.65, 1),
    slot(0.67, 0, 0.33, 0.32),
    slot(0.67, 0.34, 0.33, 0.32),
    slot(0.67, 0.68, 0.33, 0.32),
  ]),
];

/** The area a template is laid into: the face less the padding on each side, at least 10 mm. */
export function usableArea(faceW: number, faceH: number, paddingMm: number) {
  return { aw: Math.max(10, faceW - 2 * paddingMm), ah: Math.max(10, faceH - 2 * paddingMm) };
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

// A hand-edited file may hold slots that would make zero-size frames and NaN crops.
export function isUsableSlot(s: CollageTemplateItem): boolean {
  return finite(s.x) && finite(s.y) && finite(s.width) && finite(s.height) && s.width > 0 && s.height > 0;
}

/**
 * The frames a template gives: slot i (of the usable slots) keeps the image of frame i of
 * `current`; a user template brings its rotation, border, shadow and opacity along.
 */
export function framesFromTemplate(
  template: CollageTemplate,
  current: readonly CollageFrame[],
  faceW: number,
  faceH: number,
  paddingMm: number,
  newId: () => string,
): CollageFrame[] {
  const p = paddingMm;
  const { aw, ah } = usableArea(faceW, faceH, p);
  const user = !template.isBuiltIn;
  return template.items.filter(isUsableSlot).map((s, i) => ({
    id: newId(),
    imageId: current[i]?.imageId ?? null,
    x: p + s.x * aw,
    y: p + s.y * ah,
    widthMm: s.width * aw,
    heightMm: s.height * ah,
    cropRect: null,
    rotation: user && finite(s.rotation) ? s.rotation : 0,
    zIndex: i,
    border: user && s.border ? { ...s.border } : null,
    shadow: user && s.shadow ? { ...s.shadow } : null,
    opacity: user && finite(s.opacity) ? s.opacity : 1,
  }));
}

/** The exact inverse of `framesFromTemplate`: fractions of the padded area, optional keys only when set. */
export function slotsFromFrames(
  frames: readonly CollageFrame[],
  faceW: number,
  faceH: number,
  paddingMm: number,
): CollageTemplateItem[] {
  const p = paddingMm;
  const { aw, ah } = usableArea(faceW, faceH, p);
  return frames.map((f) => {
    const s: CollageTemplateItem = {
      x: (f.x - p) / aw,
      y: (f.y - p) / ah,
      width: f.widthMm / aw,
      height: f.heightMm / ah,
    };
    if (f.rotation !== 0) s.rotation = f.rotation;
    if (f.border) s.border = { ...f.border };
    if (f.shadow) s.shadow = { ...f.shadow };
    if (f.opacity < 1) s.opacity = f.opacity;
    return s;
  });
}
