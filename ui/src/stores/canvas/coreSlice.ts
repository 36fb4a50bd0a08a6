// The canvas store's core: the print record being edited, the user's settings and their
// persistence, the calibration profile list and the logo selection.
import { invoke } from '../../bridge';
import { centeredCrop } from '../../logic/crop';
import { canvasSizes, pickStandardSize, type CanvasSizes } from '../../logic/sizes';
import type { Units } from '../../logic/units';
import { applyFontSize, applyTheme, type FontSize, type Theme } from '../../styles/applyTheme';
import type {
  AppSettings,
  BacksideConfig,
  CalibrationProfile,
  CanvasConfig,
  CropRect,
  EdgeLabelConfig,
  ExportFormat,
  LogoProfile,
  MarkerConfig,
  WrapMethod,
} from '../../types/records';
import { useCollageStore } from '../useCollageStore';
import { useImageStore } from '../useImageStore';
import { useUndoStore } from '../useUndoStore';
import type { CanvasSlice, CanvasState } from './types';

export type ViewMode = 'source' | 'print' | 'assembly';

export interface CoreSlice {
  config: CanvasConfig;
  crop: CropRect | null;
  feather: number;
  sizes: CanvasSizes;
  markerConfig: MarkerConfig;
  edgeLabelConfig: EdgeLabelConfig;
  backsideConfig: BacksideConfig;
  selectedLogoProfile: LogoProfile | null;
  /** The wrap method last used per mode id; replaced whole through setState. */
  modeWrapMethods: Record<string, WrapMethod>;
  calibrationProfiles: CalibrationProfile[];
  activeCalibrationProfileId: string | null;
  recentFiles: string[];
  theme: Theme;
  fontSize: FontSize;
  exportFormat: ExportFormat;
  tiffCompression: boolean;
  jpegQuality: number;
  units: Units;
  viewMode: ViewMode;
  highlightVisible: boolean;
  magnifierEnabled: boolean;
  /** True once one settings load succeeded; saves wait for it. */
  settingsLoaded: boolean;

  setSize: (widthMm: number, heightMm: number) => void;
  setFrameDepth: (mm: number) => void;
  setOverlap: (mm: number) => void;
  setBackMargin: (mm: number) => void;
  setWrapMethod: (method: WrapMethod) => void;
  setFeather: (px: number) => void;
  setCrop: (crop: CropRect | null) => void;
  resetCrop: () => void;
  swapOrientation: () => void;
  setMarkerConfig: (markers: MarkerConfig) => void;
  setEdgeLabelConfig: (label: EdgeLabelConfig) => void;
  setBacksideConfig: (backside: BacksideConfig) => void;
  autoSelectSize: (imageWidth: number, imageHeight: number, dpiX?: number | null, dpiY?: number | null) => void;

  setSelectedLogoProfile: (profile: LogoProfile | null) => void;
  getActiveLogoProfile: () => LogoProfile | null;
  setActiveCalibrationProfileId: (id: string | null) => void;
  getActiveCalibrationProfile: () => CalibrationProfile | null;
  loadCalibrationProfiles: () => Promise<CalibrationProfile[]>;
  saveCalibrationProfile: (profile: CalibrationProfile) => Promise<CalibrationProfile>;
  deleteCalibrationProfile: (id: string) => Promise<void>;

  loadSettingsFromDisk: () => Promise<void>;
  saveSettingsToDisk: () => void;
  /** Sends a pending save now; resolves once every save sent so far has been answered. */
  flushSettings: () => Promise<void>;
  addRecentFile: (path: string) => Promise<void>;
  loadRecentFiles: () => Promise<void>;

  setTheme: (theme: Theme) => void;
  setFontSize: (size: FontSize) => void;
  setTiffCompression: (on: boolean) => void;
  setExportFormat: (format: ExportFormat) => void;
  setJpegQuality: (quality: number) => void;
  setUnits: (units: Units) => void;
  setViewMode: (mode: ViewMode) => void;
  setHighlightVisible: (on: boolean) => void;
  setMagnifierEnabled: (on: boolean) => void;
}

