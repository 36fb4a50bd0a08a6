// Geometry of multi-panel sets on the page: templates, group edits of the source rectangles,
// the wall sketch and the per-panel resolution. Pure functions; no store, no React.
import type { MultiPanelConfig, PanelArrangement, PanelDefinition, PanelLayout, PanelSourceRect } from '../types/records';

export const MAX_PANELS = 8;
export const MIN_PANELS = 2;
/** Smallest panel side that the panel list takes, mm. */
export const MIN_PANEL_INPUT_MM = 100;
/** Smallest panel side after a resize on the source view, mm. */
export const MIN_PANEL_RESIZE_MM = 50;
export const DEFAULT_PANEL_MM = 400;

export interface PanelTemplate {
  id: string;
  /** Shown as written, in both languages. */
  name: string;
  panels: [number, number][];
  layout: PanelLayout;
}

export const PANEL_TEMPLATES: readonly PanelTemplate[] = [
  { id: '2-equal', name: '2x gleich', panels: [[500, 400], [500, 400]], layout: { type: 'horizontal' } },
  { id: '3-equal', name: '3x gleich', panels: [[400, 400], [400, 400], [400, 400]], layout: { type: 'horizontal' } },
  { id: '3-mixed', name: 'Mitte betont', panels: [[300, 200], [450, 300], [300, 200]], layout: { type: 'horizontal' } },
  { id: '4-grid', name: '4x Quadrat', panels: Array.from({ length: 4 }, () => [300, 300] as [number, number]), layout: { type: 'grid', columns: 2 } },
  { id: '6-grid', name: '6x Raster', panels: Array.from({ length: 6 }, () => [300, 300] as [number, number]), layout: { type: 'grid', columns: 3 } },
  { id: '3-vert', name: '3x vertikal', panels: [[300, 600], [300, 600], [300, 600]], layout: { type: 'vertical' } },
];

export function defaultMultiPanelConfig(): MultiPanelConfig {
  return {
    panels: [0, 1, 2].map((index) => ({ index, widthMm: DEFAULT_PANEL_MM, heightMm: DEFAULT_PANEL_MM })),
    layout: { type: 'horizontal' },
    gapMm: 0,
  };
}

/** The set a template stands for: its panels numbered from 0, its layout, no gap. */
export function templateConfig(t: PanelTemplate): MultiPanelConfig {
  return {
    panels: t.panels.map(([widthMm, heightMm], index) => ({ index, widthMm, heightMm })),
    layout: { ...t.layout },
    gapMm: 0,
  };
}

/** Panels renumbered 0 … n − 1 in list order. */
export function renumber(panels: PanelDefinition[]): PanelDefinition[] {
  return panels.map((p, index) => ({ ...p, index }));
}

/** A typed panel side: at least 100 mm; what is not a number counts as the minimum. */
export function clampPanelInput(mm: number): number {
  return Number.isFinite(mm) ? Math.max(MIN_PANEL_INPUT_MM, mm) : MIN_PANEL_INPUT_MM;
}

