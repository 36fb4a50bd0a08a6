import { describe, expect, it } from 'vitest';
import { canvasSizes, findStandardSizeKey, pickStandardSize } from './sizes';

describe('pickStandardSize', () => {
  const { metric, imperial } = canvasSizes;

  it.each([
    ['landscape 3:2 without resolution: the first exact match', 6000, 4000, 0, 0, { w: 300, h: 200 }],
    ['landscape 3:2 at 300 dpi: nearest to 508 x 338.7 mm', 6000, 4000, 300, 300, { w: 450, h: 300 }],
    ['portrait: the sizes turned', 4000, 6000, 0, 0, { w: 200, h: 300 }],
    ['72 dpi counts as no resolution', 6000, 4000, 72, 72, { w: 300, h: 200 }],
    ['one resolution missing counts as none', 6000, 4000, 300, 0, { w: 300, h: 200 }],
    ['square image: square entries, nearest physical size', 3000, 3000, 254, 254, { w: 300, h: 300 }],
    ['square image without resolution: the first square', 3000, 3000, null, null, { w: 200, h: 200 }],
    ['panorama 1:3', 3000, 9000, 0, 0, { w: 300, h: 900 }],
  ])('%s', (_what, w, h, dx, dy, expected) => {
    expect(pickStandardSize(metric, w, h, dx, dy)).toEqual(expected);
  });

  it('picks from the imperial list in inches rounded to millimetres', () => {
    // 4:5 portrait at 300 dpi is 8 x 10 inches.
    expect(pickStandardSize(imperial, 2400, 3000, 300, 300)).toEqual({ w: 203, h: 254 });
  });

  it('has no pick without sizes', () => {
    expect(pickStandardSize([], 100, 100, 0, 0)).toBeNull();
  });

  it('lists the tables in full with their labels', () => {
    expect(metric).toHaveLength(27);
    expect(imperial).toHaveLength(12);
    expect(metric[0]).toEqual({ name: '20 × 20 cm', width: 200, height: 200, category: 'Quadrat' });
    expect(imperial[2]).toEqual({ name: '8 × 10"', width: 203, height: 254, category: 'Standard' });
    expect(canvasSizes.frameDepths.map((d) => d.depth)).toEqual([18, 20, 38, 40, 60]);
  });
});

describe('findStandardSizeKey', () => {
  it('names the first entry in either orientation, or none for a custom size', () => {
    expect(findStandardSizeKey(canvasSizes.metric, 600, 400)).toBe('600x400');
    expect(findStandardSizeKey(canvasSizes.metric, 400, 600)).toBe('600x400');
    expect(findStandardSizeKey(canvasSizes.metric, 900, 300)).toBe('300x900');
    expect(findStandardSizeKey(canvasSizes.metric, 610, 400)).toBeNull();
  });
});
