import { describe, expect, it } from 'vitest';
import {
  alignFrames,
  distributeFrames,
  duplicateFrames,
  effectiveCrop,
  effectiveDpi,
  makeFrame,
  matchFrameSizes,
  panCrop,
  rescaleFrames,
  restack,
  zoomCrop,
  type CollageFrame,
} from './collageGeometry';
import { BUILTIN_TEMPLATES, framesFromTemplate, slotsFromFrames } from './collageTemplates';

let n = 0;
const id = () => `f${++n}`;
const frame = (fields: Partial<CollageFrame>) => makeFrame(fields, id);
const ids = (...f: CollageFrame[]) => new Set(f.map((x) => x.id));

describe('templates', () => {
  it('holds the nine built-in layouts with 37 slots, gaps inside the fractions', () => {
    expect(BUILTIN_TEMPLATES.map((t) => t.id)).toEqual([
      'h-2', 'v-2', 'h-3', 'v-3', 'grid-2x2', 'grid-3x3', 'center-focus', 'mosaic-5', 'sidebar',
    ]);
    expect(BUILTIN_TEMPLATES.reduce((s, t) => s + t.items.length, 0)).toBe(37);
    expect(BUILTIN_TEMPLATES.every((t) => t.isBuiltIn && t.defaultGapMm === 5)).toBe(true);
    expect(BUILTIN_TEMPLATES[5].items[4]).toEqual({ x: 0.34, y: 0.34, width: 0.32, height: 0.32 });
  });

  it('lays h-2 into the padded face of 600 x 400 mm', () => {
    const h2 = BUILTIN_TEMPLATES[0];
    const out = framesFromTemplate(h2, [], 600, 400, 6, id);
    expect(out).toHaveLength(2);
    expect(out[0]).toMatchObject({ x: 6, y: 6, zIndex: 0, imageId: null, cropRect: null });
    expect(out[1].x).toBeCloseTo(305.88, 9);
    expect(out[1].widthMm).toBeCloseTo(288.12, 9);
    expect(out[1].heightMm).toBeCloseTo(388, 9);
    expect(out[1].zIndex).toBe(1);
  });

  it('keeps images by index, uses 10 mm when the padding eats the face, skips unusable slots', () => {
    const current = [frame({ imageId: 'a' }), frame({ imageId: 'b' }), frame({ imageId: 'c' })];
    const out = framesFromTemplate(BUILTIN_TEMPLATES[0], current, 20, 400, 6, id);
    expect(out.map((f) => f.imageId)).toEqual(['a', 'b']);
    expect(out[0].widthMm).toBeCloseTo(4.9, 9);
    const bad = {
      id: 'user-1', name: 'x', isBuiltIn: false, defaultGapMm: 5,
      items: [
        { x: 0, y: 0, width: 0, height: 0.5 },
        { x: 0, y: 0, width: 0.5, height: Number.NaN },
        { x: 0.1, y: 0.1, width: 0.5, height: 0.5 },
      ],
    };
    const kept = framesFromTemplate(bad, current, 600, 400, 0, id);
    expect(kept).toHaveLength(1);
    expect(kept[0]).toMatchObject({ x: 60, y: 40, imageId: 'a', zIndex: 0 });
  });

  it('applies a user slot\'s rotation, border, shadow and opacity, never a built-in one\'s', () => {
    const styled = { x: 0, y: 0, width: 1, height: 1, rotation: 12, opacity: 0.5,
      border: { widthMm: 1, color: '#ff0000' }, shadow: { color: '#000000', blur: 5, offsetX: 2, offsetY: 2 } };
    const user = framesFromTemplate({ id: 'u', name: 'u', isBuiltIn: false, defaultGapMm: 5, items: [styled] }, [], 600, 400, 6, id);
    expect(user[0]).toMatchObject({ rotation: 12, opacity: 0.5, border: styled.border, shadow: styled.shadow });
    const built = framesFromTemplate({ id: 'b', name: 'b', isBuiltIn: true, defaultGapMm: 5, items: [styled] }, [], 600, 400, 6, id);
    expect(built[0]).toMatchObject({ rotation: 0, opacity: 1, border: null, shadow: null });
  });

  it('saves a layout as the inverse of applying it: the round trip keeps every frame', () => {
    const frames = [
      frame({ x: 12.3, y: 40, widthMm: 200.5, heightMm: 133, rotation: 33, zIndex: 0 }),
      frame({ x: 300, y: 7.25, widthMm: 90, heightMm: 310, opacity: 0.4, border: { widthMm: 0.353, color: '#000000' }, zIndex: 1 }),
    ];
    for (const padding of [0, 6, 25]) {
      const items = slotsFromFrames(frames, 600, 400, padding);
      expect(items[0]).not.toHaveProperty('opacity');
      expect(items[1]).not.toHaveProperty('rotation');
      const back = framesFromTemplate({ id: 'u', name: 'u', isBuiltIn: false, defaultGapMm: 5, items }, [], 600, 400, padding, id);
      back.forEach((b, i) => {
        for (const k of ['x', 'y', 'widthMm', 'heightMm', 'rotation', 'opacity'] as const) expect(b[k]).toBeCloseTo(frames[i][k], 9);
        expect(b.border).toEqual(frames[i].border);
      });
    }
  });
});

