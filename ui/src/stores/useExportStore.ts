// The exports started from the export panel: the single image and the batch, the plug for the
// multi-panel and collage exports, their progress and results, cancelling, and the print
// orientation asked for before each of them.
import { create } from 'zustand';
import i18n from 'i18next';
import { dialog, invoke, listen, type Unlisten } from '../bridge';
import { markerConfigForPrint, roundCrop } from '../logic/exportArgs';
import {
  directoryOf,
  joinInDirectory,
  saveFilterFor,
  singleExportFileName,
  withFormatExtension,
} from '../logic/fileNames';
import { printSizeMm, recommendOrientation, rollWidthInUse, type OrientationRecommendation, type PrintSize } from '../logic/orientation';
import {
  decideBatchOrientations,
  decideSingleOrientation,
  displayLength,
  displayUnitLabel,
  overWideIndices,
} from '../logic/orientationChoice';
import type {
  CalibrationProfile,
  CanvasConfig,
  CanvasExportResult,
  ExportConfig,
  ExportFormat,
  ExportProgress,
  ExportResult,
  MarkerConfig,
  MultiPanelProgress,
  PrintOrientation,
} from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { useFilmstripStore } from './useFilmstripStore';
import { useImageStore } from './useImageStore';

export const EXPORT_CANCELLED = '__export_cancelled__';

export type OrientationOutcome = { orientations: PrintOrientation[]; persist: boolean } | 'cancelled';

export interface BatchHeader {
  index: number;
  total: number;
  fileName: string;
  thumbnailUrl: string | null;
}

/** What the orientation dialog is asked; only one request exists at a time. */
export interface OrientationRequest {
  persistDefault: boolean;
  printWidthMm: number;
  printHeightMm: number;
  recommendation: OrientationRecommendation | null;
  batch: BatchHeader | null;
  batchImages: PrintSize[];
  batchFileNames: string[];
  batchThumbnails: (string | null)[];
  initialOrientations: PrintOrientation[];
  initialFocusedIndex: number;
}

export interface BatchItem {
  fileName: string;
  thumbnailUrl: string | null;
  printWidthMm: number;
  printHeightMm: number;
}

/** What the multi-panel and collage exports get from the panel. */
export interface ExportBranchContext {
  chooseOrientation: () => Promise<PrintOrientation | 'cancelled'>;
  /** The format, the panel's JPEG quality and compression as they are now. */
  exportConfig: () => ExportConfig;
  /** The stored markers with the print-direction default of the active profile. */
  markerConfig: () => MarkerConfig;
  /** The save dialog for the current format; the format's extension added when the name lacks it. */
  pickSavePath: (defaultPath: string) => Promise<string | null>;
  pickFolder: (defaultPath: string | null) => Promise<string | null>;
  /**
   * Runs the command: the kind's running flag and cleared result around it, the pending settings
   * save flushed and answered first. A collage reply that is an ExportResult is kept as its result.
   */
  run: <T>(work: () => Promise<T>) => Promise<T>;
}

export type BranchKind = 'multiPanel' | 'collage';
export type ExportBranch = (ctx: ExportBranchContext) => Promise<void>;

const branches = new Map<BranchKind, ExportBranch>();

/** The multi-panel and collage exports plug in here; the panel's buttons and Ctrl+E call them. */
export function registerExportBranch(kind: BranchKind, branch: ExportBranch): () => void {
  branches.set(kind, branch);
  return () => {
    if (branches.get(kind) === branch) branches.delete(kind);
  };
}

/** Where a failure belongs: the panel shows it only in that work, not after a switch to another. */
export type ExportWork = 'single' | BranchKind;

export type ExportFailure =
  | { work: ExportWork; key: 'export.failed'; values: { error: string } }
  | { work: ExportWork; key: 'batch.failed'; values: { count: number; total: number; files: string } };