export function clampGap(mm: number): number {
  return Number.isFinite(mm) ? Math.max(0, mm) : 0;
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The group values of an arrangement: the bounding box of its rectangles (zeros when empty). */
export function groupOf(rects: PanelSourceRect[]): PanelArrangement {
  if (rects.length === 0) return { rects, groupX: 0, groupY: 0, groupWidth: 0, groupHeight: 0 };
  const minX = Math.min(...rects.map((r) => r.x));
  const minY = Math.min(...rects.map((r) => r.y));
  const maxX = Math.max(...rects.map((r) => r.x + r.width));
  const maxY = Math.max(...rects.map((r) => r.y + r.height));
  return { rects, groupX: minX, groupY: minY, groupWidth: maxX - minX, groupHeight: maxY - minY };
}

export function replaceRect(a: PanelArrangement, position: number, rect: Box): PanelArrangement {
  const rects = a.rects.map((r, i) => (i === position ? { ...r, x: rect.x, y: rect.y, width: rect.width, height: rect.height } : r));
  return groupOf(rects);
}

export function shiftArrangement(a: PanelArrangement, dx: number, dy: number): PanelArrangement {
  return {
    rects: a.rects.map((r) => ({ ...r, x: r.x + dx, y: r.y + dy })),
    groupX: a.groupX + dx,
    groupY: a.groupY + dy,
    groupWidth: a.groupWidth,
    groupHeight: a.groupHeight,
  };
}

export type AlignKind = 'left' | 'right' | 'top' | 'bottom' | 'centerH' | 'centerV';
export type Direction = 'horizontal' | 'vertical';
export type MatchKind = 'width' | 'height' | 'both';

/** The rectangles at the given list positions aligned; the others and all sizes stay. */
export function alignRects(rects: PanelSourceRect[], selected: Iterable<number>, kind: AlignKind): PanelSourceRect[] {
  const sel = [...new Set(selected)].filter((i) => i >= 0 && i < rects.length);
  if (sel.length < 2) return rects;
  const chosen = sel.map((i) => rects[i]);
  const mean = (vs: number[]) => vs.reduce((s, v) => s + v, 0) / vs.length;
  let place: (r: PanelSourceRect) => Partial<PanelSourceRect>;
  switch (kind) {
    case 'left': {
      const v = Math.min(...chosen.map((r) => r.x));
      place = () => ({ x: v });
      break;
    }
    case 'right': {
      const v = Math.max(...chosen.map((r) => r.x + r.width));
      place = (r) => ({ x: v - r.width });
      break;
    }
    case 'top': {
      const v = Math.min(...chosen.map((r) => r.y));
      place = () => ({ y: v });
      break;
    }
    case 'bottom': {
      const v = Math.max(...chosen.map((r) => r.y + r.height));
      place = (r) => ({ y: v - r.height });
      break;
    }
    case 'centerH': {
      const c = mean(chosen.map((r) => r.x + r.width / 2));
      place = (r) => ({ x: c - r.width / 2 });
      break;
    }
    case 'centerV': {
      const c = mean(chosen.map((r) => r.y + r.height / 2));
      place = (r) => ({ y: c - r.height / 2 });
      break;
    }
  }
  return rects.map((r, i) => (sel.includes(i) ? { ...r, ...place(r) } : r));
}

/** Equal free space between the selected rectangles along one axis; the outer two stay. */
export function distributeRects(rects: PanelSourceRect[], selected: Iterable<number>, dir: Direction): PanelSourceRect[] {
  const sel = [...new Set(selected)].filter((i) => i >= 0 && i < rects.length);
  if (sel.length < 3) return rects;
  const pos = dir === 'horizontal' ? 'x' : 'y';
  const size = dir === 'horizontal' ? 'width' : 'height';
  const order = [...sel].sort((a, b) => rects[a][pos] - rects[b][pos] || a - b);
  const first = rects[order[0]];
  const last = rects[order[order.length - 1]];
  const span = last[pos] + last[size] - first[pos];
  const sizes = order.reduce((s, i) => s + rects[i][size], 0);
  const space = (span - sizes) / (order.length - 1);
  const out = rects.slice();
  let at = first[pos];
  for (const i of order) {
    out[i] = { ...rects[i], [pos]: at };
    at += rects[i][size] + space;
  }
  // The last keeps its place exactly, whatever the rounding of the running sum.
  out[order[order.length - 1]] = last;
  return out;
}

/** The selected panels take the active panel's width, height or both. */
export function matchPanels(
  panels: PanelDefinition[],
  selected: Iterable<number>,
  active: number,
  kind: MatchKind,
): PanelDefinition[] {
  const model = panels[active];
  if (!model) return panels;
  const sel = new Set(selected);
  return panels.map((p, i) =>
    sel.has(i)
      ? {
          ...p,
          widthMm: kind === 'height' ? p.widthMm : model.widthMm,
          heightMm: kind === 'width' ? p.heightMm : model.heightMm,
        }
      : p,
  );
}

/** Every panel (or those at the given positions) turned: width and height exchanged. */
export function rotatePanels(panels: PanelDefinition[], positions?: Iterable<number>): PanelDefinition[] {
  const only = positions ? new Set(positions) : null;
  return panels.map((p, i) => (!only || only.has(i) ? { ...p, widthMm: p.heightMm, heightMm: p.widthMm } : p));
}

/** Where each panel hangs on the wall, in mm from the set's top left corner, and the set's size. */
export interface WallLayout {
  width: number;
  height: number;
  rects: Box[];
}

const finite = (v: number) => (Number.isFinite(v) ? v : 0);

/**
 * The set laid out as it hangs: rows, a column or a grid with the gap between neighbours and each
 * panel centred in its strip or cell. Grid columns count as set, an empty column as width 0.
 */
export function wallLayout(config: MultiPanelConfig): WallLayout {
  const panels = config.panels;
  const n = panels.length;
  const g = Math.max(0, finite(config.gapMm));
  if (n === 0) return { width: 0, height: 0, rects: [] };
  const w = panels.map((p) => Math.max(0, finite(p.widthMm)));
  const h = panels.map((p) => Math.max(0, finite(p.heightMm)));
  const layout = config.layout;
  if (layout.type === 'horizontal') {
    const height = Math.max(...h);
    const rects: Box[] = [];
    let x = 0;
    panels.forEach((_, i) => {
      rects.push({ x, y: (height - h[i]) / 2, width: w[i], height: h[i] });
      x += w[i] + g;
    });
    return { width: x - g, height, rects };
  }
  if (layout.type === 'vertical') {
    const width = Math.max(...w);
    const rects: Box[] = [];
    let y = 0;
    panels.forEach((_, i) => {
      rects.push({ x: (width - w[i]) / 2, y, width: w[i], height: h[i] });
      y += h[i] + g;
    });
    return { width, height: y - g, rects };
  }
  const c = Math.max(1, Math.floor(layout.columns));
  const r = Math.ceil(n / c);
  const colW = Array.from({ length: c }, () => 0);
  const rowH = Array.from({ length: r }, () => 0);
  panels.forEach((_, i) => {
    colW[i % c] = Math.max(colW[i % c], w[i]);
    rowH[Math.floor(i / c)] = Math.max(rowH[Math.floor(i / c)], h[i]);
  });
  const colX = colW.map((_, k) => colW.slice(0, k).reduce((s, v) => s + v, 0) + k * g);
  const rowY = rowH.map((_, j) => rowH.slice(0, j).reduce((s, v) => s + v, 0) + j * g);
  const rects = panels.map((_, i) => {
    const k = i % c;
    const j = Math.floor(i / c);
    return { x: colX[k] + (colW[k] - w[i]) / 2, y: rowY[j] + (rowH[j] - h[i]) / 2, width: w[i], height: h[i] };
  });
  return {
    width: colW.reduce((s, v) => s + v, 0) + (c - 1) * g,
    height: rowH.reduce((s, v) => s + v, 0) + (r - 1) * g,
    rects,
  };
}

/** A sketch of the set scaled into a box of at most maxW × maxH pixels, with a margin round it. */
export interface Sketch {
  width: number;
  height: number;
  rects: Box[];
}

export function sketchOf(config: MultiPanelConfig, maxW: number, maxH: number, margin: number): Sketch {
  const wall = wallLayout(config);
  if (wall.width <= 0 || wall.height <= 0) return { width: maxW, height: maxH, rects: [] };
  const scale = Math.min((maxW - 2 * margin) / wall.width, (maxH - 2 * margin) / wall.height);
  const width = wall.width * scale + 2 * margin;
  const height = wall.height * scale + 2 * margin;
  return {
    width,
    height,
    rects: wall.rects.map((r) => ({
      x: margin + r.x * scale,
      y: margin + r.y * scale,
      width: r.width * scale,
      height: r.height * scale,
    })),
  };
}

/**
 * The resolution a panel's rectangle gives at its size, as the overlay labels show it:
 * min(round(min(width / ((w + 2 overlap) / 25.4), height / ((h + 2 overlap) / 25.4))), outputDpi).
 */
export function panelResolution(
  rectWidth: number,
  rectHeight: number,
  widthMm: number,
  heightMm: number,
  overlapMm: number,
  outputDpi: number,
): number {
  const dx = rectWidth / ((widthMm + 2 * overlapMm) / 25.4);
  const dy = rectHeight / ((heightMm + 2 * overlapMm) / 25.4);
  return Math.min(Math.round(Math.min(dx, dy)), outputDpi);
}

/** Rounded to whole pixels for a command that cuts pixels: halves upward. */
export function roundRect(r: Box): Box {
  return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
}

export interface Selection {
  selected: Set<number>;
  active: number | null;
}

/**
 * A click on a panel: Ctrl toggles it, Shift selects the range from the active panel, a plain
 * click selects it alone. The clicked panel becomes the active one unless Ctrl took it out.
 */
export function clickSelection(current: Selection, position: number, mods: { ctrl?: boolean; shift?: boolean }): Selection {
  if (mods.ctrl) {
    const selected = new Set(current.selected);
    if (selected.has(position)) {
      selected.delete(position);
      const active = current.active === position ? ([...selected].pop() ?? null) : current.active;
      return { selected, active };
    }
    selected.add(position);
    return { selected, active: position };
  }
  if (mods.shift && current.active !== null) {
    const lo = Math.min(current.active, position);
    const hi = Math.max(current.active, position);
    const selected = new Set(current.selected);
    for (let i = lo; i <= hi; i++) selected.add(i);
    return { selected, active: current.active };
  }
  return { selected: new Set([position]), active: position };
}
