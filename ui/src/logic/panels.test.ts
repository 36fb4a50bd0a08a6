import { describe, expect, it } from 'vitest';
import type { MultiPanelConfig, PanelSourceRect } from '../types/records';
import {
  PANEL_TEMPLATES,
  alignRects,
  clampPanelInput,
  clickSelection,
  distributeRects,
  groupOf,
  matchPanels,
  panelResolution,
  rotatePanels,
  sketchOf,
  templateConfig,
  wallLayout,
} from './panels';
import {
  clampGroupMove,
  cornerCrop,
  fitCrop,
  moveCrop,
  resizePanelRect,
  resizedPanelMm,
  snapDistance,
  snapRect,
  wheelCrop,
} from './panelsOverlay';
import { clampOffset, offsetsForCount, triptychBars, triptychPartWidthMm } from './panelsTriptych';

const rect = (index: number, x: number, y: number, width: number, height: number): PanelSourceRect => ({ index, x, y, width, height });

describe('panel templates', () => {
  it('give the panels numbered from 0, the layout and no gap', () => {
    const byId = Object.fromEntries(PANEL_TEMPLATES.map((t) => [t.id, templateConfig(t)]));
    expect(Object.keys(byId)).toEqual(['2-equal', '3-equal', '3-mixed', '4-grid', '6-grid', '3-vert']);
    expect(byId['3-mixed']).toEqual({
      panels: [
        { index: 0, widthMm: 300, heightMm: 200 },
        { index: 1, widthMm: 450, heightMm: 300 },
        { index: 2, widthMm: 300, heightMm: 200 },
      ],
      layout: { type: 'horizontal' },
      gapMm: 0,
    });
    expect(byId['6-grid'].layout).toEqual({ type: 'grid', columns: 3 });
    expect(byId['6-grid'].panels.map((p) => p.index)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(byId['3-vert'].panels.every((p) => p.widthMm === 300 && p.heightMm === 600)).toBe(true);
  });

  it('hand out copies: editing an applied set leaves the template alone', () => {
    const t = PANEL_TEMPLATES.find((x) => x.id === '4-grid')!;
    const c = templateConfig(t);
    c.panels[0].widthMm = 1;
    (c.layout as { columns: number }).columns = 9;
    expect(templateConfig(t).panels[0].widthMm).toBe(300);
    expect(templateConfig(t).layout).toEqual({ type: 'grid', columns: 2 });
  });
});

describe('selection by click', () => {
  const from = (selected: number[], active: number | null) => ({ selected: new Set(selected), active });
  const plain = (s: { selected: Set<number>; active: number | null }) => ({ selected: [...s.selected].sort(), active: s.active });

  it.each([
    ['a plain click selects only that panel', from([0, 1], 0), 3, {}, { selected: [3], active: 3 }],
    ['Ctrl adds a panel and makes it active', from([0], 0), 2, { ctrl: true }, { selected: [0, 2], active: 2 }],
    ['Ctrl takes the active panel out', from([0, 2], 2), 2, { ctrl: true }, { selected: [0], active: 0 }],
    ['Shift adds the range from the active panel', from([4], 4), 1, { shift: true }, { selected: [1, 2, 3, 4], active: 4 }],
    ['Shift without an active panel is a plain click', from([], null), 1, { shift: true }, { selected: [1], active: 1 }],
  ])('%s', (_name, current, position, mods, expected) => {
    expect(plain(clickSelection(current, position, mods))).toEqual(expected);
  });
});

describe('panel list input', () => {
  it.each([
    [50, 100],
    [100, 100],
    [250, 250],
    [Number.NaN, 100],
  ])('%s mm is taken as %s mm', (typed, taken) => {
    expect(clampPanelInput(typed)).toBe(taken);
  });
});

describe('align, distribute and match', () => {
  const rects = [rect(0, 100, 50, 200, 100), rect(1, 400, 80, 100, 300), rect(2, 900, 10, 50, 50)];

  it.each([
    ['left', [100, 100, 100], 'x'],
    ['right', [750, 850, 900], 'x'],
    ['top', [10, 10, 10], 'y'],
    ['bottom', [280, 80, 330], 'y'],
  ] as const)('%s over all three', (kind, expected, axis) => {
    expect(alignRects(rects, [0, 1, 2], kind).map((r) => r[axis])).toEqual(expected);
  });

  it('centres on the mean of the selected centres and leaves sizes and others alone', () => {
    // centres x: 200 and 450 → 325
    const out = alignRects(rects, [0, 1], 'centerH');
    expect(out[0]).toEqual({ ...rects[0], x: 225 });
    expect(out[1]).toEqual({ ...rects[1], x: 275 });
    expect(out[2]).toBe(rects[2]);
    // centres y: 100 and 230 → 165
    expect(alignRects(rects, [0, 1], 'centerV').map((r) => r.y)).toEqual([115, 15, 10]);
  });

  it('needs two selected to align and three to distribute', () => {
    expect(alignRects(rects, [1], 'left')).toBe(rects);
    expect(distributeRects(rects, [0, 2], 'horizontal')).toBe(rects);
  });

  it('distributes the free space equally, the outer two staying where they are', () => {
    // span 100 … 950 = 850, sizes 350, free 500 → 250 between neighbours
    const out = distributeRects(rects, [2, 0, 1], 'horizontal');
    expect(out.map((r) => r.x)).toEqual([100, 550, 900]);
    expect(out.map((r) => r.width)).toEqual([200, 100, 50]);
    // sorted by y: 2 (10…60), 0 (50…150), 1 (80…380): free (370 − 450) / 2 = −40
    expect(distributeRects(rects, [0, 1, 2], 'vertical').map((r) => r.y)).toEqual([20, 80, 10]);
  });

  it('gives the selected panels the active panel’s width, height or both', () => {
    const panels = [
      { index: 0, widthMm: 300, heightMm: 200 },
      { index: 1, widthMm: 450, heightMm: 300 },
      { index: 2, widthMm: 500, heightMm: 600 },
    ];
    expect(matchPanels(panels, [0, 2], 1, 'width').map((p) => [p.widthMm, p.heightMm])).toEqual([[450, 200], [450, 300], [450, 600]]);
    expect(matchPanels(panels, [0, 2], 1, 'height').map((p) => [p.widthMm, p.heightMm])).toEqual([[300, 300], [450, 300], [500, 300]]);
    expect(matchPanels(panels, [0, 1], 1, 'both').map((p) => [p.widthMm, p.heightMm])).toEqual([[450, 300], [450, 300], [500, 600]]);
  });

  it('turns every panel, or only the chosen ones', () => {
    const panels = [
      { index: 0, widthMm: 300, heightMm: 200 },
      { index: 1, widthMm: 450, heightMm: 300 },
    ];
    expect(rotatePanels(panels).map((p) => [p.widthMm, p.heightMm])).toEqual([[200, 300], [300, 450]]);
    expect(rotatePanels(panels, [1]).map((p) => [p.widthMm, p.heightMm])).toEqual([[300, 200], [300, 450]]);
  });

  it('recomputes the group as the bounding box of the rectangles', () => {
    expect(groupOf(rects)).toMatchObject({ groupX: 100, groupY: 10, groupWidth: 850, groupHeight: 370 });
    expect(groupOf([])).toEqual({ rects: [], groupX: 0, groupY: 0, groupWidth: 0, groupHeight: 0 });
  });
});

describe('wall layout and sketch', () => {
  const set = (panels: [number, number][], layout: MultiPanelConfig['layout'], gapMm = 0): MultiPanelConfig => ({
    panels: panels.map(([widthMm, heightMm], index) => ({ index, widthMm, heightMm })),
    layout,
    gapMm,
  });

  it('centres panels of different heights in a row and counts the gaps', () => {
    const w = wallLayout(set([[300, 200], [450, 300], [300, 200]], { type: 'horizontal' }, 20));
    expect(w.width).toBe(1090);
    expect(w.height).toBe(300);
    expect(w.rects.map((r) => [r.x, r.y])).toEqual([[0, 50], [320, 0], [790, 50]]);
  });

  it('fills a grid row by row; a short last row is centred in its first cell', () => {
    const w = wallLayout(set(Array.from({ length: 5 }, () => [300, 300] as [number, number]), { type: 'grid', columns: 2 }, 10));
    expect(w.width).toBe(610);
    expect(w.height).toBe(920);
    expect(w.rects[4]).toEqual({ x: 0, y: 620, width: 300, height: 300 });
  });

  it('keeps grid columns as set: an empty column counts as width 0 but keeps its gap', () => {
    const w = wallLayout(set([[300, 300], [300, 300]], { type: 'grid', columns: 3 }, 10));
    expect(w.width).toBe(620);
    expect(w.height).toBe(300);
  });

  it('scales the set into the 200 × 60 box with 8 px margins', () => {
    const s = sketchOf(set([[400, 400], [400, 400], [400, 400]], { type: 'horizontal' }), 200, 60, 8);
    // 1200 × 400 mm: min(184 / 1200, 44 / 400) = 0.11
    expect(s.rects[1].x).toBeCloseTo(8 + 44);
    expect(s.rects[1].width).toBeCloseTo(44);
    expect(s.width).toBeCloseTo(148);
    expect(s.height).toBeCloseTo(60);
  });
});

describe('resolution label', () => {
  it('is what the rectangle gives over the panel and its overlap, at most the output resolution', () => {
    // 2000 px over (400 + 6) mm: 125.1 → 125
    expect(panelResolution(2000, 2000, 400, 400, 3, 300)).toBe(125);
    expect(panelResolution(8000, 8000, 400, 400, 3, 300)).toBe(300);
    // the narrower direction decides
    expect(panelResolution(2000, 1000, 400, 400, 0, 300)).toBe(64);
  });
});

describe('snapping and group moves', () => {
  const others = [{ x: 0, y: 0, width: 1000, height: 1000 }];

  it('snaps the nearest edge within the distance, on each axis on its own', () => {
    // right edge 996 is 4 from 1000; left edge 0 is far; y: top 1003 is 3 from 1000
    expect(snapRect({ x: 496, y: 1003, width: 500, height: 500 }, others, 5, 6000, 4000)).toMatchObject({ x: 500, y: 1000 });
    // its centre 502 snaps to the other's centre 500
    expect(snapRect({ x: 252, y: 2000, width: 500, height: 500 }, others, 5, 6000, 4000)).toMatchObject({ x: 250, y: 2000 });
    expect(snapRect({ x: 490, y: 2000, width: 500, height: 500 }, others, 5, 6000, 4000)).toMatchObject({ x: 490 });
  });

  it('keeps the snapped rectangle inside the image', () => {
    expect(snapRect({ x: -30, y: 3800, width: 500, height: 500 }, [], 5, 6000, 4000)).toMatchObject({ x: 0, y: 3500 });
  });

  it('converts 5 screen pixels to source pixels, 10 source pixels while the scale is unknown', () => {
    expect(snapDistance(0.25)).toBe(20);
    expect(snapDistance(null)).toBe(10);
    expect(snapDistance(0)).toBe(10);
  });

  it('limits a group move so that every moved rectangle stays inside the image', () => {
    const group = [{ x: 100, y: 100, width: 1000, height: 1000 }, { x: 1200, y: 200, width: 1000, height: 1000 }];
    expect(clampGroupMove(group, -500, 5000, 6000, 4000)).toEqual({ dx: -100, dy: 2800 });
    expect(clampGroupMove(group, 9000, -50, 6000, 4000)).toEqual({ dx: 3800, dy: -50 });
  });
});

describe('resizing a panel rectangle', () => {
  const start = { x: 1000, y: 1000, width: 1000, height: 500 };

  it('keeps the aspect at a corner: the larger of the horizontal and the scaled vertical move', () => {
    expect(resizePanelRect(start, 'se', 100, 100, 2, 6000, 4000)).toEqual({ x: 1000, y: 1000, width: 1200, height: 600 });
    // nw mirrors: moving left and up grows, the bottom right corner stays
    expect(resizePanelRect(start, 'nw', -300, 0, 2, 6000, 4000)).toEqual({ x: 700, y: 850, width: 1300, height: 650 });
  });

  it('moves one side with an edge handle', () => {
    expect(resizePanelRect(start, 'e', 250, 999, 2, 6000, 4000)).toEqual({ ...start, width: 1250 });
    expect(resizePanelRect(start, 'n', 77, 100, 2, 6000, 4000)).toEqual({ ...start, y: 1100, height: 400 });
  });

  it('keeps both sides at least 50 source pixels and the rectangle inside the image', () => {
    expect(resizePanelRect(start, 'w', 5000, 0, 2, 6000, 4000)).toEqual({ ...start, x: 1950, width: 50 });
    expect(resizePanelRect(start, 's', 0, 9000, 2, 6000, 4000)).toEqual({ ...start, height: 3000 });
    const tiny = resizePanelRect(start, 'se', -5000, -5000, 2, 6000, 4000);
    expect(tiny.height).toBe(50);
    expect(tiny.width).toBe(100);
    // growing se stops at the image's bottom: 3000 px of room in height gives width 6000 … but only 5000 to the right
    expect(resizePanelRect(start, 'se', 9000, 9000, 2, 6000, 4000)).toEqual({ x: 1000, y: 1000, width: 5000, height: 2500 });
  });

  it('scales the panel size in mm by the change, whole and at least 50 mm', () => {
    expect(resizedPanelMm(400, 400, { x: 0, y: 0, width: 1000, height: 1000 }, { x: 0, y: 0, width: 1250, height: 1000 })).toEqual({ widthMm: 500, heightMm: 400 });
    expect(resizedPanelMm(400, 300, { x: 0, y: 0, width: 1000, height: 1000 }, { x: 0, y: 0, width: 100, height: 333 })).toEqual({ widthMm: 50, heightMm: 100 });
  });
});

describe('the crop frame', () => {
  const W = 6000;
  const H = 4000;
  const crop = { x: 1000, y: 1000, width: 3000, height: 2000 };

  it('moves inside the image in whole pixels', () => {
    expect(moveCrop(crop, 250.4, -1500, W, H, 1.5)).toEqual({ x: 1250, y: 0, width: 3000, height: 2000 });
    expect(moveCrop(crop, 9000, 9000, W, H, 1.5)).toEqual({ x: 3000, y: 2000, width: 3000, height: 2000 });
  });

  it('resizes at a corner with the aspect kept; north corners keep the bottom edge', () => {
    expect(cornerCrop(crop, 'se', 300, 0, W, H, 1.5)).toEqual({ x: 1000, y: 1000, width: 3300, height: 2200 });
    expect(cornerCrop(crop, 'ne', 0, -100, W, H, 1.5)).toEqual({ x: 1000, y: 900, width: 3150, height: 2100 });
    expect(cornerCrop(crop, 'nw', 9000, 9000, W, H, 1.5)).toMatchObject({ width: 50, height: 33 });
  });

  it('scales about its centre by 0.94 per wheel step up and 1.06 per step down, within the image', () => {
    expect(wheelCrop(crop, 1, W, H, 1.5)).toEqual({ x: 1090, y: 1060, width: 2820, height: 1880 });
    expect(wheelCrop(crop, -1, W, H, 1.5)).toEqual({ x: 910, y: 940, width: 3180, height: 2120 });
    expect(wheelCrop({ x: 0, y: 0, width: 6000, height: 4000 }, -3, W, H, 1.5)).toEqual({ x: 0, y: 0, width: 6000, height: 4000 });
  });

  it('is never narrower than 50 source pixels', () => {
    expect(fitCrop({ x: 10, y: 10, width: 20, height: 10 }, W, H, 2)).toEqual({ x: 0, y: 3, width: 50, height: 25 });
  });
});

describe('triptych numbers', () => {
  it('cuts or extends the offsets with 0', () => {
    expect(offsetsForCount([5, -10, 15], 2)).toEqual([5, -10]);
    expect(offsetsForCount([5], 4)).toEqual([5, 0, 0, 0]);
  });

  it('takes offsets in 5 mm steps within ±100 mm', () => {
    expect([12, -7, 250, -101, Number.NaN].map(clampOffset)).toEqual([10, -5, 100, -100, 0]);
  });

  it('shares the canvas width less the gaps equally', () => {
    expect(triptychPartWidthMm(1000, 3, 20)).toBeCloseTo(320);
  });

  it('shifts each bar by 0.3 px per mm of its offset', () => {
    const bars = triptychBars(1000, 500, [0, 20, -50], 20, 200, 120);
    expect(bars[1].y - bars[0].y).toBeCloseTo(6);
    expect(bars[2].y - bars[0].y).toBeCloseTo(-15);
    expect(bars[0].width).toBeCloseTo(bars[2].width);
    expect(bars[1].x - bars[0].x).toBeCloseTo((320 + 20) * bars[0].width / 320);
  });
});
