// What the print view and the quality panel show: the quality report, the print preview with the
// output's pixel sizes, and the magnifier's sharper render. Replies that a newer request can
// overtake are applied only when they answer the newest request of their kind.
import { invoke } from '../../bridge';
import { markerConfigForPrint, roundCrop } from '../../logic/exportArgs';
import type { QualityReport } from '../../types/records';
import { useCollageStore } from '../useCollageStore';
import { useImageStore } from '../useImageStore';
import type { CanvasSlice, CanvasState } from './types';

export interface OutputInfo {
  widthPx: number;
  heightPx: number;
  frameDepthPx: number;
  backMarginPx: number;
}

export interface PreviewSlice {
  qualityReport: QualityReport | null;
  printPreviewUrl: string | null;
  isPrintPreviewLoading: boolean;
  outputInfo: OutputInfo | null;
  magnifierSourceUrl: string | null;
  magnifierLoading: boolean;

  refreshQuality: () => Promise<void>;
  /** Renews the shown preview 400 ms after the last call. */
  schedulePreviewRefresh: () => void;
  refreshPrintPreview: () => Promise<void>;
  refreshMagnifierSource: () => Promise<void>;
}

export const PREVIEW_REFRESH_DELAY_MS = 400;
const MAGNIFIER_MIN_EDGE = 2500;
const MAGNIFIER_MAX_EDGE = 6000;
const MAGNIFIER_DEFAULT_EDGE = 3000;

/** The long edge the magnifier asks for: the output's longer side, 3000 without one, kept to 2500…6000. */
export function magnifierLongEdge(outputInfo: OutputInfo | null): number {
  const edge = outputInfo ? Math.max(outputInfo.widthPx, outputInfo.heightPx) : MAGNIFIER_DEFAULT_EDGE;
  return Math.min(MAGNIFIER_MAX_EDGE, Math.max(MAGNIFIER_MIN_EDGE, edge));
}

function appMode(): string | undefined {
  return typeof window === 'undefined' ? undefined : window.__vrlAppMode;
}

function activeProfile(s: CanvasState) {
  return s.calibrationProfiles.find((p) => p.id === s.activeCalibrationProfileId) ?? null;
}

/** prepare_canvas arguments for the print of the loaded image as the store holds it. */
function printArgs(s: CanvasState) {
  const img = useImageStore.getState();
  const info = img.info!;
  return {
    imagePath: info.path,
    config: s.config,
    crop: roundCrop(s.crop),
    feather: s.feather,
    markerConfig: markerConfigForPrint(s.markerConfig, activeProfile(s)),
    edgeLabelConfig: s.edgeLabelConfig,
    fileName: info.fileName,
    logoProfile: s.getActiveLogoProfile(),
    sourcePreview: img.sourcePreviewUrl,
    origWidth: info.width,
    origHeight: info.height,
  };
}

export const createPreviewSlice: CanvasSlice<PreviewSlice> = (set, get) => {
  let qualitySeq = 0;
  let printSeq = 0;
  let magnifierSeq = 0;
  let refreshTimer: ReturnType<typeof setTimeout> | null = null;

  return {
    qualityReport: null,
    printPreviewUrl: null,
    isPrintPreviewLoading: false,
    outputInfo: null,
    magnifierSourceUrl: null,
    magnifierLoading: false,

    refreshQuality: async () => {
      const seq = ++qualitySeq;
      const info = useImageStore.getState().info;
      if (!info) {
        set({ qualityReport: null });
        return;
      }
      const s = get();
      let args;
      const rects = s.multiPanelEnabled ? s.panelArrangement?.rects : undefined;
      if (rects && rects.length > 0) {
        const index = s.activePanelIndex ?? 0;
        const rect = rects.find((r) => r.index === index) ?? rects[index] ?? rects[0];
        const panel = s.multiPanelConfig.panels.find((p) => p.index === rect.index) ?? s.multiPanelConfig.panels[index];
        args = {
          imageWidth: Math.round(rect.width),
          imageHeight: Math.round(rect.height),
          config: panel ? { ...s.config, widthMm: panel.widthMm, heightMm: panel.heightMm } : s.config,
        };
      } else {
        args = {
          imageWidth: Math.round(s.crop ? s.crop.width : info.width),
          imageHeight: Math.round(s.crop ? s.crop.height : info.height),
          config: s.config,
        };
      }
      try {
        const report = await invoke('check_quality', args);
        if (seq === qualitySeq) set({ qualityReport: report });
      } catch (e) {
        console.error('Quality check failed:', e);
      }
    },

    schedulePreviewRefresh: () => {
      if (refreshTimer) clearTimeout(refreshTimer);
      refreshTimer = setTimeout(() => {
        refreshTimer = null;
        if (appMode() === 'collage') {
          void useCollageStore.getState().refreshPreview();
          return;
        }
        const s = get();
        if (s.viewMode !== 'print' && s.viewMode !== 'assembly') return;
        if (!useImageStore.getState().info) return;
        if (s.viewMode === 'assembly') void s.refreshAssemblyPreview();
        else if (s.multiPanelEnabled) void s.refreshPanelPreview(s.previewPanelIndex);
        else void s.refreshPrintPreview();
      }, PREVIEW_REFRESH_DELAY_MS);
    },

    refreshPrintPreview: async () => {
      if (!useImageStore.getState().info) return;
      const seq = ++printSeq;
      const args = printArgs(get());
      set({ isPrintPreviewLoading: true });
      try {
        const reply = await invoke('prepare_canvas', args);
        if (seq !== printSeq) return;
        if (useImageStore.getState().info?.path !== args.imagePath) {
          set({ isPrintPreviewLoading: false });
          return;
        }
        set({
          printPreviewUrl: reply.previewDataUrl,
          magnifierSourceUrl: null,
          isPrintPreviewLoading: false,
          outputInfo: {
            widthPx: reply.outputWidthPx,
            heightPx: reply.outputHeightPx,
            frameDepthPx: reply.frameDepthPx,
            backMarginPx: reply.backMarginPx,
          },
        });
      } catch (e) {
        console.error('Print preview failed:', e);
        if (seq === printSeq) set({ isPrintPreviewLoading: false });
      }
    },

    refreshMagnifierSource: async () => {
      const s = get();
      if (!useImageStore.getState().info || !s.magnifierEnabled || s.multiPanelEnabled) return;
      const seq = ++magnifierSeq;
      const previewAtStart = s.printPreviewUrl;
      const args = { ...printArgs(s), previewLongEdge: magnifierLongEdge(s.outputInfo), fullSource: true };
      set({ magnifierLoading: true });
      try {
        const reply = await invoke('prepare_canvas', args);
        const now = get();
        if (
          seq === magnifierSeq &&
          now.magnifierEnabled &&
          now.printPreviewUrl === previewAtStart &&
          useImageStore.getState().info?.path === args.imagePath
        ) {
          set({ magnifierSourceUrl: reply.previewDataUrl });
        }
      } catch (e) {
        console.error('Magnifier source render failed:', e);
      } finally {
        if (seq === magnifierSeq) set({ magnifierLoading: false });
      }
    },
  };
};
