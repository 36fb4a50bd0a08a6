// Crop rectangles in source pixels: centring, bringing a stored crop back onto an image, and
// carrying a crop over to another image.
import type { CropRect } from '../types/records';

/** The largest crop of the aspect (width / height) centred in the image, in whole pixels. */
export function centeredCrop(imageWidth: number, imageHeight: number, aspect: number): CropRect {
  let width: number;
  let height: number;
  if (imageWidth / imageHeight > aspect) {
    height = imageHeight;
    width = height * aspect;
  } else {
    width = imageWidth;
    height = width / aspect;
  }
  return {
    x: Math.round((imageWidth - width) / 2),
    y: Math.round((imageHeight - height) / 2),
    width: Math.round(width),
    height: Math.round(height),
  };
}

const limit = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, hi));

/** A crop made for another image, shrunk to fit this one at the canvas aspect and kept inside it. */
export function clampCrop(crop: CropRect, imageWidth: number, imageHeight: number, aspect: number): CropRect {
  let { width, height } = crop;
  if (width > imageWidth) {
    width = imageWidth;
    height = Math.round(width / aspect);
  }
  if (height > imageHeight) {
    height = imageHeight;
    width = Math.round(height * aspect);
  }
  if (width > imageWidth) {
    width = imageWidth;
    height = Math.round(width / aspect);
  }
  width = Math.max(1, Math.round(width));
  height = Math.max(1, Math.round(height));
  return {
    x: Math.max(0, Math.min(Math.round(crop.x), imageWidth - width)),
    y: Math.max(0, Math.min(Math.round(crop.y), imageHeight - height)),
    width,
    height,
  };
}

/** The crop's zoom and relative centre carried from one image (and aspect) to another. */
export function rescaleCrop(
  crop: CropRect,
  oldWidth: number,
  oldHeight: number,
  oldAspect: number,
  newWidth: number,
  newHeight: number,
  newAspect: number,
): CropRect {
  const oldBase = centeredCrop(oldWidth, oldHeight, oldAspect);
  const zoom = limit(oldBase.width === 0 ? 1 : crop.width / oldBase.width, 0, 1);
  const cx = (crop.x + crop.width / 2) / oldWidth;
  const cy = (crop.y + crop.height / 2) / oldHeight;
  const base = centeredCrop(newWidth, newHeight, newAspect);
  const width = Math.max(1, Math.round(base.width * zoom));
  const height = Math.max(1, Math.round(base.height * zoom));
  return {
    x: limit(Math.round(cx * newWidth - width / 2), 0, newWidth - width),
    y: limit(Math.round(cy * newHeight - height / 2), 0, newHeight - height),
    width,
    height,
  };
}

/** Whole pixels, as the native side reads a crop. */
export function roundCrop(crop: CropRect): CropRect {
  return { x: Math.round(crop.x), y: Math.round(crop.y), width: Math.round(crop.width), height: Math.round(crop.height) };
}

/** The same crop under the name the other areas use for it. */
export const centredCrop = centeredCrop;
