import type { CanvasSlice, CanvasState } from './types';
import type {
  MultiPanelConfig,
  PanelArrangement,
  PanelLayout,
  PanelSourceRect,
} from '../../types/records';
import { invoke } from '../../bridge';
import { markerConfigForPrint } from '../../logic/exportArgs';
import { useImageStore } from '../useImageStore';
import { useUndoStore } from '../useUndoStore';
import {
  MAX_PANELS,
  MIN_PANELS,
  DEFAULT_PANEL_MM,
  alignRects,
  clampGap,
  defaultMultiPanelConfig,
  distributeRects,
  groupOf,
  matchPanels,
  renumber,
  replaceRect,
  roundRect,
  shiftArrangement,
  templateConfig,
  type AlignKind,
  type Direction,
  type MatchKind,
  type PanelTemplate,
} from '../../logic/panels';

export interface MultiPanelSlice {
  multiPanelEnabled: boolean;
  multiPanelConfig: MultiPanelConfig;
  panelArrangement: PanelArrangement | null;
  /** One preview data URL or null per panel position. */
  panelPreviewUrls: (string | null)[];
  activePanelIndex: number | null;
  selectedPanelIndices: Set<number>;
  previewPanelIndex: number;
  assemblyPreviewUrl: string | null;
  isAssemblyLoading: boolean;

  setMultiPanelEnabled: (on: boolean) => void;
  applyMultiPanelTemplate: (template: PanelTemplate) => void;
  setMultiPanelConfig: (config: MultiPanelConfig) => void;
  setPanelSize: (index: number, widthMm: number, heightMm: number) => void;
  addPanel: () => void;
  removePanel: (index: number) => void;
  setGap: (gapMm: number) => void;
  setLayout: (layout: PanelLayout) => void;
  autoArrangePanels: () => Promise<void>;
  setPanelSourceRect: (index: number, rect: { x: number; y: number; width: number; height: number }) => void;
  moveAllPanelRects: (dx: number, dy: number) => void;
  alignPanels: (kind: AlignKind) => void;
  distributePanels: (dir: Direction) => void;
  matchPanelSizes: (kind: MatchKind) => void;
  applyPresetToSelectedPanels: (widthMm: number, heightMm: number) => void;
  setActivePanelIndex: (index: number | null) => void;
  setSelectedPanelIndices: (indices: Set<number>) => void;
  setPreviewPanelIndex: (index: number) => void;
  refreshPanelPreview: (index: number) => Promise<void>;
  refreshAssemblyPreview: () => Promise<void>;
}

// Request numbers per kind: a reply is applied only if it answers the newest request of its kind.
let arrangeSeq = 0;
let assemblySeq = 0;
// Panel previews: one number per panel position, and an epoch that every drop of the previews
// advances, so a reply for a rectangle that has changed since is never stored.
let previewEpoch = 0;
const previewSeq = new Map<number, number>();
const previewsInFlight = new Set<string>();
let arrangement: Promise<void> = Promise.resolve();

/** Resolves once the newest arrangement request has answered (the export waits for it). */
export async function arrangementSettled(): Promise<void> {
  let current: Promise<void>;
  // A request started while waiting is waited for too.
  do {
    current = arrangement;
    await current;
  } while (current !== arrangement);
}

function pushUndo(label: string): void {
  useUndoStore.getState().pushUndo(label);
}

function noPreviews(n: number): (string | null)[] {
  return Array.from({ length: n }, () => null);
}

function clampIndex(i: number, n: number): number {
  return Math.max(0, Math.min(n - 1, Math.floor(i)));
}