// The stored document's defaults, so what the panels show before a load is what would print.
export const DEFAULT_CONFIG: CanvasConfig = {
  widthMm: 600,
  heightMm: 400,
  frameDepthMm: 25,
  overlapMm: 3,
  backMarginMm: 25,
  wrapMethod: { type: 'mirror' },
  outputDpi: 300,
};

export const DEFAULT_MARKER_CONFIG: MarkerConfig = {
  showCutLines: true,
  showFoldLines: true,
  showStapleMarks: true,
  stapleSpacingMm: 50,
  lineColor: [91, 156, 245],
  lineWidth: 0.2,
  showImageBorder: false,
  showHangingPoints: true,
  showPrintDirection: false,
};

export const DEFAULT_EDGE_LABEL_CONFIG: EdgeLabelConfig = {
  enabled: false,
  fields: ['fileName', 'format', 'date'],
  position: 'bottom',
  alignment: 'left',
  fontColor: { type: 'autoContrast' },
  customText: '',
  photographerName: '',
};

export const DEFAULT_BACKSIDE_CONFIG: BacksideConfig = {
  enabled: false,
  mirrored: false,
  infoText: [],
  logoProfileId: null,
};

export const SETTINGS_SAVE_DELAY_MS = 1000;

// Follow-up actions of the other slices, called when they are there.
interface Followups {
  refreshQuality?: () => unknown;
  schedulePreviewRefresh?: () => void;
  refreshPrintPreview?: () => unknown;
  refreshPanelPreview?: (index: number) => unknown;
  refreshAssemblyPreview?: () => unknown;
  autoArrangePanels?: () => unknown;
  multiPanelEnabled?: boolean;
  previewPanelIndex?: number;
}
const follow = (s: CanvasState) => s as CanvasState & Followups;

/** The centred crop of the loaded image at the aspect widthMm / heightMm, or null without an image. */
export function centeredCropForImage(widthMm: number, heightMm: number): CropRect | null {
  const info = useImageStore.getState().info;
  if (!info || !(heightMm > 0)) return null;
  return centeredCrop(info.width, info.height, widthMm / heightMm);
}

// ---- persistence state (one per page) ---------------------------------------------------------

let saveTimer: ReturnType<typeof setTimeout> | null = null;
let loadDone: Promise<boolean> | null = null;
let savesInFlight: Promise<void> = Promise.resolve();
// The logo id read from the file while the library has not said whether it still holds it:
// saved back as it is, so an unanswered lookup never loses the user's choice.
let pendingLogoId: string | null = null;
let logoLookup = 0;
let profileListRequest = 0;

type Store = { get: () => CanvasState; set: (p: Partial<CanvasState>) => void };
let store: Store | null = null;

function normTheme(v: unknown): Theme {
  return v === 'light' || v === 'system' ? v : 'dark';
}
function normFontSize(v: unknown): FontSize {
  return v === 'small' || v === 'large' ? v : 'medium';
}
function normExportFormat(v: unknown): ExportFormat {
  return v === 'jpeg' || v === 'pdf' ? v : 'tiff';
}
function normUnits(v: unknown): Units {
  return v === 'imperial' ? 'imperial' : 'metric';
}

function settingsRecord(s: CanvasState): AppSettings {
  const c = useCollageStore.getState() as unknown as Partial<AppSettings>;
  return {
    canvasConfig: s.config,
    markerConfig: s.markerConfig,
    feather: s.feather,
    recentFiles: s.recentFiles,
    edgeLabelConfig: s.edgeLabelConfig,
    selectedLogoId: s.selectedLogoProfile?.id ?? pendingLogoId,
    activeCalibrationProfileId: s.activeCalibrationProfileId,
    theme: s.theme,
    fontSize: s.fontSize,
    exportFormat: s.exportFormat,
    tiffCompression: s.tiffCompression,
    units: s.units,
    modeWrapMethods: s.modeWrapMethods,
    gridEnabled: c.gridEnabled ?? false,
    gridSizeMm: c.gridSizeMm ?? 5,
    snapToGrid: c.snapToGrid ?? true,
    snapToEdges: c.snapToEdges ?? true,
    canvasPaddingMm: c.canvasPaddingMm ?? 0,
  };
}

