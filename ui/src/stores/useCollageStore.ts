import { create } from 'zustand';
import { invoke } from '../bridge';
import {
  alignFrames,
  distributeFrames,
  duplicateFrames,
  makeFrame,
  matchFrameSizes,
  rescaleFrames,
  restack,
  topZ,
  type AlignMode,
  type CollageFrame,
  type DistributeMode,
  type MatchMode,
  type StackMove,
} from '../logic/collageGeometry';
import { BUILTIN_TEMPLATES, framesFromTemplate, slotsFromFrames } from '../logic/collageTemplates';
import type {
  CollageConfig,
  CollageItem,
  CollageTemplate,
  CropRect,
  LogoProfile,
} from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { useFilmstripStore } from './useFilmstripStore';
import { useUndoStore } from './useUndoStore';

export type { CollageFrame } from '../logic/collageGeometry';
export type CollageViewMode = 'editor' | 'preview';

/** The face size (mm) the frames were laid out for; a canvas change rescales only when it differs. */
export interface FaceSize {
  widthMm: number;
  heightMm: number;
}

export interface CollageState {
  items: CollageFrame[];
  backgroundColor: string;
  backgroundImageId: string | null;
  backgroundPosX: number;
  backgroundPosY: number;
  backgroundScale: number;
  isEditingBackground: boolean;
  gridEnabled: boolean;
  gridSizeMm: number;
  snapToGrid: boolean;
  snapToEdges: boolean;
  canvasPaddingMm: number;
  activeItemId: string | null;
  selectedItemIds: Set<string>;
  templates: CollageTemplate[];
  collageViewMode: CollageViewMode;
  collagePreviewUrl: string | null;
  isPreviewLoading: boolean;
  layoutFaceMm: FaceSize | null;

  addItem: (fields?: Partial<CollageFrame>) => string;
  removeItem: (id: string) => void;
  removeSelectedItems: () => void;
  updateItem: (id: string, fields: Partial<CollageFrame>) => void;
  moveItem: (id: string, x: number, y: number) => void;
  moveSelectedItems: (dx: number, dy: number) => void;
  duplicateSelectedItems: () => void;
  assignImage: (id: string, imageId: string) => void;
  setItemCrop: (id: string, crop: CropRect) => void;
  setActiveItem: (id: string | null) => void;
  setSelection: (ids: string[], activeId: string | null) => void;
  selectAll: () => void;
  clearSelection: () => void;
  alignItems: (mode: AlignMode) => void;
  distributeItems: (mode: DistributeMode) => void;
  matchItemSizes: (mode: MatchMode) => void;
  bringToFront: (id: string) => void;
  sendToBack: (id: string) => void;
  bringForward: (id: string) => void;
  sendBackward: (id: string) => void;
  rescaleItems: (oldW: number, oldH: number, newW: number, newH: number) => void;
  /** Called by the editor: rescales when the face differs from the one the frames were laid out for. */
  followFace: (widthMm: number, heightMm: number) => void;
  /** Takes the face as the layout's face without rescaling (the editor's first sight of it). */
  adoptFace: (widthMm: number, heightMm: number) => void;

  loadTemplates: () => Promise<void>;
  saveTemplate: (template: CollageTemplate) => Promise<boolean>;
  deleteTemplate: (id: string) => Promise<void>;
  applyTemplate: (template: CollageTemplate) => void;
  /** The current layout as a template: a new user template, or `base` with the layout's slots. */
  templateFromLayout: (name: string, base?: CollageTemplate) => CollageTemplate;

  setBackgroundColor: (color: string) => void;
  setBackgroundImage: (imageId: string | null) => void;
  setBackgroundPos: (x: number, y: number) => void;
  setBackgroundScale: (scale: number) => void;
  setEditingBackground: (on: boolean) => void;
  resetBackgroundTransform: () => void;

  setGridEnabled: (on: boolean) => void;
  setGridSize: (mm: number) => void;
  setSnapToGrid: (on: boolean) => void;
  setSnapToEdges: (on: boolean) => void;
  setCanvasPadding: (mm: number) => void;

