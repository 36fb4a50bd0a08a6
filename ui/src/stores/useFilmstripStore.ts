import { create } from 'zustand';
import { dialog, invoke } from '../bridge';
import i18n from '../i18n';
import { centeredCrop, clampCrop, rescaleCrop } from '../logic/crop';
import type {
  BatchResult,
  CanvasConfig,
  CropRect,
  EdgeLabelConfig,
  ExportFormat,
  ImageInfo,
  LogoProfile,
  MarkerConfig,
  PrintOrientation,
} from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { useCollageStore } from './useCollageStore';
import { useImageStore } from './useImageStore';

/** One image's remembered print settings. */
export interface ImageSettings {
  crop: CropRect | null;
  config: CanvasConfig;
  feather: number;
  markerConfig: MarkerConfig;
  edgeLabelConfig: EdgeLabelConfig;
  selectedLogoProfile: LogoProfile | null;
}

export interface FilmstripImage {
  id: string;
  path: string;
  fileName: string;
  thumbnailUrl: string | null;
  sourcePreviewUrl: string | null;
  info: ImageInfo | null;
  settings: ImageSettings;
}

export interface FilmstripState {
  images: FilmstripImage[];
  activeImageId: string | null;
  selectedIds: Set<string>;
  isExportingAll: boolean;
  exportProgress: { current: number; total: number } | null;
  addImages: (paths: string[]) => Promise<void>;
  setActiveImage: (id: string) => void;
  toggleSelection: (id: string) => void;
  selectRange: (fromId: string, toId: string) => void;
  selectAll: () => void;
  clearSelection: () => void;
  removeImage: (id: string) => void;
  /** The selected images, or the active one when nothing is selected (Delete key, menu). */
  removeSelectedOrActive: () => void;
  clearAll: () => void;
  snapshotActiveSettings: () => void;
  applySettingsToSelected: () => void;
  /**
   * Exports the images of `ids` (all images when absent) in one batch. `orientations[i]` and
   * `configs[i]` belong to `ids[i]`: an id no longer in the strip is skipped together with them.
   */
  exportAll: (
    outputDir: string,
    config: CanvasConfig,
    format?: ExportFormat,
    orientations?: (PrintOrientation | null)[],
    ids?: string[],
    configs?: (CanvasConfig | null)[],
  ) => Promise<BatchResult | null>;
  /** Batch progress as the events report it; it never goes backwards within one batch. */
  setExportProgress: (current: number, total: number) => void;
}

export const SUPPORTED_EXTENSIONS = ['jpg', 'jpeg', 'png', 'tiff', 'tif', 'webp', 'heic', 'heif'];
const LOAD_PARALLEL = 4;
const UNSUPPORTED_MESSAGE_GAP_MS = 2000;

let idCounter = 0;
let lastUnsupportedMessage = -Infinity;

/** Test hook: forget when the last unsupported-format message was shown. */
export function resetUnsupportedMessageClock(): void {
  lastUnsupportedMessage = -Infinity;
}

function newId(): string {
  idCounter += 1;
  return `fs-${Date.now()}-${idCounter}`;
}

/** The text after the last "/" (Linux paths); "unknown" when empty. */
export function fileNameOf(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return name === '' ? 'unknown' : name;
}