async function sendSave(): Promise<void> {
  // Nothing is written before a load succeeded: the page's initial state must never replace
  // a file that could not be read.
  const loaded = loadDone ? await loadDone : false;
  if (!loaded || !store) {
    console.warn('Settings not saved: they were never loaded');
    return;
  }
  try {
    await invoke('save_settings', { settings: settingsRecord(store.get()) });
  } catch (e) {
    console.error('Failed to save settings:', e);
  }
}

function startSave(): Promise<void> {
  const run = savesInFlight.then(sendSave);
  savesInFlight = run;
  return run;
}

/**
 * Takes the library's current copy of the selected logo (it may have changed or been deleted).
 * Applies only while that id is still the selection and no newer lookup has started.
 */
export async function lookUpSelectedLogo(id: string): Promise<void> {
  if (!store) return;
  const ticket = ++logoLookup;
  let list: LogoProfile[];
  try {
    list = await invoke('list_logos');
  } catch {
    return;
  }
  if (ticket !== logoLookup || !store) return;
  const s = store.get();
  const currentId = s.selectedLogoProfile?.id ?? pendingLogoId;
  if (currentId !== id) return;
  const found = list.find((p) => p.id === id) ?? null;
  pendingLogoId = null;
  store.set({ selectedLogoProfile: found });
}

/** For tests: forget the persistence state of an earlier test. */
export function resetSettingsPersistence(): void {
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = null;
  loadDone = null;
  savesInFlight = Promise.resolve();
  pendingLogoId = null;
  logoLookup++;
}

