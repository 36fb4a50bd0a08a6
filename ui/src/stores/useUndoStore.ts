// One history of edits for the whole window: each step holds the print record of the canvas store
// and the collage's frames and layout, copied before the edit.
import { create } from 'zustand';
import type {
  BacksideConfig,
  CanvasConfig,
  CropRect,
  EdgeLabelConfig,
  LogoProfile,
  MarkerConfig,
  MultiPanelConfig,
  PanelArrangement,
} from '../types/records';
import { clampCrop } from '../logic/crop';
import { useCanvasStore, type CanvasState } from './useCanvasStore';
import { useCollageStore } from './useCollageStore';
import { useImageStore } from './useImageStore';
import { useFilmstripStore } from './useFilmstripStore';
import { lookUpSelectedLogo } from './canvas/coreSlice';

export const MAX_UNDO_DEPTH = 50;
export const UNDO_COALESCE_MS = 400;

export interface CanvasSnapshot {
  config: CanvasConfig;
  crop: CropRect | null;
  feather: number;
  markerConfig: MarkerConfig;
  edgeLabelConfig: EdgeLabelConfig;
  backsideConfig: BacksideConfig;
  selectedLogoProfile: LogoProfile | null;
  multiPanelEnabled: boolean;
  multiPanelConfig: MultiPanelConfig;
  panelArrangement: PanelArrangement | null;
}

// The collage store's fields by their names; read loosely so the history does not depend on the
// rest of that store.
export interface CollageSnapshot {
  items: unknown[];
  backgroundColor: string | null;
  backgroundImageId: string | null;
  gridEnabled: boolean;
  gridSizeMm: number;
  snapToGrid: boolean;
  snapToEdges: boolean;
  canvasPaddingMm: number;
  // The face the frames were laid out for: undo of a size change must not rescale them again.
  layoutFaceMm?: { widthMm: number; heightMm: number } | null;
}

export interface UndoSnapshot {
  canvas: CanvasSnapshot;
  collage: CollageSnapshot;
  label: string;
}

export interface UndoState {
  undoStack: UndoSnapshot[];
  redoStack: UndoSnapshot[];
  canUndo: boolean;
  canRedo: boolean;
  pushUndo: (label?: string) => void;
  undo: () => void;
  redo: () => void;
  clearHistory: () => void;
}

let isRestoring = false;
let lastPushAt = 0;
let now: () => number = () => Date.now();

/** For tests: the clock that the merge window is measured with. */
export function setUndoClock(clock: () => number): void {
  now = clock;
}

const copy = <T>(v: T): T => (v === undefined ? v : structuredClone(v));

type CanvasWithPanels = CanvasState & Partial<Pick<CanvasSnapshot, 'multiPanelEnabled' | 'multiPanelConfig' | 'panelArrangement'>>;

export function snapshotCanvas(): CanvasSnapshot {
  const s = useCanvasStore.getState() as CanvasWithPanels;
  return copy({
    config: s.config,
    crop: s.crop ?? null,
    feather: s.feather,
    markerConfig: s.markerConfig,
    edgeLabelConfig: s.edgeLabelConfig,
    backsideConfig: s.backsideConfig,
    selectedLogoProfile: s.selectedLogoProfile ?? null,
    multiPanelEnabled: s.multiPanelEnabled ?? false,
    multiPanelConfig: s.multiPanelConfig as MultiPanelConfig,
    panelArrangement: s.panelArrangement ?? null,
  });
}

export function snapshotCollage(): CollageSnapshot {
  const c = useCollageStore.getState() as unknown as Partial<CollageSnapshot>;
  return copy({
    items: c.items ?? [],
    backgroundColor: c.backgroundColor ?? null,
    backgroundImageId: c.backgroundImageId ?? null,
    gridEnabled: c.gridEnabled ?? false,
    gridSizeMm: c.gridSizeMm ?? 5,
    snapToGrid: c.snapToGrid ?? true,
    snapToEdges: c.snapToEdges ?? true,
    canvasPaddingMm: c.canvasPaddingMm ?? 0,
    layoutFaceMm: c.layoutFaceMm ?? null,
  });
}

function snapshot(label: string): UndoSnapshot {
  return { canvas: snapshotCanvas(), collage: snapshotCollage(), label };
}

