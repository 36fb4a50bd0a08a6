import { describe, expect, it } from 'vitest';
import { centeredCrop, clampCrop, rescaleCrop } from './crop';

describe('centeredCrop', () => {
  it.each([
    [6000, 4000, 1, { x: 1000, y: 0, width: 4000, height: 4000 }],
    [6000, 4000, 1.5, { x: 0, y: 0, width: 6000, height: 4000 }],
    [4000, 6000, 1.5, { x: 0, y: 1667, width: 4000, height: 2667 }],
    // Halves round upward: (101 - 50) / 2 = 25.5.
    [101, 50, 1, { x: 26, y: 0, width: 50, height: 50 }],
  ])('%i x %i at aspect %f', (w, h, aspect, expected) => {
    expect(centeredCrop(w, h, aspect)).toEqual(expected);
  });
});

describe('clampCrop', () => {
  it('shrinks a crop of a larger image to fit at the canvas aspect', () => {
    expect(clampCrop({ x: 0, y: 0, width: 7000, height: 4667 }, 6000, 4000, 1.5)).toEqual({
      x: 0,
      y: 0,
      width: 6000,
      height: 4000,
    });
  });

  it('fits a tall crop by its height and moves it inside the image', () => {
    expect(clampCrop({ x: 5000, y: 3000, width: 2000, height: 5000 }, 6000, 4000, 0.5)).toEqual({
      x: 4000,
      y: 0,
      width: 2000,
      height: 4000,
    });
  });

  it('keeps a fitting crop, rounded, and never lets it shrink below one pixel', () => {
    expect(clampCrop({ x: 10.4, y: 20.6, width: 300.2, height: 200.5 }, 6000, 4000, 1.5)).toEqual({
      x: 10,
      y: 21,
      width: 300,
      height: 201,
    });
    expect(clampCrop({ x: -5, y: -5, width: 0.2, height: 0.2 }, 100, 100, 1)).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });
});

describe('rescaleCrop', () => {
  it('carries a full centred crop to the full centred crop of the new image', () => {
    const full = centeredCrop(6000, 4000, 1.5);
    expect(rescaleCrop(full, 6000, 4000, 1.5, 3000, 3000, 1)).toEqual(centeredCrop(3000, 3000, 1));
  });

  it('keeps a half-size crop at half size around its relative centre', () => {
    // Centre at (0.25, 0.5) of a 6000 x 4000 image.
    const crop = { x: 0, y: 1000, width: 3000, height: 2000 };
    expect(rescaleCrop(crop, 6000, 4000, 1.5, 3000, 2000, 1.5)).toEqual({ x: 0, y: 500, width: 1500, height: 1000 });
    const mid = { x: 1500, y: 1000, width: 3000, height: 2000 };
    expect(rescaleCrop(mid, 6000, 4000, 1.5, 1200, 800, 1.5)).toEqual({ x: 300, y: 200, width: 600, height: 400 });
  });

  it('never zooms out beyond the centred crop and stays inside the new image', () => {
    const r = rescaleCrop({ x: 5900, y: 3900, width: 12000, height: 8000 }, 6000, 4000, 1.5, 1000, 1000, 1);
    expect(r).toEqual({ x: 0, y: 0, width: 1000, height: 1000 });
  });
});