export interface ExportState {
  singleRunning: boolean;
  singleResult: CanvasExportResult | null;
  collageRunning: boolean;
  collageResult: ExportResult | null;
  multiPanelRunning: boolean;
  exportProgress: ExportProgress | null;
  multiPanelProgress: MultiPanelProgress | null;
  batchProgress: { current: number; total: number; file: string } | null;
  cancelling: boolean;
  rollWidthOverride: number | null;
  request: OrientationRequest | null;
  /** Why the last export failed, as a text key with its values (shown in the page's language at the
   * time); cleared when the next export starts. */
  exportError: ExportFailure | null;

  exportSingle: () => Promise<void>;
  exportBatch: () => Promise<void>;
  exportMultiPanel: () => Promise<void>;
  exportCollage: () => Promise<void>;
  cancelExport: () => Promise<void>;
  chooseOrientation: (forceDialog?: boolean, persistDefault?: boolean) => Promise<PrintOrientation | 'cancelled'>;
  chooseBatchOrientations: (items: BatchItem[]) => Promise<PrintOrientation[] | 'cancelled'>;
  /** The orientation pill: the dialog with remember ticked; no export follows. */
  editDefaultOrientation: () => Promise<void>;
  commitOrientations: (orientations: PrintOrientation[], persist: boolean) => Promise<void>;
  cancelOrientations: () => void;
  setFocusedIndex: (index: number) => void;
  setRollWidthOverride: (mm: number | null) => void;
  /** Subscribes to the progress events; resolves with the function that ends it. */
  listenToProgress: () => Promise<Unlisten>;
}

// Each kind runs once: a second start while one is under way (dialogs included) is ignored.
const busy = new Set<'single' | 'batch' | BranchKind>();
let deliver: ((outcome: OrientationOutcome) => void) | null = null;

function t(key: string, values?: Record<string, unknown>): string {
  return i18n.t(key, values) as string;
}

function activeProfile(): CalibrationProfile | null {
  const s = useCanvasStore.getState();
  return s.calibrationProfiles.find((p) => p.id === s.activeCalibrationProfileId) ?? null;
}

function isCancelled(e: unknown): boolean {
  return String(e).includes(EXPORT_CANCELLED);
}

/** What the panel says about a failed export (nothing for a cancelled one). */
export function exportFailure(e: unknown, work: ExportWork): ExportFailure | null {
  return isCancelled(e) ? null : { work, key: 'export.failed', values: { error: String(e) } };
}

function exportConfigNow(): ExportConfig {
  const s = useCanvasStore.getState();
  return { format: s.exportFormat, jpegQuality: s.jpegQuality, includeMarkers: true, tiffCompression: s.tiffCompression };
}

async function pickSavePath(defaultPath: string, format: ExportFormat): Promise<string | null> {
  const chosen = await dialog.save({ title: t('export.export'), defaultPath, filters: [saveFilterFor(format)] });
  return typeof chosen === 'string' && chosen !== '' ? withFormatExtension(chosen, format) : null;
}