  setCollageViewMode: (mode: CollageViewMode) => void;
  refreshPreview: () => Promise<void>;
  /** The record the preview and the export render. */
  buildCollageConfig: (withSourcePreviews: boolean) => CollageConfig;
}

const canvas = () => useCanvasStore.getState();
const canvasFace = (): FaceSize => canvas().config;
export const activeLogo = (): LogoProfile | null => canvas().getActiveLogoProfile();

const newId = () => crypto.randomUUID();
const pushUndo = (label: string) => useUndoStore.getState().pushUndo(label);
const saveSettings = () => canvas().saveSettingsToDisk();
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

// Preview replies count only when they answer the newest request; a layout change starts a new one.
let previewRequest = 0;

const targetsOf = (s: Pick<CollageState, 'selectedItemIds' | 'activeItemId' | 'items'>): Set<string> => {
  if (s.selectedItemIds.size > 0) return new Set(s.selectedItemIds);
  if (s.activeItemId && s.items.some((f) => f.id === s.activeItemId)) return new Set([s.activeItemId]);
  return new Set();
};

export const useCollageStore = create<CollageState>()((set, get) => {
  const edit = (label: string, fn: (s: CollageState) => Partial<CollageState> | null) => {
    pushUndo(label);
    const patch = fn(get());
    if (patch) set(patch);
  };
  const stack = (move: StackMove) => (id: string) =>
    edit(move, (s) => ({ items: restack(s.items, id, move) }));
  const setting = <K extends 'gridEnabled' | 'gridSizeMm' | 'snapToGrid' | 'snapToEdges'>(key: K, value: CollageState[K]) => {
    set({ [key]: value } as Partial<CollageState>);
    saveSettings();
  };
  // The stored preview no longer shows the layout; a newer request (if any) replaces older replies.
  const layoutChanged = () => {
    previewRequest++;
    set({ collagePreviewUrl: null, isPreviewLoading: false });
    if (get().collageViewMode === 'preview') void get().refreshPreview();
  };

  return {
    items: [],
    backgroundColor: '#ffffff',
    backgroundImageId: null,
    backgroundPosX: 0.5,
    backgroundPosY: 0.5,
    backgroundScale: 1,
    isEditingBackground: false,
    gridEnabled: false,
    gridSizeMm: 5,
    snapToGrid: true,
    snapToEdges: true,
    canvasPaddingMm: 6,
    activeItemId: null,
    selectedItemIds: new Set(),
    templates: [...BUILTIN_TEMPLATES],
    collageViewMode: 'editor',
    collagePreviewUrl: null,
    isPreviewLoading: false,
    layoutFaceMm: null,

    addItem: (fields = {}) => {
      pushUndo('addItem');
      const s = get();
      const frame = makeFrame({ ...fields, zIndex: topZ(s.items) + 1 }, newId);
      const face = canvasFace();
      set({
        items: [...s.items, frame],
        layoutFaceMm: s.layoutFaceMm ?? { widthMm: face.widthMm, heightMm: face.heightMm },
      });
      return frame.id;
    },
    removeItem: (id) =>
      edit('removeItem', (s) => {
        const sel = new Set(s.selectedItemIds);
        sel.delete(id);
        return {
          items: s.items.filter((f) => f.id !== id),
          activeItemId: s.activeItemId === id ? null : s.activeItemId,
          selectedItemIds: sel,
        };
      }),
    removeSelectedItems: () =>
      edit('removeSelectedItems', (s) => {
        const gone = s.selectedItemIds.size === 0 && s.activeItemId ? new Set([s.activeItemId]) : s.selectedItemIds;
        return { items: s.items.filter((f) => !gone.has(f.id)), selectedItemIds: new Set(), activeItemId: null };
      }),
    updateItem: (id, fields) =>
      edit('updateItem', (s) => ({ items: s.items.map((f) => (f.id === id ? { ...f, ...fields, id } : f)) })),
    moveItem: (id, x, y) =>
      edit('moveItem', (s) => ({ items: s.items.map((f) => (f.id === id ? { ...f, x, y } : f)) })),
    moveSelectedItems: (dx, dy) =>
      edit('moveSelectedItems', (s) => {
        const t = targetsOf(s);
        return { items: s.items.map((f) => (t.has(f.id) ? { ...f, x: f.x + dx, y: f.y + dy } : f)) };
      }),
    duplicateSelectedItems: () =>
      edit('duplicateSelectedItems', (s) => {
        const copies = duplicateFrames(s.items, targetsOf(s), newId);
        if (copies.length === 0) return null;
        return {
          items: [...s.items, ...copies],
          selectedItemIds: new Set(copies.map((c) => c.id)),
          activeItemId: copies[0].id,
        };
      }),
    assignImage: (id, imageId) =>
      edit('assignImage', (s) => ({
        items: s.items.map((f) => (f.id === id ? { ...f, imageId, cropRect: null } : f)),
      })),
    setItemCrop: (id, crop) =>
      edit('setItemCrop', (s) => ({
        items: s.items.map((f) => (f.id === id ? { ...f, cropRect: { ...crop } } : f)),
      })),
    setActiveItem: (id) => set({ activeItemId: id }),
    setSelection: (ids, activeId) => set({ selectedItemIds: new Set(ids), activeItemId: activeId }),
    selectAll: () => set({ selectedItemIds: new Set(get().items.map((f) => f.id)) }),
    clearSelection: () => set({ selectedItemIds: new Set(), activeItemId: null }),
    alignItems: (mode) => edit('alignItems', (s) => ({ items: alignFrames(s.items, s.selectedItemIds, mode) })),
    distributeItems: (mode) =>
      edit('distributeItems', (s) => ({ items: distributeFrames(s.items, s.selectedItemIds, mode) })),
    matchItemSizes: (mode) =>
      edit('matchItemSizes', (s) => ({ items: matchFrameSizes(s.items, s.selectedItemIds, s.activeItemId, mode) })),
    bringToFront: stack('bringToFront'),
    sendToBack: stack('sendToBack'),
    bringForward: stack('bringForward'),
    sendBackward: stack('sendBackward'),
    rescaleItems: (oldW, oldH, newW, newH) => {
      pushUndo('rescaleItems');
      if (oldW <= 0 || oldH <= 0) return;
      set({ items: rescaleFrames(get().items, oldW, oldH, newW, newH), layoutFaceMm: { widthMm: newW, heightMm: newH } });
      layoutChanged();
    },
    followFace: (widthMm, heightMm) => {
      const s = get();
      const old = s.layoutFaceMm;
      if (old && old.widthMm === widthMm && old.heightMm === heightMm) return;
      if (!old || s.items.length === 0) set({ layoutFaceMm: { widthMm, heightMm } });
      else s.rescaleItems(old.widthMm, old.heightMm, widthMm, heightMm);
    },
    adoptFace: (widthMm, heightMm) => set({ layoutFaceMm: { widthMm, heightMm } }),

    loadTemplates: async () => {
      try {
        const stored = await invoke('list_collage_templates');
        set({ templates: [...BUILTIN_TEMPLATES, ...stored] });
      } catch (e) {
        console.error('Failed to load collage templates:', e);
        set({ templates: [...BUILTIN_TEMPLATES] });
      }
    },
    saveTemplate: async (template) => {
      try {
        await invoke('save_collage_template', { template });
      } catch (e) {
        console.error('Failed to save collage template:', e);
        return false;
      }
      const list = get().templates;
      const at = list.findIndex((t) => t.id === template.id);
      set({ templates: at < 0 ? [...list, template] : list.map((t, i) => (i === at ? template : t)) });
      return true;
    },
    deleteTemplate: async (id) => {
      try {
        await invoke('delete_collage_template', { templateId: id });
      } catch (e) {
        console.error('Failed to delete collage template:', e);
        return;
      }
      set({ templates: get().templates.filter((t) => t.id !== id) });
    },
    applyTemplate: (template) => {
      pushUndo('applyTemplate');
      const s = get();
      const face = canvasFace();
      set({
        items: framesFromTemplate(template, s.items, face.widthMm, face.heightMm, s.canvasPaddingMm, newId),
        layoutFaceMm: { widthMm: face.widthMm, heightMm: face.heightMm },
        activeItemId: null,
        selectedItemIds: new Set(),
      });
      layoutChanged();
    },
    templateFromLayout: (name, base) => {
      const s = get();
      const face = canvasFace();
      const items = slotsFromFrames(s.items, face.widthMm, face.heightMm, s.canvasPaddingMm);
      if (base) return { id: base.id, name: base.name, isBuiltIn: base.isBuiltIn, items, defaultGapMm: base.defaultGapMm };
      return { id: `user-${Date.now()}`, name, isBuiltIn: false, items, defaultGapMm: 5 };
    },

    setBackgroundColor: (color) => {
      pushUndo('setBackgroundColor');
      set({ backgroundColor: color });
      void get().refreshPreview();
    },
    setBackgroundImage: (imageId) => {
      pushUndo('setBackgroundImage');
      set({ backgroundImageId: imageId, backgroundPosX: 0.5, backgroundPosY: 0.5, backgroundScale: 1 });
      void get().refreshPreview();
    },
    setBackgroundPos: (x, y) => set({ backgroundPosX: clamp(x, 0, 1), backgroundPosY: clamp(y, 0, 1) }),
    setBackgroundScale: (scale) => set({ backgroundScale: clamp(scale, 1, 3) }),
    setEditingBackground: (on) => {
      if (!on) void get().refreshPreview();
      set({ isEditingBackground: on });
    },
    resetBackgroundTransform: () => set({ backgroundPosX: 0.5, backgroundPosY: 0.5, backgroundScale: 1 }),

    setGridEnabled: (on) => setting('gridEnabled', on),
    setGridSize: (mm) => setting('gridSizeMm', Math.max(1, mm)),
    setSnapToGrid: (on) => setting('snapToGrid', on),
    setSnapToEdges: (on) => setting('snapToEdges', on),
    setCanvasPadding: (mm) => {
      pushUndo('setCanvasPadding');
      set({ canvasPaddingMm: Math.max(0, mm) });
      saveSettings();
    },

    setCollageViewMode: (mode) => {
      set({ collageViewMode: mode });
      if (mode === 'preview') void get().refreshPreview();
    },
    buildCollageConfig: (withSourcePreviews) => {
      const s = get();
      const images = useFilmstripStore.getState().images ?? [];
      const byId = (id: string | null) => (id === null ? undefined : images.find((i) => i.id === id));
      const items: CollageItem[] = s.items.map((f) => {
        const img = byId(f.imageId);
        const item: CollageItem = {
          id: f.id,
          imagePath: img?.path ?? null,
          x: f.x,
          y: f.y,
          widthMm: f.widthMm,
          heightMm: f.heightMm,
          cropRect: f.cropRect
            ? {
                x: Math.round(f.cropRect.x),
                y: Math.round(f.cropRect.y),
                width: Math.round(f.cropRect.width),
                height: Math.round(f.cropRect.height),
              }
            : null,
          rotation: f.rotation,
          zIndex: f.zIndex,
          border: f.border,
          shadow: f.shadow,
          opacity: f.opacity,
        };
        if (withSourcePreviews) item.sourcePreview = img?.sourcePreviewUrl ?? null;
        return item;
      });
      return {
        items,
        backgroundColor: s.backgroundColor,
        backgroundImagePath: byId(s.backgroundImageId)?.path ?? null,
        backgroundPosX: s.backgroundPosX,
        backgroundPosY: s.backgroundPosY,
        backgroundScale: s.backgroundScale,
      };
    },
    refreshPreview: async () => {
      const request = ++previewRequest;
      const collageConfig = get().buildCollageConfig(true);
      const c = canvas();
      set({ isPreviewLoading: true });
      try {
        const reply = await invoke('prepare_collage_preview', {
          collageConfig,
          canvasConfig: c.config,
          markerConfig: c.markerConfig,
          edgeLabelConfig: c.edgeLabelConfig,
          logoProfile: activeLogo(),
        });
        if (request === previewRequest) set({ collagePreviewUrl: reply.previewDataUrl, isPreviewLoading: false });
      } catch (e) {
        console.error('Collage preview failed:', e);
        if (request === previewRequest) set({ isPreviewLoading: false });
      }
    },
  };
});
