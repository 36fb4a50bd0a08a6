// "Export all panels": one print file per panel of the set through export_multi_panel, plugged
// into the export panel's machinery (running flag, settings flushed first, progress, cancel).
import { create } from 'zustand';
import { invoke } from '../bridge';
import { directoryOf } from '../logic/fileNames';
import type { ExportResult } from '../types/records';
import { arrangementSettled } from './canvas/multiPanelSlice';
import { useCanvasStore } from './useCanvasStore';
import { EXPORT_CANCELLED, registerExportBranch, useExportStore, type ExportBranchContext } from './useExportStore';
import { useImageStore } from './useImageStore';

export interface MultiPanelExportState {
  /** The files of the last finished export and the folder they went to. */
  lastResult: { folder: string; files: ExportResult[] } | null;
}

export const useMultiPanelExportStore = create<MultiPanelExportState>()(() => ({ lastResult: null }));

/** The set and its rectangles agree: one rectangle per panel, in panel order. */
function arrangementFits(): boolean {
  const s = useCanvasStore.getState();
  const a = s.panelArrangement;
  const panels = s.multiPanelConfig.panels;
  return !!a && a.rects.length === panels.length && a.rects.every((r, i) => r.index === panels[i].index);
}

export async function exportAllPanels(ctx: ExportBranchContext): Promise<void> {
  const info = useImageStore.getState().info;
  if (!info || !useCanvasStore.getState().panelArrangement) return;
  const folder = await ctx.pickFolder(directoryOf(info.path));
  if (!folder) return;
  const orientation = await ctx.chooseOrientation();
  if (orientation === 'cancelled') return;
  // An arrangement still on its way would pair panels with the rectangles of an older set.
  await arrangementSettled();
  if (useImageStore.getState().info?.path !== info.path || !arrangementFits()) {
    console.error('Multi-panel export failed:', 'the panel rectangles do not match the set');
    return;
  }
  useMultiPanelExportStore.setState({ lastResult: null });
  try {
    const files = await ctx.run(() => {
      // Read after the settings were flushed: the state as it is when the command goes out.
      const s = useCanvasStore.getState();
      return invoke('export_multi_panel', {
        imagePath: info.path,
        outputDir: folder,
        multiPanelConfig: s.multiPanelConfig,
        panelRects: s.panelArrangement!.rects,
        canvasConfig: s.config,
        exportConfig: ctx.exportConfig(),
        markerConfig: ctx.markerConfig(),
        edgeLabelConfig: s.edgeLabelConfig,
        feather: s.feather,
        backsideConfig: s.backsideConfig.enabled ? s.backsideConfig : null,
        logoProfile: s.getActiveLogoProfile(),
        orientation,
      });
    });
    useMultiPanelExportStore.setState({ lastResult: { folder, files } });
  } catch (e) {
    if (!String(e).includes(EXPORT_CANCELLED)) console.error('Multi-panel export failed:', e);
  }
}

registerExportBranch('multiPanel', exportAllPanels);

/** Starts the export of all panels as the export panel's button does. */
export function startMultiPanelExport(): Promise<void> {
  return useExportStore.getState().exportMultiPanel();
}