describe('layout actions', () => {
  const a = frame({ x: 10, y: 20, widthMm: 100, heightMm: 50 });
  const b = frame({ x: 200, y: 5, widthMm: 60, heightMm: 80 });
  const c = frame({ x: 400, y: 100, widthMm: 40, heightMm: 40 });
  const all = [a, b, c];

  it.each([
    ['left', 'x', [10, 10, 10]],
    ['right', 'x', [340, 380, 400]],
    ['top', 'y', [5, 5, 5]],
    ['bottom', 'y', [90, 60, 100]],
    ['centerH', 'x', [(60 + 230 + 420) / 3 - 50, (60 + 230 + 420) / 3 - 30, (60 + 230 + 420) / 3 - 20]],
    ['centerV', 'y', [(45 + 45 + 120) / 3 - 25, (45 + 45 + 120) / 3 - 40, (45 + 45 + 120) / 3 - 20]],
  ] as const)('aligns %s', (mode, key, want) => {
    const out = alignFrames(all, ids(a, b, c), mode);
    out.forEach((f, i) => expect(f[key]).toBeCloseTo(want[i], 9));
  });

  it('aligns only two or more selected frames', () => {
    expect(alignFrames(all, ids(a), 'left')).toEqual(all);
  });

  it('distributes with equal gaps from the first to the last, even negative ones', () => {
    const out = distributeFrames([c, a, b], ids(a, b, c), 'horizontal');
    // span 10..440 = 430, widths 200: gap 115
    expect(out.find((f) => f.id === a.id)!.x).toBe(10);
    expect(out.find((f) => f.id === b.id)!.x).toBe(225);
    expect(out.find((f) => f.id === c.id)!.x).toBe(400);
    const tight = [frame({ y: 0, heightMm: 100 }), frame({ y: 10, heightMm: 100 }), frame({ y: 20, heightMm: 10 })];
    const v = distributeFrames(tight, ids(...tight), 'vertical');
    expect(v.map((f) => f.y)).toEqual([0, 100 - 90, 20]);
    expect(distributeFrames(all, ids(a, b), 'horizontal')).toEqual(all);
  });

  it('matches sizes of the selection to the active frame', () => {
    const both = matchFrameSizes(all, ids(a, b), c.id, 'both');
    expect(both.slice(0, 2).map((f) => [f.widthMm, f.heightMm, f.x])).toEqual([[40, 40, 10], [40, 40, 200]]);
    expect(matchFrameSizes(all, ids(a, b), a.id, 'width')[1]).toMatchObject({ widthMm: 100, heightMm: 80 });
    expect(matchFrameSizes(all, ids(a, b), null, 'both')).toEqual(all);
  });

  it('duplicates targets 10 mm away, stacked above everything, in list order', () => {
    const z = [frame({ x: 1, y: 2, zIndex: 3 }), frame({ x: 5, y: 6, zIndex: 7 })];
    const copies = duplicateFrames(z, ids(...z), id);
    expect(copies.map((f) => [f.x, f.y, f.zIndex])).toEqual([[11, 12, 8], [15, 16, 9]]);
    expect(copies.every((f, i) => f.id !== z[i].id)).toBe(true);
    expect(duplicateFrames([frame({ zIndex: -4 })], new Set(), id)).toEqual([]);
    const neg = frame({ zIndex: -4 });
    expect(duplicateFrames([neg], ids(neg), id)[0].zIndex).toBe(1);
  });

  it('restacks', () => {
    const s = [frame({ zIndex: 0 }), frame({ zIndex: 2 }), frame({ zIndex: 2 }), frame({ zIndex: 5 })];
    const z = (fs: CollageFrame[]) => fs.map((f) => f.zIndex);
    expect(z(restack(s, s[0].id, 'bringForward'))).toEqual([2, 0, 2, 5]);
    expect(z(restack(s, s[3].id, 'bringForward'))).toEqual([0, 2, 2, 5]);
    expect(z(restack(s, s[3].id, 'sendBackward'))).toEqual([0, 5, 2, 2]);
    expect(z(restack(s, s[0].id, 'sendBackward'))).toEqual([0, 2, 2, 5]);
    expect(z(restack(s, s[2].id, 'sendToBack'))).toEqual([1, 2, 0, 3]);
    expect(z(restack(s, s[0].id, 'bringToFront'))).toEqual([6, 2, 2, 5]);
  });

  it('rescales frames with the face and ignores an empty old face', () => {
    const out = rescaleFrames([a], 600, 400, 300, 400);
    expect(out[0]).toMatchObject({ x: 5, widthMm: 50, y: 20, heightMm: 50 });
    expect(rescaleFrames([a], 0, 400, 300, 400)).toEqual([a]);
  });
});

