import { invoke } from '../../bridge';
import { centeredCrop } from '../../logic/crop';
import type {
  CanvasConfig,
  CropRect,
  EdgeLabelConfig,
  LogoProfile,
  MarkerConfig,
  Preset,
  WrapMethod,
} from '../../types/records';
import { useImageStore } from '../useImageStore';
import { useUndoStore } from '../useUndoStore';
import { lookUpSelectedLogo } from './coreSlice';
import type { CanvasSlice, CanvasState } from './types';

/** What an image of the strip remembers; absent keys are left alone, null counts as given. */
export interface RestorableSettings {
  config?: CanvasConfig | null;
  crop?: CropRect | null;
  feather?: number | null;
  markerConfig?: MarkerConfig | null;
  edgeLabelConfig?: EdgeLabelConfig | null;
  selectedLogoProfile?: LogoProfile | null;
}

export type PresetSaveOutcome = { saved: true } | { saved: false; error: string };

export interface PresetSlice {
  presets: Preset[];
  activePresetId: string | null;
  loadPresets: () => Promise<void>;
  applyPreset: (preset: Preset) => void;
  /** Saves the current set-up as a new user preset; tells whether it saved and why not. */
  saveCurrentAsPreset: (name: string, description: string) => Promise<PresetSaveOutcome>;
  deletePreset: (id: string) => Promise<void>;
  restoreImageSettings: (settings: RestorableSettings) => void;
}

function sameWrap(a: WrapMethod, b: WrapMethod): boolean {
  if (a.type !== b.type) return false;
  return a.type !== 'solidColor' || a.color === (b as { color: string }).color;
}

/** Whether the current set-up differs from a preset (the presets panel's update button). */
export function presetDiffers(preset: Preset, state: Pick<CanvasState, 'config' | 'feather'>): boolean {
  const c = state.config;
  return (
    preset.widthMm !== c.widthMm ||
    preset.heightMm !== c.heightMm ||
    preset.frameDepthMm !== c.frameDepthMm ||
    preset.overlapMm !== c.overlapMm ||
    preset.backMarginMm !== c.backMarginMm ||
    preset.outputDpi !== c.outputDpi ||
    preset.feather !== state.feather ||
    !sameWrap(preset.wrapMethod, c.wrapMethod)
  );
}

function errorText(e: unknown): string {
  return typeof e === 'string' ? e : e instanceof Error ? e.message : String(e);
}

export const createPresetSlice: CanvasSlice<PresetSlice> = (set, get) => ({
  presets: [],
  activePresetId: null,

  loadPresets: async () => {
    try {
      const presets = await invoke('list_presets', {});
      set({ presets });
    } catch (e) {
      console.error('Failed to load presets:', e);
    }
  },

  applyPreset: (preset) => {
    useUndoStore.getState().pushUndo('applyPreset');
    const info = useImageStore.getState().info;
    const crop = info ? centeredCrop(info.width, info.height, preset.widthMm / preset.heightMm) : null;
    const config: CanvasConfig = {
      widthMm: preset.widthMm,
      heightMm: preset.heightMm,
      frameDepthMm: preset.frameDepthMm,
      overlapMm: preset.overlapMm,
      backMarginMm: preset.backMarginMm,
      wrapMethod: structuredClone(preset.wrapMethod),
      outputDpi: preset.outputDpi,
    };
    const multi = preset.multiPanel ?? null;
    if (multi) {
      set({
        config,
        feather: preset.feather,
        activePresetId: preset.id,
        crop,
        multiPanelEnabled: true,
        multiPanelConfig: structuredClone(multi),
        panelPreviewUrls: multi.panels.map(() => null),
        activePanelIndex: null,
        selectedPanelIndices: new Set<number>(),
        previewPanelIndex: 0,
        ...(preset.panelArrangement ? { panelArrangement: structuredClone(preset.panelArrangement) } : {}),
      });
    } else {
      set({ config, feather: preset.feather, activePresetId: preset.id, crop, multiPanelEnabled: false });
    }
    const setMode = window.__vrlSetAppMode;
    if (typeof setMode === 'function') {
      setMode(preset.appMode === 'collage' ? 'collage' : multi ? 'multipanel' : 'single');
    }
    const s = get();
    void s.refreshQuality();
    if (multi && !preset.panelArrangement) void s.autoArrangePanels();
    s.schedulePreviewRefresh();
    s.saveSettingsToDisk();
  },

  saveCurrentAsPreset: async (name, description) => {
    const s = get();
    const c = s.config;
    const mode = window.__vrlAppMode;
    const preset: Preset = {
      id: `user-${Date.now()}`,
      name,
      description: description === '' ? null : description,
      widthMm: c.widthMm,
      heightMm: c.heightMm,
      frameDepthMm: c.frameDepthMm,
      overlapMm: c.overlapMm,
      backMarginMm: c.backMarginMm,
      wrapMethod: c.wrapMethod,
      outputDpi: c.outputDpi,
      feather: s.feather,
      isBuiltIn: false,
      multiPanel: s.multiPanelEnabled ? s.multiPanelConfig : null,
      panelArrangement: s.multiPanelEnabled ? (s.panelArrangement ?? null) : null,
      appMode: mode ?? null,
    };
    try {
      await invoke('save_preset', { preset });
    } catch (e) {
      console.error('Failed to save preset:', e);
      return { saved: false, error: errorText(e) };
    }
    await get().loadPresets();
    set({ activePresetId: preset.id });
    return { saved: true };
  },

  deletePreset: async (id) => {
    try {
      await invoke('delete_preset', { presetId: id });
    } catch (e) {
      console.error('Failed to delete preset:', e);
      return;
    }
    await get().loadPresets();
    if (get().activePresetId === id) set({ activePresetId: null });
  },

  restoreImageSettings: (settings) => {
    useUndoStore.getState().pushUndo('restoreImageSettings');
    const changes: Partial<CanvasState> = {};
    if (settings.config) changes.config = settings.config;
    if (settings.markerConfig) changes.markerConfig = settings.markerConfig;
    if (settings.edgeLabelConfig) changes.edgeLabelConfig = settings.edgeLabelConfig;
    if ('crop' in settings) changes.crop = settings.crop ?? null;
    if ('feather' in settings && settings.feather !== undefined && settings.feather !== null) {
      changes.feather = settings.feather;
    }
    if ('selectedLogoProfile' in settings) changes.selectedLogoProfile = settings.selectedLogoProfile ?? null;
    set(changes);
    // The image remembers a copy; the library's current one (or none, when deleted) is what prints.
    if (changes.selectedLogoProfile) void lookUpSelectedLogo(changes.selectedLogoProfile.id);
    const s = get();
    void s.refreshQuality();
    s.schedulePreviewRefresh();
  },
});