export const createCoreSlice: CanvasSlice<CoreSlice> = (set, get) => {
  store = { get, set: (p) => set(p) };

  const quality = () => void follow(get()).refreshQuality?.();
  const preview = () => follow(get()).schedulePreviewRefresh?.();
  const save = () => get().saveSettingsToDisk();
  const arrangeIfPanels = () => {
    const s = follow(get());
    if (s.multiPanelEnabled) void s.autoArrangePanels?.();
  };
  const pushUndo = (label: string) => useUndoStore.getState().pushUndo(label);
  const editConfig = (label: string, change: Partial<CanvasConfig>) => {
    pushUndo(label);
    set({ config: { ...get().config, ...change } });
  };

  // Fills both stores from a loaded record; starts no save and records no undo step.
  const applyLoadedSettings = (s: AppSettings) => {
    const theme = normTheme(s.theme);
    const fontSize = normFontSize(s.fontSize);
    const config = { ...s.canvasConfig, outputDpi: Math.max(300, s.canvasConfig.outputDpi) };
    set({
      config,
      markerConfig: s.markerConfig,
      feather: s.feather,
      recentFiles: s.recentFiles ?? [],
      edgeLabelConfig: s.edgeLabelConfig ?? get().edgeLabelConfig,
      theme,
      fontSize,
      exportFormat: normExportFormat(s.exportFormat),
      units: normUnits(s.units),
      tiffCompression: s.tiffCompression !== false,
      modeWrapMethods:
        s.modeWrapMethods && typeof s.modeWrapMethods === 'object' && !Array.isArray(s.modeWrapMethods)
          ? s.modeWrapMethods
          : {},
    });
    applyTheme(theme);
    applyFontSize(fontSize);
    useCollageStore.setState({
      gridEnabled: s.gridEnabled ?? false,
      gridSizeMm: s.gridSizeMm ?? 5,
      snapToGrid: s.snapToGrid ?? true,
      snapToEdges: s.snapToEdges ?? true,
      canvasPaddingMm: s.canvasPaddingMm ?? 0,
    } as never);
    set({ activeCalibrationProfileId: s.activeCalibrationProfileId ?? null, settingsLoaded: true });
    void get().loadCalibrationProfiles();
    const logoId = typeof s.selectedLogoId === 'string' && s.selectedLogoId !== '' ? s.selectedLogoId : null;
    if (logoId && !get().selectedLogoProfile) {
      pendingLogoId = logoId;
      void lookUpSelectedLogo(logoId);
    }
  };

  return {
    config: { ...DEFAULT_CONFIG, wrapMethod: { type: 'mirror' } },
    crop: null,
    feather: 3,
    sizes: canvasSizes,
    markerConfig: { ...DEFAULT_MARKER_CONFIG, lineColor: [...DEFAULT_MARKER_CONFIG.lineColor] },
    edgeLabelConfig: { ...DEFAULT_EDGE_LABEL_CONFIG, fields: [...DEFAULT_EDGE_LABEL_CONFIG.fields] },
    backsideConfig: { ...DEFAULT_BACKSIDE_CONFIG, infoText: [] },
    selectedLogoProfile: null,
    modeWrapMethods: {},
    calibrationProfiles: [],
    activeCalibrationProfileId: null,
    recentFiles: [],
    theme: 'dark',
    fontSize: 'medium',
    exportFormat: 'tiff',
    tiffCompression: true,
    jpegQuality: 98,
    units: 'metric',
    viewMode: 'source',
    highlightVisible: false,
    magnifierEnabled: false,
    settingsLoaded: false,

    setSize: (w, h) => {
      editConfig('setSize', { widthMm: w, heightMm: h });
      set({ crop: centeredCropForImage(w, h) });
      quality();
      preview();
      save();
    },
    setFrameDepth: (d) => {
      editConfig('setFrameDepth', { frameDepthMm: d });
      quality();
      preview();
      save();
      arrangeIfPanels();
    },
    setOverlap: (v) => {
      editConfig('setOverlap', { overlapMm: v });
      quality();
      preview();
      save();
    },
    setBackMargin: (v) => {
      editConfig('setBackMargin', { backMarginMm: v });
      preview();
      save();
    },
    setWrapMethod: (m) => {
      editConfig('setWrapMethod', { wrapMethod: m });
      set({ highlightVisible: !!m && typeof m === 'object' && m.type === 'imageWrap' });
      preview();
      arrangeIfPanels();
    },
    setFeather: (f) => {
      pushUndo('setFeather');
      set({ feather: f });
      preview();
      save();
    },
    setCrop: (c) => {
      pushUndo('setCrop');
      set({ crop: c });
      quality();
    },
    resetCrop: () => {
      pushUndo('resetCrop');
      const { widthMm, heightMm } = get().config;
      set({ crop: centeredCropForImage(widthMm, heightMm) });
      quality();
      preview();
    },
    swapOrientation: () => {
      const { widthMm, heightMm } = get().config;
      editConfig('swapOrientation', { widthMm: heightMm, heightMm: widthMm });
      set({ crop: centeredCropForImage(heightMm, widthMm) });
      quality();
      preview();
    },
    setMarkerConfig: (m) => {
      pushUndo('setMarkerConfig');
      set({ markerConfig: m });
      preview();
      save();
    },
    setEdgeLabelConfig: (e) => {
      pushUndo('setEdgeLabelConfig');
      set({ edgeLabelConfig: e });
      preview();
      save();
    },
    setBacksideConfig: (b) => {
      pushUndo('setBacksideConfig');
      set({ backsideConfig: b });
    },
    autoSelectSize: (imageWidth, imageHeight, dpiX, dpiY) => {
      const list = get().units === 'imperial' ? get().sizes.imperial : get().sizes.metric;
      const pick = pickStandardSize(list, imageWidth, imageHeight, dpiX, dpiY);
      if (!pick) return;
      // The given image decides the crop, even while the image store still shows the previous one.
      set({
        config: { ...get().config, widthMm: pick.w, heightMm: pick.h },
        crop: centeredCrop(imageWidth, imageHeight, pick.w / pick.h),
      });
      quality();
    },

    setSelectedLogoProfile: (profile) => {
      pushUndo('setSelectedLogoProfile');
      pendingLogoId = null;
      logoLookup++;
      set({ selectedLogoProfile: profile });
      preview();
      save();
    },
    getActiveLogoProfile: () => get().selectedLogoProfile,
    setActiveCalibrationProfileId: (id) => {
      set({ activeCalibrationProfileId: id });
      save();
    },
    getActiveCalibrationProfile: () => {
      const { activeCalibrationProfileId: id, calibrationProfiles } = get();
      if (id === null) return null;
      return calibrationProfiles.find((p) => p.id === id) ?? null;
    },
    loadCalibrationProfiles: async () => {
      const ticket = ++profileListRequest;
      try {
        const list = await invoke('list_calibration_profiles');
        // An older list (asked before a save or delete) never replaces a newer one.
        if (ticket === profileListRequest) set({ calibrationProfiles: list });
        return list;
      } catch (e) {
        console.error('Failed to load calibration profiles:', e);
        return [];
      }
    },
    saveCalibrationProfile: async (profile) => {
      const stored = await invoke('save_calibration_profile', { profile });
      await get().loadCalibrationProfiles();
      return stored;
    },
    deleteCalibrationProfile: async (id) => {
      await invoke('delete_calibration_profile', { id });
      if (get().activeCalibrationProfileId === id) {
        set({ activeCalibrationProfileId: null });
        save();
      }
      await get().loadCalibrationProfiles();
    },

    loadSettingsFromDisk: () => {
      const run = (async (): Promise<boolean> => {
        try {
          applyLoadedSettings(await invoke('load_settings'));
          return true;
        } catch (e) {
          console.error('Failed to load settings:', e);
          return false;
        }
      })();
      // A second load after a success keeps the gate open; after a failure it may open it.
      const before = loadDone;
      loadDone = run.then(async (ok) => ok || (before ? await before : false));
      return run.then(() => undefined);
    },

    saveSettingsToDisk: () => {
      if (saveTimer) clearTimeout(saveTimer);
      saveTimer = setTimeout(() => {
        saveTimer = null;
        void startSave();
      }, SETTINGS_SAVE_DELAY_MS);
    },

    flushSettings: () => {
      if (saveTimer) {
        clearTimeout(saveTimer);
        saveTimer = null;
        return startSave();
      }
      return savesInFlight;
    },

    addRecentFile: async (path) => {
      try {
        const list = await invoke('add_recent_file', { filePath: path });
        set({ recentFiles: list });
      } catch (e) {
        console.error('Failed to add recent file:', e);
      }
    },
    loadRecentFiles: async () => {
      try {
        const list = await invoke('get_recent_files');
        set({ recentFiles: list });
      } catch (e) {
        console.error('Failed to load recent files:', e);
      }
    },

    setTheme: (theme) => {
      set({ theme });
      applyTheme(theme);
      save();
    },
    setFontSize: (fontSize) => {
      set({ fontSize });
      applyFontSize(fontSize);
      save();
    },
    setTiffCompression: (tiffCompression) => {
      set({ tiffCompression });
      save();
    },
    setExportFormat: (exportFormat) => {
      set({ exportFormat });
      save();
    },
    setJpegQuality: (jpegQuality) => set({ jpegQuality }),
    setUnits: (units) => {
      set({ units });
      save();
    },
    setViewMode: (viewMode) => {
      set({ viewMode });
      const s = follow(get());
      if (viewMode === 'print') {
        if (s.multiPanelEnabled) void s.refreshPanelPreview?.(s.previewPanelIndex ?? 0);
        else void s.refreshPrintPreview?.();
      } else if (viewMode === 'assembly') {
        void s.refreshAssemblyPreview?.();
      }
    },
    setHighlightVisible: (highlightVisible) => set({ highlightVisible }),
    setMagnifierEnabled: (on) => {
      if (on) {
        set({ magnifierEnabled: true });
        return;
      }
      // A source still being prepared must neither show up nor end a newer request's loading.
      set({ magnifierEnabled: false, magnifierSourceUrl: null, magnifierLoading: false } as Partial<CanvasState>);
    },
  };
};