export const createMultiPanelSlice: CanvasSlice<MultiPanelSlice> = (set, get, api) => {
  const dropPanelPreviews = (n = get().multiPanelConfig.panels.length) => {
    previewEpoch += 1;
    return noPreviews(n);
  };
  // An assembly view still rendering would show the old rectangles: it is forgotten, spinner too.
  const dropAssembly = () => {
    assemblySeq += 1;
    return { assemblyPreviewUrl: null, isAssemblyLoading: false };
  };
  // A rectangle edit: the arrangement stored, the previews that showed the old one dropped.
  const storeArrangement = (a: PanelArrangement, onlyPosition?: number) => {
    const s = get();
    let urls: (string | null)[];
    if (onlyPosition === undefined) {
      urls = dropPanelPreviews();
    } else {
      previewSeq.set(onlyPosition, (previewSeq.get(onlyPosition) ?? 0) + 1);
      urls = s.panelPreviewUrls.slice();
      urls[onlyPosition] = null;
    }
    set({ panelArrangement: a, panelPreviewUrls: urls, ...dropAssembly() });
    get().refreshQuality();
    get().schedulePreviewRefresh();
  };
  const replaceConfig = (config: MultiPanelConfig, extra: Partial<CanvasState> = {}) => {
    const n = config.panels.length;
    const s = get();
    const selected = new Set([...s.selectedPanelIndices].filter((i) => i < n));
    const active = s.activePanelIndex !== null && s.activePanelIndex < n ? s.activePanelIndex : null;
    set({
      multiPanelConfig: config,
      selectedPanelIndices: selected,
      activePanelIndex: active,
      previewPanelIndex: clampIndex(s.previewPanelIndex, Math.max(n, 1)),
      ...extra,
    });
    void get().autoArrangePanels();
  };

  // The set or its rectangles replaced from outside (undo, redo, a preset): the previews showed
  // the old ones. Edits of this slice drop their previews in the same update.
  api.subscribe((now, before) => {
    if (now.panelArrangement === before.panelArrangement && now.multiPanelConfig === before.multiPanelConfig) return;
    if (now.panelPreviewUrls !== before.panelPreviewUrls) return;
    set({ panelPreviewUrls: dropPanelPreviews(now.multiPanelConfig.panels.length), ...dropAssembly() });
    get().schedulePreviewRefresh();
  });

  // A new or another image: rectangles of the previous one never cut it.
  useImageStore.subscribe((img, prev) => {
    const a = img.info;
    const b = prev.info;
    if (a === b) return;
    if (a && b && a.path === b.path && a.width === b.width && a.height === b.height) return;
    arrangeSeq += 1;
    set({ panelArrangement: null, panelPreviewUrls: dropPanelPreviews(), ...dropAssembly() });
    if (a && get().multiPanelEnabled) void get().autoArrangePanels();
  });

  return {
    multiPanelEnabled: false,
    multiPanelConfig: defaultMultiPanelConfig(),
    panelArrangement: null,
    panelPreviewUrls: [],
    activePanelIndex: null,
    selectedPanelIndices: new Set<number>(),
    previewPanelIndex: 0,
    assemblyPreviewUrl: null,
    isAssemblyLoading: false,

    setMultiPanelEnabled: (on) => {
      pushUndo('setMultiPanelEnabled');
      set({ multiPanelEnabled: on, activePanelIndex: null, selectedPanelIndices: new Set(), previewPanelIndex: 0 });
      if (on) void get().autoArrangePanels();
    },

    applyMultiPanelTemplate: (template) => {
      pushUndo('applyMultiPanelTemplate');
      const config = templateConfig(template);
      set({
        multiPanelConfig: config,
        activePanelIndex: null,
        selectedPanelIndices: new Set(),
        previewPanelIndex: 0,
        panelPreviewUrls: dropPanelPreviews(config.panels.length),
        ...dropAssembly(),
      });
      void get().autoArrangePanels();
    },

    setMultiPanelConfig: (config) => {
      replaceConfig({ ...config, panels: renumber(config.panels) });
    },

    setPanelSize: (index, widthMm, heightMm) => {
      const c = get().multiPanelConfig;
      if (index < 0 || index >= c.panels.length) return;
      pushUndo('setPanelSize');
      const panels = c.panels.map((p, i) => (i === index ? { ...p, widthMm, heightMm } : p));
      replaceConfig({ ...c, panels });
    },

    addPanel: () => {
      const c = get().multiPanelConfig;
      if (c.panels.length >= MAX_PANELS) return;
      pushUndo('addPanel');
      const last = c.panels[c.panels.length - 1];
      const panel = {
        index: c.panels.length,
        widthMm: last?.widthMm ?? DEFAULT_PANEL_MM,
        heightMm: last?.heightMm ?? DEFAULT_PANEL_MM,
      };
      replaceConfig({ ...c, panels: [...c.panels, panel] });
    },

    removePanel: (index) => {
      const c = get().multiPanelConfig;
      if (index < 0 || index >= c.panels.length || c.panels.length - 1 < MIN_PANELS) return;
      pushUndo('removePanel');
      const panels = renumber(c.panels.filter((_, i) => i !== index));
      replaceConfig(
        { ...c, panels },
        {
          selectedPanelIndices: new Set(),
          activePanelIndex: null,
          panelPreviewUrls: dropPanelPreviews(panels.length),
          ...dropAssembly(),
        },
      );
    },

    setGap: (gapMm) => {
      pushUndo('setGap');
      replaceConfig({ ...get().multiPanelConfig, gapMm: clampGap(gapMm) });
    },

    setLayout: (layout) => {
      pushUndo('setLayout');
      replaceConfig({ ...get().multiPanelConfig, layout: { ...layout } });
    },

    autoArrangePanels: async () => {
      const seq = ++arrangeSeq;
      const s = get();
      const info = useImageStore.getState().info;
      if (!info || s.multiPanelConfig.panels.length < MIN_PANELS) return;
      const run = (async () => {
        try {
          const reply = await invoke('calculate_panel_arrangement', {
            multiPanelConfig: s.multiPanelConfig,
            imageWidth: info.width,
            imageHeight: info.height,
            frameDepthMm: s.config.frameDepthMm,
            isImageWrap: s.config.wrapMethod.type === 'imageWrap',
          });
          if (seq !== arrangeSeq) return;
          set({
            panelArrangement: reply,
            panelPreviewUrls: dropPanelPreviews(get().multiPanelConfig.panels.length),
            ...dropAssembly(),
          });
          const now = get();
          now.refreshQuality();
          now.schedulePreviewRefresh();
          if (now.viewMode === 'assembly') void now.refreshAssemblyPreview();
        } catch (e) {
          if (seq !== arrangeSeq) return;
          // The rectangles no longer belong to the set: none are shown or exported.
          set({ panelArrangement: null, panelPreviewUrls: dropPanelPreviews(), ...dropAssembly() });
          console.error('Failed to calculate panel arrangement:', e);
        }
      })();
      arrangement = run;
      await run;
    },

    setPanelSourceRect: (index, rect) => {
      const a = get().panelArrangement;
      if (!a || index < 0 || index >= a.rects.length) return;
      pushUndo('setPanelSourceRect');
      storeArrangement(replaceRect(a, index, rect), index);
    },

    moveAllPanelRects: (dx, dy) => {
      const a = get().panelArrangement;
      if (!a) return;
      pushUndo('moveAllPanelRects');
      storeArrangement(shiftArrangement(a, dx, dy));
    },

    alignPanels: (kind) => {
      const s = get();
      const a = s.panelArrangement;
      if (!a || s.selectedPanelIndices.size < 2) return;
      pushUndo('alignPanels');
      storeArrangement(groupOf(alignRects(a.rects, s.selectedPanelIndices, kind)));
    },

    distributePanels: (dir) => {
      const s = get();
      const a = s.panelArrangement;
      if (!a || s.selectedPanelIndices.size < 3) return;
      pushUndo('distributePanels');
      storeArrangement(groupOf(distributeRects(a.rects, s.selectedPanelIndices, dir)));
    },

    matchPanelSizes: (kind) => {
      const s = get();
      if (s.selectedPanelIndices.size < 2 || s.activePanelIndex === null) return;
      pushUndo('matchPanelSizes');
      const c = s.multiPanelConfig;
      replaceConfig({ ...c, panels: matchPanels(c.panels, s.selectedPanelIndices, s.activePanelIndex, kind) });
    },

    applyPresetToSelectedPanels: (widthMm, heightMm) => {
      const s = get();
      const targets = s.selectedPanelIndices.size > 0 ? s.selectedPanelIndices : new Set(s.activePanelIndex === null ? [] : [s.activePanelIndex]);
      if (targets.size === 0) return;
      pushUndo('applyPresetToSelectedPanels');
      const c = s.multiPanelConfig;
      replaceConfig({ ...c, panels: c.panels.map((p, i) => (targets.has(i) ? { ...p, widthMm, heightMm } : p)) });
    },

    setActivePanelIndex: (index) => set({ activePanelIndex: index }),

    setSelectedPanelIndices: (indices) => set({ selectedPanelIndices: new Set(indices) }),

    setPreviewPanelIndex: (index) => {
      const n = get().multiPanelConfig.panels.length;
      if (n === 0) return;
      const i = clampIndex(index, n);
      set({ previewPanelIndex: i });
      if (!get().panelPreviewUrls[i]) void get().refreshPanelPreview(i);
    },

    refreshPanelPreview: async (index) => {
      const s = get();
      const img = useImageStore.getState();
      const info = img.info;
      const a = s.panelArrangement;
      const rect: PanelSourceRect | undefined = a?.rects[index];
      const panel = s.multiPanelConfig.panels[index];
      if (!info || !a || !rect || !panel) return;
      const seq = (previewSeq.get(index) ?? 0) + 1;
      previewSeq.set(index, seq);
      const epoch = previewEpoch;
      const token = `${index}:${seq}:${epoch}`;
      previewsInFlight.add(token);
      set({ isPrintPreviewLoading: true });
      try {
        const reply = await invoke('prepare_canvas', {
          imagePath: info.path,
          config: { ...s.config, widthMm: panel.widthMm, heightMm: panel.heightMm },
          crop: roundRect(rect),
          feather: s.feather,
          markerConfig: markerConfigForPrint(
            s.markerConfig,
            s.calibrationProfiles.find((p) => p.id === s.activeCalibrationProfileId),
          ),
          edgeLabelConfig: s.edgeLabelConfig,
          fileName: info.fileName,
          logoProfile: s.getActiveLogoProfile(),
          sourcePreview: img.sourcePreviewUrl,
          // Without the full size the native side ignores the source preview and reads the file.
          origWidth: img.sourcePreviewUrl ? info.width : null,
          origHeight: img.sourcePreviewUrl ? info.height : null,
          multiPanelConfig: s.multiPanelConfig,
          currentPanelIndex: index,
        });
        if (epoch !== previewEpoch || previewSeq.get(index) !== seq) return;
        if (useImageStore.getState().info?.path !== info.path) return;
        const urls = get().panelPreviewUrls.slice();
        while (urls.length < get().multiPanelConfig.panels.length) urls.push(null);
        urls[index] = reply.previewDataUrl;
        set({ panelPreviewUrls: urls });
      } catch (e) {
        console.error('Panel preview failed:', e);
      } finally {
        previewsInFlight.delete(token);
        if (previewsInFlight.size === 0) set({ isPrintPreviewLoading: false });
      }
    },

    refreshAssemblyPreview: async () => {
      const s = get();
      const img = useImageStore.getState();
      const info = img.info;
      const a = s.panelArrangement;
      if (!info || !a) return;
      const seq = ++assemblySeq;
      set({ isAssemblyLoading: true });
      try {
        const reply = await invoke('prepare_assembly_view', {
          imagePath: info.path,
          multiPanelConfig: s.multiPanelConfig,
          panelRects: a.rects,
          canvasConfig: s.config,
          sourcePreview: img.sourcePreviewUrl,
          origWidth: info.width,
          origHeight: info.height,
        });
        if (seq !== assemblySeq) return;
        set({ assemblyPreviewUrl: reply.previewDataUrl, isAssemblyLoading: false });
      } catch (e) {
        if (seq !== assemblySeq) return;
        console.error('Assembly view failed:', e);
        set({ isAssemblyLoading: false });
      }
    },
  };
};