describe('crops', () => {
  it('centres the crop at the frame aspect and rates the resolution', () => {
    const wide = { widthMm: 100, heightMm: 100, cropRect: null };
    expect(effectiveCrop(wide, 4000, 2000)).toEqual({ x: 1000, y: 0, width: 2000, height: 2000 });
    expect(effectiveCrop({ ...wide, widthMm: 200 }, 1000, 1000)).toEqual({ x: 0, y: 250, width: 1000, height: 500 });
    expect(effectiveDpi(wide, 4000, 2000)).toBe(508);
    expect(effectiveDpi(wide, 0, 0)).toBe(0);
  });

  it('zooms about the centre within 50 px and the image, keeping the aspect', () => {
    const c = { x: 1000, y: 500, width: 1000, height: 500 };
    expect(zoomCrop(c, 4000, 2000, true)).toEqual({ x: 970, y: 485, width: 1060, height: 530 });
    expect(zoomCrop(c, 4000, 2000, false)).toEqual({ x: 1030, y: 515, width: 940, height: 470 });
    expect(zoomCrop({ x: 0, y: 0, width: 52, height: 26 }, 4000, 2000, false).width).toBe(50);
    // height limited by the image: width follows the aspect, the crop stays inside
    expect(zoomCrop({ x: 0, y: 0, width: 3900, height: 1950 }, 4000, 2000, true)).toEqual({ x: 0, y: 0, width: 4000, height: 2000 });
    expect(zoomCrop({ x: 0, y: 0, width: 2000, height: 2000 }, 4000, 2000, true)).toEqual({ x: 0, y: 0, width: 2000, height: 2000 });
  });

  it('pans with the mouse inside the image', () => {
    const c = { x: 1000, y: 500, width: 1000, height: 500 };
    expect(panCrop(c, 4000, 2000, 10, -20, 2.5)).toEqual({ x: 975, y: 550, width: 1000, height: 500 });
    expect(panCrop(c, 4000, 2000, 9999, -9999, 2.5)).toEqual({ x: 0, y: 1500, width: 1000, height: 500 });
  });
});