export function extensionOf(path: string): string {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function isSupportedImage(path: string): boolean {
  return SUPPORTED_EXTENSIONS.includes(extensionOf(path));
}

function clone<T>(v: T): T {
  return v === null || v === undefined ? v : structuredClone(v);
}

/** The canvas store's current settings, copied so later edits do not reach the snapshot. */
export function currentSettings(): ImageSettings {
  const s = useCanvasStore.getState();
  return {
    crop: clone(s.crop),
    config: clone(s.config),
    feather: s.feather,
    markerConfig: clone(s.markerConfig),
    edgeLabelConfig: clone(s.edgeLabelConfig),
    selectedLogoProfile: clone(s.selectedLogoProfile),
  };
}

function appMode(): string {
  return window.__vrlAppMode ?? 'single';
}

// Settings an order carried in the file asks for: its print size, its order number on the edge.
function orderSettings(settings: ImageSettings, info: ImageInfo): Partial<ImageSettings> | null {
  const w = info.plenwickWidth ?? 0;
  const h = info.plenwickHeight ?? 0;
  if (!w || !h) return null;
  const config = { ...settings.config, widthMm: w, heightMm: h };
  const fields = settings.edgeLabelConfig.fields.includes('customText')
    ? [...settings.edgeLabelConfig.fields]
    : [...settings.edgeLabelConfig.fields, 'customText' as const];
  const edgeLabelConfig: EdgeLabelConfig = {
    ...settings.edgeLabelConfig,
    enabled: true,
    customText: `${info.plenwickOrder ?? ''}/${info.plenwickItem ?? ''}`,
    fields,
  };
  return { config, edgeLabelConfig, crop: centeredCrop(info.width, info.height, w / h) };
}

// Shows the cached data of an entry in the image store, or loads it from disk.
function showEntry(entry: FilmstripImage): void {
  const images = useImageStore.getState();
  if (entry.info && entry.thumbnailUrl && entry.sourcePreviewUrl) {
    images.restoreFromCache(entry.path, entry.info, entry.thumbnailUrl, entry.sourcePreviewUrl);
  } else if (entry.info && entry.thumbnailUrl) {
    images.restoreFromCache(entry.path, entry.info, entry.thumbnailUrl, null);
    const path = entry.path;
    invoke('generate_source_preview', { path })
      .then((r) => {
        setEntry(entry.id, { sourcePreviewUrl: r.sourcePreviewDataUrl });
        // Only if the image store still shows this path: the user may have moved on.
        if (useImageStore.getState().filePath !== path) return;
        useImageStore.getState().setSourcePreview(r.sourcePreviewDataUrl);
        const canvas = useCanvasStore.getState();
        if (canvas.viewMode === 'print') void canvas.refreshPrintPreview();
      })
      .catch(() => {});
  } else {
    void images.loadImage(entry.path);
  }
}

// Puts an entry's settings into the canvas store, its crop brought onto its image.
function restoreEntrySettings(entry: FilmstripImage): void {
  const canvas = useCanvasStore.getState();
  const { settings, info } = entry;
  let crop = settings.crop;
  if (crop && info) {
    crop = clampCrop(crop, info.width, info.height, settings.config.widthMm / settings.config.heightMm);
  }
  canvas.restoreImageSettings({ ...clone(settings), crop: clone(crop) });
  if (settings.crop === null && info) {
    canvas.autoSelectSize(info.width, info.height, info.dpiX, info.dpiY);
  }
}

function setEntry(id: string, changes: Partial<FilmstripImage>): void {
  useFilmstripStore.setState((s) => ({
    images: s.images.map((img) => (img.id === id ? { ...img, ...changes } : img)),
  }));
}

function requestSourcePreview(entry: FilmstripImage): void {
  invoke('generate_source_preview', { path: entry.path })
    .then((r) => setEntry(entry.id, { sourcePreviewUrl: r.sourcePreviewDataUrl }))
    .catch(() => {});
}

// Lets the collage forget images that left the strip.
function detachFromCollage(removed: Set<string>): void {
  const collage = useCollageStore.getState();
  for (const item of collage.items) {
    if (item.imageId !== null && removed.has(item.imageId)) {
      collage.updateItem(item.id, { imageId: null, cropRect: null });
    }
  }
  if (collage.backgroundImageId !== null && removed.has(collage.backgroundImageId)) {
    collage.setBackgroundImage(null);
  }
}

/** Loads one strip image; a failure removes it and gives the reason, else null. */
async function loadEntry(entry: FilmstripImage): Promise<string | null> {
  try {
    const info = await invoke('load_image', { path: entry.path });
    const thumb = await invoke('generate_filmstrip_thumbnail', { path: entry.path });
    const current = useFilmstripStore.getState().images.find((i) => i.id === entry.id);
    if (!current) return null;
    const changes: Partial<FilmstripImage> = { info, thumbnailUrl: thumb.thumbnailDataUrl };
    const order = orderSettings(current.settings, info);
    if (order) {
      changes.settings = { ...current.settings, ...order } as ImageSettings;
    }
    setEntry(entry.id, changes);
    if (order && useFilmstripStore.getState().activeImageId === entry.id) {
      useCanvasStore.getState().restoreImageSettings(clone(order));
    }
    // The first image may have its preview from the image store already.
    if (!useFilmstripStore.getState().images.find((i) => i.id === entry.id)?.sourcePreviewUrl) {
      requestSourcePreview(entry);
    }
    return null;
  } catch (e) {
    console.error(`Failed to load thumbnail for ${entry.fileName}:`, e);
    if (useFilmstripStore.getState().images.some((i) => i.id === entry.id)) {
      useFilmstripStore.getState().removeImage(entry.id);
    }
    return String(e);
  }
}

async function loadAll(entries: FilmstripImage[]): Promise<void> {
  let next = 0;
  const failed: string[] = [];
  const worker = async () => {
    while (next < entries.length) {
      const entry = entries[next++];
      const error = await loadEntry(entry);
      if (error !== null) failed.push(`${entry.fileName} (${error})`);
    }
  };
  await Promise.all(Array.from({ length: Math.min(LOAD_PARALLEL, entries.length) }, worker));
  if (failed.length > 0) showUnreadable(failed);
}

// An image that could not be read leaves the strip; without a word it would seem never opened.
function showUnreadable(lines: string[]): void {
  dialog
    .message(i18n.t('common.unreadableImageMessage', { files: lines.join('\n') }), {
      title: i18n.t('common.unreadableImage'),
      kind: 'error',
    })
    .catch(() => {});
}

function showUnsupported(paths: string[]): void {
  const now = Date.now();
  if (now - lastUnsupportedMessage < UNSUPPORTED_MESSAGE_GAP_MS) return;
  lastUnsupportedMessage = now;
  const files = paths.map(fileNameOf).join('\n');
  dialog
    .message(i18n.t('common.unsupportedFormatMessage', { files }), {
      title: i18n.t('common.unsupportedFormat'),
      kind: 'error',
    })
    .catch(() => {});
}

function isLandscape(w: number, h: number): boolean {
  return w > h;
}

export const useFilmstripStore = create<FilmstripState>()((set, get) => ({
  images: [],
  activeImageId: null,
  selectedIds: new Set<string>(),
  isExportingAll: false,
  exportProgress: null,

  addImages: async (paths) => {
    const known = new Set(get().images.map((i) => i.path));
    // The same path twice in one drop or dialog is added once.
    const fresh = [...new Set(paths)].filter((p) => !known.has(p));
    if (fresh.length === 0) return;
    const supported = fresh.filter(isSupportedImage);
    const unsupported = fresh.filter((p) => !isSupportedImage(p));
    if (unsupported.length > 0) showUnsupported(unsupported);
    if (supported.length === 0) return;

    get().snapshotActiveSettings();
    const base = currentSettings();
    const entries: FilmstripImage[] = supported.map((path) => ({
      id: newId(),
      path,
      fileName: fileNameOf(path),
      thumbnailUrl: null,
      sourcePreviewUrl: null,
      info: null,
      settings: { ...clone(base), crop: null },
    }));
    const wasActive = get().activeImageId !== null;
    set((s) => ({ images: [...s.images, ...entries] }));

    if (!wasActive) {
      const first = entries[0];
      set({ activeImageId: first.id });
      await useImageStore.getState().loadImage(first.path);
      const img = useImageStore.getState();
      if (img.filePath === first.path && img.sourcePreviewUrl) {
        setEntry(first.id, { sourcePreviewUrl: img.sourcePreviewUrl });
      }
    }
    await loadAll(entries);
  },

  setActiveImage: (id) => {
    if (get().activeImageId === id) return;
    const entry = get().images.find((i) => i.id === id);
    if (!entry) return;
    get().snapshotActiveSettings();
    set({ activeImageId: id });
    showEntry(entry);
    if (appMode() !== 'collage') restoreEntrySettings(get().images.find((i) => i.id === id) ?? entry);
    // Neighbours are likely next: fetch their source previews ahead.
    const images = get().images;
    const at = images.findIndex((i) => i.id === id);
    for (const n of [images[at - 1], images[at + 1]]) {
      if (n && n.thumbnailUrl && !n.sourcePreviewUrl) requestSourcePreview(n);
    }
  },

  toggleSelection: (id) =>
    set((s) => {
      const next = new Set(s.selectedIds);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return { selectedIds: next };
    }),

  selectRange: (fromId, toId) =>
    set((s) => {
      const a = s.images.findIndex((i) => i.id === fromId);
      const b = s.images.findIndex((i) => i.id === toId);
      if (a < 0 || b < 0) return {};
      const next = new Set(s.selectedIds);
      for (let k = Math.min(a, b); k <= Math.max(a, b); k++) next.add(s.images[k].id);
      return { selectedIds: next };
    }),

  selectAll: () => set((s) => ({ selectedIds: new Set(s.images.map((i) => i.id)) })),

  clearSelection: () => set({ selectedIds: new Set<string>() }),

  removeImage: (id) => {
    const images = get().images;
    const at = images.findIndex((i) => i.id === id);
    if (at < 0) return;
    const rest = images.filter((i) => i.id !== id);
    const selectedIds = new Set(get().selectedIds);
    selectedIds.delete(id);
    const wasActive = get().activeImageId === id;
    set({ images: rest, selectedIds });
    if (wasActive) {
      const next = rest[at] ?? rest[rest.length - 1];
      if (next) {
        set({ activeImageId: next.id });
        showEntry(next);
        if (appMode() !== 'collage') restoreEntrySettings(next);
      } else {
        set({ activeImageId: null });
        useImageStore.getState().clearImage();
      }
    }
    detachFromCollage(new Set([id]));
  },

  removeSelectedOrActive: () => {
    const selected = [...get().selectedIds];
    if (selected.length > 0) {
      for (const id of selected) get().removeImage(id);
      get().clearSelection();
    } else {
      const active = get().activeImageId;
      if (active) get().removeImage(active);
    }
  },

  clearAll: () => {
    set({ images: [], activeImageId: null, selectedIds: new Set<string>() });
    useImageStore.getState().clearImage();
    const collage = useCollageStore.getState();
    for (const item of collage.items) {
      if (item.imageId !== null) collage.updateItem(item.id, { imageId: null, cropRect: null });
    }
    if (collage.backgroundImageId !== null) collage.setBackgroundImage(null);
  },

  snapshotActiveSettings: () => {
    const active = get().activeImageId;
    if (!active) return;
    const settings = currentSettings();
    setEntry(active, { settings });
  },

  applySettingsToSelected: () => {
    const { selectedIds, activeImageId } = get();
    if (selectedIds.size === 0) return;
    get().snapshotActiveSettings();
    const s = currentSettings();
    const aspect = s.config.widthMm / s.config.heightMm;
    const active = get().images.find((i) => i.id === activeImageId);
    set((st) => ({
      images: st.images.map((img) => {
        if (!selectedIds.has(img.id)) return img;
        const settings: ImageSettings = clone(s);
        if (img.id !== activeImageId && s.crop && img.info && active?.info) {
          const a = active.info;
          const e = img.info;
          const squareCanvas = s.config.widthMm === s.config.heightMm;
          const allOblong = !squareCanvas && a.width !== a.height && e.width !== e.height;
          if (allOblong && isLandscape(a.width, a.height) !== isLandscape(e.width, e.height)) {
            settings.config = { ...settings.config, widthMm: s.config.heightMm, heightMm: s.config.widthMm };
          }
          const newAspect = settings.config.widthMm / settings.config.heightMm;
          settings.crop = rescaleCrop(s.crop, a.width, a.height, aspect, e.width, e.height, newAspect);
        }
        return { ...img, settings };
      }),
    }));
  },

  exportAll: async (outputDir, config, format = 'tiff', orientations, ids, configs) => {
    if (get().isExportingAll) return null;
    const images = get().images;
    const chosen: { img: FilmstripImage; orientation: PrintOrientation | null; config: CanvasConfig | null }[] = [];
    if (ids) {
      ids.forEach((id, i) => {
        const img = images.find((x) => x.id === id);
        if (img) chosen.push({ img, orientation: orientations?.[i] ?? null, config: configs?.[i] ?? null });
      });
    } else {
      images.forEach((img, i) =>
        chosen.push({ img, orientation: orientations?.[i] ?? null, config: configs?.[i] ?? null }),
      );
    }
    set({ isExportingAll: true, exportProgress: { current: 0, total: chosen.length } });
    let result: BatchResult | null = null;
    try {
      get().snapshotActiveSettings();
      const canvas = useCanvasStore.getState();
      // The batch workers read the active calibration from the settings file.
      await canvas.flushSettings();
      result = await invoke('batch_process', {
        jobs: chosen.map((c) => ({
          inputPath: c.img.path,
          outputDir,
          orientation: c.orientation,
          config: c.config,
        })),
        config,
        exportConfig: {
          format,
          jpegQuality: 98,
          includeMarkers: true,
          tiffCompression: canvas.tiffCompression,
        },
        markerConfig: canvas.markerConfig,
        feather: canvas.feather,
        edgeLabelConfig: canvas.edgeLabelConfig,
        logoProfile: canvas.getActiveLogoProfile(),
      });
      if (result.failed > 0) console.error('Some exports failed:', result.errors);
    } catch (e) {
      console.error('Batch export failed:', e);
    } finally {
      set({ isExportingAll: false, exportProgress: null });
    }
    return result;
  },

  setExportProgress: (current, total) =>
    set((s) => {
      const old = s.exportProgress;
      if (old && old.total === total && current < old.current) return {};
      return { exportProgress: { current, total } };
    }),
}));
