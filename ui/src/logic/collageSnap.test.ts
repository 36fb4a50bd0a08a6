import { describe, expect, it } from 'vitest';
import { makeFrame, type CollageFrame } from './collageGeometry';
import { resizeFrame, rotationFor, snapMove, type SnapSettings } from './collageSnap';

let n = 0;
const frame = (f: Partial<CollageFrame>) => makeFrame(f, () => `f${++n}`);
const base: SnapSettings = {
  faceW: 600, faceH: 400, gridEnabled: false, gridSizeMm: 5, snapToGrid: true, snapToEdges: true, paddingMm: 0,
};
const me = frame({ x: 200, y: 200, widthMm: 100, heightMm: 100 });

describe('snapping while moving', () => {
  it.each([
    ['canvas edge below 1.5 mm', { x: 1.2, y: 150 }, base, [], 0, [0]],
    ['canvas edge at 1.5 mm stays', { x: 1.5, y: 150 }, base, [], 1.5, []],
    ['right canvas edge', { x: 498.7, y: 150 }, base, [], 500, [600]],
    ['canvas centre', { x: 251, y: 150 }, base, [], 250, [300]],
    ['padding line', { x: 7, y: 150 }, { ...base, paddingMm: 6 }, [], 6, [6]],
    ['frame edge at exactly 1.5 mm', { x: 151.5, y: 150 }, base, [frame({ x: 50, y: 0, widthMm: 100, heightMm: 20 })], 150, [150]],
    ['frame edge beyond 1.5 mm', { x: 151.6, y: 150 }, base, [frame({ x: 50, y: 0, widthMm: 100, heightMm: 20 })], 151.6, []],
    ['no edge snapping', { x: 1.2, y: 150 }, { ...base, snapToEdges: false }, [], 1.2, []],
  ] as const)('%s', (_name, at, s, others, wantX, wantV) => {
    const r = snapMove(at, me, [me, ...others], s, false);
    expect(r.x).toBeCloseTo(wantX, 9);
    expect(r.guides.v).toEqual(wantV);
  });

  it('takes the position as it is with Alt', () => {
    const r = snapMove({ x: 1.2, y: 0.3 }, me, [me], { ...base, gridEnabled: true }, true);
    expect(r).toEqual({ x: 1.2, y: 0.3, guides: { v: [], h: [] } });
  });

  it('snaps to the grid first, then edges act on the grid value', () => {
    const grid = { ...base, gridEnabled: true, gridSizeMm: 10 };
    expect(snapMove({ x: 123, y: 147 }, me, [me], grid, false)).toMatchObject({ x: 120, y: 150 });
    // 248 -> grid 250 -> centre line (250 + 50 = 300) holds
    expect(snapMove({ x: 248, y: 147 }, me, [me], grid, false).guides.v).toEqual([300]);
    expect(snapMove({ x: 123, y: 147 }, me, [me], { ...grid, gridEnabled: false }, false)).toMatchObject({ x: 123 });
  });

  it('picks the nearest frame line, the earlier of equals, and later canvas lines override it', () => {
    const o = frame({ x: 100, y: 0, widthMm: 50, heightMm: 50 });
    // own left 151 vs o.right 150: d=1; own centre 201 vs nothing closer
    const r = snapMove({ x: 151, y: 300 }, me, [me, o], base, false);
    expect(r.x).toBe(150);
    expect(r.guides.v).toEqual([150]);
    // frame snap 1.4 mm to another frame's edge at -1, then the canvas edge (|x| < 1.5) wins
    const left = frame({ x: -101, y: 0, widthMm: 100, heightMm: 50 });
    const r2 = snapMove({ x: 0.4, y: 300 }, me, [me, left], base, false);
    expect(r2.x).toBe(0);
    expect(r2.guides.v).toEqual([-1, 0]);
  });

  it('snaps vertically to frame tops and the bottom edge, guides shown once', () => {
    const o = frame({ x: 0, y: 50, widthMm: 50, heightMm: 50 });
    const r = snapMove({ x: 300, y: 51 }, me, [me, o], base, false);
    expect(r.y).toBe(50);
    expect(r.guides.h).toEqual([50, 100]);
    expect(snapMove({ x: 300, y: 299 }, me, [me], base, false)).toMatchObject({ y: 300, guides: { h: [400] } });
  });
});

describe('resizing', () => {
  const start = frame({ x: 100, y: 100, widthMm: 200, heightMm: 100 });
  const free = { ctrl: false, alt: true };

  it.each([
    ['se', 30, 20, { x: 100, y: 100, widthMm: 230, heightMm: 120 }],
    ['nw', 30, 20, { x: 130, y: 120, widthMm: 170, heightMm: 80 }],
    ['e', 30, 20, { x: 100, y: 100, widthMm: 230, heightMm: 100 }],
    ['n', 30, 20, { x: 100, y: 120, widthMm: 200, heightMm: 80 }],
    ['w', 500, 0, { x: 290, y: 100, widthMm: 10, heightMm: 100 }],
    ['s', 0, -500, { x: 100, y: 100, widthMm: 200, heightMm: 10 }],
  ] as const)('%s by (%d, %d) without snapping', (h, dx, dy, want) => {
    expect(resizeFrame(start, h, dx, dy, [start], base, free)).toMatchObject({ ...want, guides: { v: [], h: [] } });
  });

  it('keeps the aspect with Ctrl on a corner, by the larger movement', () => {
    const lock = { ctrl: true, alt: true };
    expect(resizeFrame(start, 'se', 40, 5, [start], base, lock)).toMatchObject({ widthMm: 240, heightMm: 120 });
    expect(resizeFrame(start, 'nw', 5, 30, [start], base, lock)).toMatchObject({ x: 160, y: 130, widthMm: 140, heightMm: 70 });
    expect(resizeFrame(start, 'e', 40, 5, [start], base, lock)).toMatchObject({ widthMm: 240, heightMm: 100 });
  });

  it('snaps moved edges within 3 mm to canvas, padding and frame lines, else to the grid', () => {
    const snap = { ctrl: false, alt: false };
    const o = frame({ x: 402, y: 0, widthMm: 50, heightMm: 50 });
    const r = resizeFrame(start, 'e', 99.5, 0, [start, o], base, snap); // edge 399.5 → 402 (2.5 mm)
    expect(r).toMatchObject({ widthMm: 302, guides: { v: [402], h: [] } });
    expect(resizeFrame(start, 's', 0, 197.5, [start], base, snap)).toMatchObject({ heightMm: 300, guides: { h: [400] } });
    expect(resizeFrame(start, 'w', -94, 0, [start], { ...base, paddingMm: 6 }, snap)).toMatchObject({ x: 6, widthMm: 294 });
    const grid = { ...base, gridEnabled: true, gridSizeMm: 10 };
    expect(resizeFrame(start, 'e', 44, 0, [start], grid, snap)).toMatchObject({ widthMm: 240, guides: { v: [340] } });
  });
});

describe('rotating', () => {
  it.each([
    [0, 0, 30, false, 30],
    [10, 90, 70, false, 350],
    [350, 0, 20.04, false, 10],
    [0, 0, 37, true, 30],
    [0, 0, 38, true, 45],
    [0, 0, 12.345, false, 12.3],
  ])('start %d, from %d to %d deg (Shift %s) gives %d', (start, a0, a, shift, want) => {
    expect(rotationFor(start, a0, a, shift)).toBeCloseTo(want, 9);
  });
});