function restoreCanvas(snap: CanvasSnapshot): void {
  const c = copy(snap);
  // The crop was made on the image shown then; it must fit the one shown now.
  const info = useImageStore.getState().info;
  let crop = c.crop;
  if (crop && info && c.config.heightMm > 0) {
    crop = clampCrop(crop, info.width, info.height, c.config.widthMm / c.config.heightMm);
  }
  const canvas = useCanvasStore.getState();
  canvas.restoreImageSettings({
    config: c.config,
    crop,
    feather: c.feather,
    markerConfig: c.markerConfig,
    edgeLabelConfig: c.edgeLabelConfig,
    selectedLogoProfile: c.selectedLogoProfile,
  });
  useCanvasStore.setState({
    backsideConfig: c.backsideConfig,
    multiPanelEnabled: c.multiPanelEnabled,
    multiPanelConfig: c.multiPanelConfig,
    panelArrangement: c.panelArrangement,
  } as Partial<CanvasState>);
  // A logo kept in history may have been changed or deleted since: take it as the library holds it now.
  if (c.selectedLogoProfile) void lookUpSelectedLogo(c.selectedLogoProfile.id);
}

type FrameRef = { imageId?: string | null; cropRect?: unknown };

// Frames and the background name strip images by id: an image removed since comes back as none,
// as its removal left them.
function restoreCollage(snap: CollageSnapshot): void {
  const c = copy(snap);
  const inStrip = new Set((useFilmstripStore.getState().images ?? []).map((img) => img.id));
  c.items = c.items.map((item) => {
    const f = item as FrameRef;
    return f.imageId && !inStrip.has(f.imageId) ? { ...f, imageId: null, cropRect: null } : item;
  });
  if (c.backgroundImageId && !inStrip.has(c.backgroundImageId)) c.backgroundImageId = null;
  useCollageStore.setState(c as never);
}

function writeBack(snap: UndoSnapshot): void {
  isRestoring = true;
  try {
    restoreCanvas(snap.canvas);
    restoreCollage(snap.collage);
  } finally {
    isRestoring = false;
  }
}

function appMode(): string | undefined {
  return (window as unknown as { __vrlAppMode?: string }).__vrlAppMode;
}

type Refreshers = {
  refreshPrintPreview?: () => unknown;
  refreshQuality?: () => unknown;
};

function refreshAfterHistoryStep(): void {
  if (appMode() === 'collage') {
    const c = useCollageStore.getState() as unknown as { refreshPreview?: () => unknown };
    void c.refreshPreview?.();
    return;
  }
  const s = useCanvasStore.getState() as CanvasState & Refreshers;
  void s.refreshPrintPreview?.();
  void s.refreshQuality?.();
}

export const useUndoStore = create<UndoState>()((set, get) => ({
  undoStack: [],
  redoStack: [],
  canUndo: false,
  canRedo: false,

  pushUndo: (label = '') => {
    if (isRestoring) return;
    const t = now();
    if (t - lastPushAt < UNDO_COALESCE_MS) {
      // Part of the burst already recorded; it still is a new edit, so redo is gone.
      if (get().redoStack.length > 0) set({ redoStack: [], canRedo: false });
      return;
    }
    lastPushAt = t;
    const undoStack = [...get().undoStack, snapshot(label)];
    if (undoStack.length > MAX_UNDO_DEPTH) undoStack.splice(0, undoStack.length - MAX_UNDO_DEPTH);
    set({ undoStack, redoStack: [], canUndo: true, canRedo: false });
  },

  undo: () => {
    const { undoStack, redoStack } = get();
    if (undoStack.length === 0) return;
    const entry = undoStack[undoStack.length - 1];
    const current = snapshot(entry.label);
    const rest = undoStack.slice(0, -1);
    set({ undoStack: rest });
    writeBack(entry);
    // The next edit starts a step of its own, even right after this one.
    lastPushAt = 0;
    const redo = [...redoStack, current];
    set({ redoStack: redo, canUndo: rest.length > 0, canRedo: true });
    refreshAfterHistoryStep();
  },

  redo: () => {
    const { undoStack, redoStack } = get();
    if (redoStack.length === 0) return;
    const entry = redoStack[redoStack.length - 1];
    const current = snapshot(entry.label);
    const rest = redoStack.slice(0, -1);
    set({ redoStack: rest });
    writeBack(entry);
    lastPushAt = 0;
    set({ undoStack: [...undoStack, current], canUndo: true, canRedo: rest.length > 0 });
    refreshAfterHistoryStep();
  },

  clearHistory: () => {
    lastPushAt = 0;
    set({ undoStack: [], redoStack: [], canUndo: false, canRedo: false });
  },
}));

export function pushUndo(label = ''): void {
  useUndoStore.getState().pushUndo(label);
}
