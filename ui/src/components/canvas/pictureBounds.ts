import type { Bounds } from './Magnifier';

export const PICTURE_PADDING = 32;

/** Where a picture of the natural size is drawn, fitted and centred, inside an area of the given size. */
export function pictureBounds(naturalW: number, naturalH: number, areaW: number, areaH: number): Bounds | null {
  if (naturalW <= 0 || naturalH <= 0) return null;
  const availW = areaW - 2 * PICTURE_PADDING;
  const availH = areaH - 2 * PICTURE_PADDING;
  if (availW <= 0 || availH <= 0) return null;
  const aspect = naturalW / naturalH;
  let w: number;
  let h: number;
  if (availW / availH > aspect) {
    h = availH;
    w = h * aspect;
  } else {
    w = availW;
    h = w / aspect;
  }
  return { x: (areaW - w) / 2, y: (areaH - h) / 2, w, h };
}

/** The face of the canvas as fractions of the print sheet: the part the highlight leaves bright. */
export function faceFractions(faceW: number, faceH: number, frameDepthMm: number, backMarginMm: number): { fx: number; fy: number } {
  const border = backMarginMm + frameDepthMm;
  return { fx: border / (faceW + 2 * border), fy: border / (faceH + 2 * border) };
}