async function pickFolder(defaultPath: string | null): Promise<string | null> {
  const chosen = await dialog.open({
    directory: true,
    multiple: false,
    title: t('batch.outputDir'),
    ...(defaultPath ? { defaultPath } : {}),
  });
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

/** An over-wide print is never sent silently: the user confirms it first. */
async function confirmOverWide(sizes: PrintSize[], orientations: PrintOrientation[], rollMm: number | null): Promise<boolean> {
  const profile = activeProfile();
  const wide = overWideIndices(sizes, orientations, profile, rollMm);
  if (wide.length === 0 || rollMm === null) return true;
  const units = useCanvasStore.getState().units;
  const unit = displayUnitLabel(units);
  const roll = displayLength(rollMm, units);
  const message =
    sizes.length > 1
      ? t('calibration.rollWidthOverflowHintBatch', { count: wide.length, roll, unit })
      : t('calibration.rollWidthOverflowHint', {
          w: displayLength(sizes[0].widthMm, units),
          h: displayLength(sizes[0].heightMm, units),
          roll,
          unit,
        });
  try {
    return await dialog.ask(message, { title: t('printOrientation.title'), kind: 'warning' });
  } catch (e) {
    console.error('Roll width warning failed:', e);
    return false;
  }
}

export const useExportStore = create<ExportState>()((set, get) => {
  const anyCancellableRunning = () =>
    get().singleRunning || get().multiPanelRunning || useFilmstripStore.getState().isExportingAll;
  const settle = () => {
    const patch: Partial<ExportState> = {};
    if (!get().singleRunning && !get().collageRunning) patch.exportProgress = null;
    if (!get().multiPanelRunning) patch.multiPanelProgress = null;
    if (!useFilmstripStore.getState().isExportingAll) patch.batchProgress = null;
    if (!anyCancellableRunning()) patch.cancelling = false;
    set(patch);
  };

  const openRequest = (request: OrientationRequest): Promise<OrientationOutcome> => {
    // Only one request at a time: a request still open is answered as cancelled.
    deliver?.('cancelled');
    return new Promise((resolve) => {
      deliver = resolve;
      set({ request });
    });
  };

  const branchContext = (kind: BranchKind): ExportBranchContext => ({
    chooseOrientation: () => get().chooseOrientation(),
    exportConfig: exportConfigNow,
    markerConfig: () => markerConfigForPrint(useCanvasStore.getState().markerConfig, activeProfile()),
    pickSavePath: (defaultPath) => pickSavePath(defaultPath, useCanvasStore.getState().exportFormat),
    pickFolder,
    run: async (work) => {
      const running = kind === 'collage' ? 'collageRunning' : 'multiPanelRunning';
      set(kind === 'collage' ? { collageRunning: true, collageResult: null, exportError: null } : { multiPanelRunning: true, exportError: null });
      try {
        await useCanvasStore.getState().flushSettings();
        const reply = await work();
        if (kind === 'collage' && reply && typeof reply === 'object' && 'outputPath' in reply) {
          set({ collageResult: reply as unknown as ExportResult });
        }
        return reply;
      } catch (e) {
        set({ exportError: exportFailure(e, kind) });
        throw e;
      } finally {
        set({ [running]: false } as Partial<ExportState>);
        settle();
      }
    },
  });

  const runBranch = async (kind: BranchKind) => {
    const branch = branches.get(kind);
    if (!branch || busy.has(kind)) return;
    busy.add(kind);
    try {
      await branch(branchContext(kind));
    } finally {
      busy.delete(kind);
    }
  };

  return {
    singleRunning: false,
    singleResult: null,
    collageRunning: false,
    collageResult: null,
    multiPanelRunning: false,
    exportProgress: null,
    multiPanelProgress: null,
    batchProgress: null,
    cancelling: false,
    rollWidthOverride: null,
    request: null,
    exportError: null,

    exportSingle: async () => {
      const info = useImageStore.getState().info;
      if (!info || busy.has('single')) return;
      busy.add('single');
      try {
        const canvas = useCanvasStore.getState();
        const format = canvas.exportFormat;
        const proposed = joinInDirectory(info.path, singleExportFileName(info.fileName, canvas.config, format));
        const outputPath = await pickSavePath(proposed, format);
        if (!outputPath) return;
        const orientation = await get().chooseOrientation();
        if (orientation === 'cancelled') return;
        set({ singleRunning: true, singleResult: null, exportError: null });
        try {
          await useCanvasStore.getState().flushSettings();
          const s = useCanvasStore.getState();
          const result = await invoke('export_canvas', {
            imagePath: info.path,
            outputPath,
            config: s.config,
            exportConfig: exportConfigNow(),
            markerConfig: markerConfigForPrint(s.markerConfig, activeProfile()),
            edgeLabelConfig: s.edgeLabelConfig,
            crop: roundCrop(s.crop),
            feather: s.feather,
            backsideConfig: s.backsideConfig.enabled ? s.backsideConfig : null,
            logoProfile: s.getActiveLogoProfile(),
            orientation,
          });
          set({ singleResult: result });
        } catch (e) {
          if (!isCancelled(e)) console.error('Export failed:', e);
          set({ exportError: exportFailure(e, 'single') });
        } finally {
          set({ singleRunning: false });
          settle();
        }
      } catch (e) {
        console.error('Export failed:', e);
      } finally {
        busy.delete('single');
      }
    },

    exportBatch: async () => {
      if (busy.has('batch') || useFilmstripStore.getState().isExportingAll) return;
      busy.add('batch');
      try {
        const strip = useFilmstripStore.getState();
        const firstSelected = strip.images.find((img) => strip.selectedIds.has(img.id)) ?? strip.images[0];
        const folder = await pickFolder(firstSelected ? directoryOf(firstSelected.path) : null);
        if (!folder) return;
        useFilmstripStore.getState().snapshotActiveSettings();
        const { images, selectedIds } = useFilmstripStore.getState();
        const chosen = selectedIds.size > 0 ? images.filter((img) => selectedIds.has(img.id)) : images;
        if (chosen.length === 0) return;
        const canvas = useCanvasStore.getState();
        // Ids, configs and orientations travel together from here on: an image removed while the
        // dialog is open is dropped with its own entries, its neighbours keep theirs.
        const ids = chosen.map((img) => img.id);
        const configs = chosen.map((img): CanvasConfig | null => (img.info ? img.settings.config ?? null : null));
        const items = chosen.map((img) => {
          const size = printSizeMm(img.settings.config ?? canvas.config);
          return { fileName: img.fileName, thumbnailUrl: img.thumbnailUrl, printWidthMm: size.widthMm, printHeightMm: size.heightMm };
        });
        const orientations = await get().chooseBatchOrientations(items);
        if (orientations === 'cancelled') return;
        const now = useCanvasStore.getState();
        set({ exportError: null });
        const result = await useFilmstripStore.getState().exportAll(folder, now.config, now.exportFormat, orientations, ids, configs);
        if (result && result.failed > 0) {
          const files = result.errors.map((f) => `${f.fileName}: ${f.error}`).join('\n');
          set({ exportError: { work: 'single', key: 'batch.failed', values: { count: result.failed, total: result.total, files } } });
        }
      } catch (e) {
        console.error('Batch export dialog failed:', e);
      } finally {
        busy.delete('batch');
        settle();
      }
    },

    exportMultiPanel: () => runBranch('multiPanel'),
    exportCollage: () => runBranch('collage'),

    cancelExport: async () => {
      set({ cancelling: true });
      try {
        await invoke('cancel_export');
      } catch (e) {
        console.error('cancel_export failed:', e);
      }
      if (!anyCancellableRunning()) set({ cancelling: false });
    },

    chooseOrientation: async (forceDialog = false, persistDefault = false) => {
      const profile = activeProfile();
      const config = useCanvasStore.getState().config;
      const roll = rollWidthInUse(get().rollWidthOverride, profile);
      const decision = decideSingleOrientation(profile, config, roll, forceDialog);
      if (decision.kind === 'decided') {
        const ok = await confirmOverWide([printSizeMm(config)], [decision.orientation], roll);
        return ok ? decision.orientation : 'cancelled';
      }
      const outcome = await openRequest({
        persistDefault,
        printWidthMm: decision.printSize.widthMm,
        printHeightMm: decision.printSize.heightMm,
        recommendation: decision.recommendation,
        batch: null,
        batchImages: [],
        batchFileNames: [],
        batchThumbnails: [],
        initialOrientations: decision.initialOrientations,
        initialFocusedIndex: 0,
      });
      if (outcome === 'cancelled') return 'cancelled';
      return outcome.orientations[0] ?? 'lengthwise';
    },

    chooseBatchOrientations: async (items) => {
      const profile = activeProfile();
      const sizes = items.map((i) => ({ widthMm: i.printWidthMm, heightMm: i.printHeightMm }));
      const roll = rollWidthInUse(get().rollWidthOverride, profile);
      const decision = decideBatchOrientations(profile, sizes, roll);
      if (decision.kind === 'decided') {
        const ok = await confirmOverWide(sizes, decision.orientations, roll);
        return ok ? decision.orientations : 'cancelled';
      }
      const first = items[0];
      const outcome = await openRequest({
        persistDefault: false,
        printWidthMm: first?.printWidthMm ?? 0,
        printHeightMm: first?.printHeightMm ?? 0,
        recommendation: null,
        batch: { index: 1, total: items.length, fileName: first?.fileName ?? '', thumbnailUrl: first?.thumbnailUrl ?? null },
        batchImages: sizes,
        batchFileNames: items.map((i) => i.fileName ?? ''),
        batchThumbnails: items.map((i) => i.thumbnailUrl ?? null),
        initialOrientations: decision.plan.orientations,
        initialFocusedIndex: 0,
      });
      return outcome === 'cancelled' ? 'cancelled' : outcome.orientations;
    },

    editDefaultOrientation: async () => {
      const outcome = await get().chooseOrientation(true, true);
      if (outcome === 'cancelled') return;
      try {
        await useCanvasStore.getState().loadCalibrationProfiles();
      } catch {
        // the list stays as it was
      }
    },

    commitOrientations: async (orientations, persist) => {
      const profile = activeProfile();
      if (persist && profile?.id && orientations.length === 1) {
        try {
          await invoke('set_calibration_profile_orientation', { id: profile.id, orientation: orientations[0] });
          await useCanvasStore.getState().loadCalibrationProfiles();
        } catch (e) {
          console.error('Failed to persist orientation default', e);
        }
      }
      const d = deliver;
      deliver = null;
      set({ request: null });
      d?.({ orientations: [...orientations], persist });
    },

    cancelOrientations: () => {
      const d = deliver;
      deliver = null;
      set({ request: null });
      d?.('cancelled');
    },

    setFocusedIndex: (index) => {
      const r = get().request;
      if (!r?.batch) return;
      set({
        request: {
          ...r,
          batch: {
            index: index + 1,
            total: r.batch.total,
            fileName: r.batchFileNames[index] ?? '',
            thumbnailUrl: r.batchThumbnails[index] ?? null,
          },
        },
      });
    },

    setRollWidthOverride: (mm) => {
      set({ rollWidthOverride: mm });
      const r = get().request;
      if (r && !r.batch && r.recommendation) {
        const profile = activeProfile();
        set({
          request: {
            ...r,
            recommendation: recommendOrientation(r.printWidthMm, r.printHeightMm, profile, rollWidthInUse(mm, profile)),
          },
        });
      }
    },

    listenToProgress: async () => {
      const offs = await Promise.all([
        listen<ExportProgress>('export-progress', (p) => {
          if (get().singleRunning || get().collageRunning) set({ exportProgress: p });
        }),
        listen<MultiPanelProgress>('multi-panel-export-progress', (p) => {
          if (get().multiPanelRunning) set({ multiPanelProgress: p });
        }),
        listen<{ current: number; total: number; currentFile: string; status: string }>('batch-progress', (p) => {
          if (p.status !== 'processing' && p.status !== 'complete') return;
          if (!useFilmstripStore.getState().isExportingAll) return;
          // Jobs end on several threads: a later event may carry a smaller count.
          const old = get().batchProgress;
          if (old && old.total === p.total && p.current < old.current) return;
          set({ batchProgress: { current: p.current, total: p.total, file: p.currentFile } });
          useFilmstripStore.getState().setExportProgress(p.current, p.total);
        }),
      ]);
      return () => offs.forEach((off) => off());
    },
  };
});

// The roll-width override belongs to one profile: another active profile drops it.
useCanvasStore.subscribe((s, prev) => {
  if (s.activeCalibrationProfileId !== prev.activeCalibrationProfileId) {
    useExportStore.setState({ rollWidthOverride: null });
  }
});

/** For tests: forget the runs of an earlier test. */
export function resetExportStore(): void {
  busy.clear();
  deliver = null;
  branches.clear();
}
