import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import '../i18n';
import i18n from 'i18next';
import { dispatchNativeEvent } from '../bridge';
import { deferred, installFakeBridge, type FakeBridge, type FakeHandlers } from '../testing/fakeBridge';
import { useCanvasStore } from './useCanvasStore';
import { useExportStore, registerExportBranch, resetExportStore } from './useExportStore';
import { useFilmstripStore, type FilmstripImage } from './useFilmstripStore';
import { useImageStore } from './useImageStore';
import type { CalibrationProfile, CanvasConfig, CanvasExportResult, ImageInfo } from '../types/records';
import { imageInfo } from '../testing/imageInfo';

const canvasInitial = useCanvasStore.getState();
const exportInitial = useExportStore.getState();
const stripInitial = useFilmstripStore.getState();

function info(path: string): ImageInfo {
  return imageInfo(path, { fileSizeBytes: 1 });
}

const result: CanvasExportResult = {
  main: { outputPath: '/out/a.tiff', widthPx: 8268, heightPx: 5906, fileSizeBytes: 1234, format: 'tiff' },
  backside: null,
};

function profile(over: Partial<CalibrationProfile> = {}): CalibrationProfile {
  return {
    id: 'roll',
    name: 'Roll',
    factorLength: 1.02,
    factorWidth: 1.0,
    testWidthMm: 500,
    testLengthMm: 500,
    defaultOrientation: null,
    notes: '',
    createdAt: '',
    ...over,
  };
}

function useProfile(p: CalibrationProfile) {
  useCanvasStore.setState({ calibrationProfiles: [p], activeCalibrationProfileId: p.id });
}

let bridge: FakeBridge;
function shell(handlers: FakeHandlers) {
  bridge = installFakeBridge({
    'plugin:dialog|save': () => '/out/foo',
    'plugin:dialog|open': () => '/out',
    export_canvas: () => result,
    cancel_export: () => null,
    list_calibration_profiles: () => useCanvasStore.getState().calibrationProfiles,
    ...handlers,
  });
}

const flushed = vi.fn(async () => {});
beforeEach(async () => {
  await i18n.changeLanguage('en');
  resetExportStore();
  useCanvasStore.setState({ ...canvasInitial, flushSettings: flushed }, true);
  useExportStore.setState(exportInitial, true);
  useFilmstripStore.setState(stripInitial, true);
  useImageStore.setState({ info: info('/photos/photo.final.jpeg') });
  flushed.mockClear();
});
afterEach(() => bridge?.uninstall());

const until = async (cond: () => boolean) => {
  for (let i = 0; i < 50 && !cond(); i++) await new Promise((r) => setTimeout(r, 0));
  expect(cond()).toBe(true);
};

describe('single export', () => {
  it('proposes the file beside the source, appends the extension and sends the print as it stands', async () => {
    shell({});
    useCanvasStore.setState({
      crop: { x: 0.5, y: 10.4, width: 5999.5, height: 3999.4 },
      backsideConfig: { enabled: false, mirrored: false, infoText: [], logoProfileId: null },
      jpegQuality: 90,
    });
    await useExportStore.getState().exportSingle();
    expect(bridge.argsOf('plugin:dialog|save')).toEqual([
      {
        title: 'Export',
        defaultPath: '/photos/photo.final_canvas_600x400_mirror.tiff',
        filters: [{ name: 'TIFF', extensions: ['tiff', 'tif'] }],
      },
    ]);
    const [args] = bridge.argsOf('export_canvas');
    expect(args).toMatchObject({
      imagePath: '/photos/photo.final.jpeg',
      outputPath: '/out/foo.tiff',
      exportConfig: { format: 'tiff', jpegQuality: 90, includeMarkers: true, tiffCompression: true },
      crop: { x: 1, y: 10, width: 6000, height: 3999 },
      backsideConfig: null,
      orientation: 'lengthwise',
    });
    expect(args.markerConfig.showPrintDirection).toBe(false);
    expect(useExportStore.getState()).toMatchObject({ singleRunning: false, singleResult: result });
  });

  it('is sent only after the pending settings save was answered', async () => {
    shell({});
    const save = deferred<void>();
    flushed.mockImplementationOnce(() => save.promise);
    const run = useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().singleRunning);
    expect(bridge.argsOf('export_canvas')).toHaveLength(0);
    save.resolve();
    await run;
    expect(bridge.argsOf('export_canvas')).toHaveLength(1);
  });

  it('a second start while one runs is ignored: one dialog, one export', async () => {
    const reply = deferred<CanvasExportResult>();
    shell({ export_canvas: () => reply.promise });
    const first = useExportStore.getState().exportSingle();
    await useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().singleRunning);
    await useExportStore.getState().exportSingle();
    reply.resolve(result);
    await first;
    expect(bridge.argsOf('plugin:dialog|save')).toHaveLength(1);
    expect(bridge.argsOf('export_canvas')).toHaveLength(1);
    await useExportStore.getState().exportSingle();
    expect(bridge.argsOf('export_canvas')).toHaveLength(2);
  });

  it('stops without a chosen file, and logs failures except a cancel', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell({ 'plugin:dialog|save': () => null });
    await useExportStore.getState().exportSingle();
    expect(bridge.argsOf('export_canvas')).toHaveLength(0);

    shell({ export_canvas: () => Promise.reject('__export_cancelled__') });
    useExportStore.setState({ singleResult: result });
    await useExportStore.getState().exportSingle();
    expect(err).not.toHaveBeenCalled();
    expect(useExportStore.getState().singleResult).toBeNull();

    shell({ export_canvas: () => Promise.reject('Failed to write file: disk full') });
    await useExportStore.getState().exportSingle();
    expect(err).toHaveBeenCalledWith('Export failed:', 'Failed to write file: disk full');
    expect(useExportStore.getState().singleRunning).toBe(false);
    err.mockRestore();
  });

  it('does nothing without an image', async () => {
    shell({});
    useImageStore.setState({ info: null });
    await useExportStore.getState().exportSingle();
    expect(bridge.calls).toHaveLength(0);
  });
});

describe('orientation before an export', () => {
  it('an uneven profile asks; remembering stores the default and the export goes crosswise', async () => {
    shell({
      set_calibration_profile_orientation: ({ orientation }) => {
        const p = profile({ defaultOrientation: orientation ?? null });
        useCanvasStore.setState({ calibrationProfiles: [p] });
        return p;
      },
    });
    useProfile(profile());
    const run = useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().request !== null);
    const req = useExportStore.getState().request!;
    expect(req).toMatchObject({ printWidthMm: 700, printHeightMm: 500, initialOrientations: ['lengthwise'], batch: null });
    await useExportStore.getState().commitOrientations(['crosswise'], true);
    await run;
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'plugin:dialog|save',
      'set_calibration_profile_orientation',
      'list_calibration_profiles',
      'export_canvas',
    ]);
    expect(bridge.argsOf('export_canvas')[0]).toMatchObject({ orientation: 'crosswise', markerConfig: { showPrintDirection: false } });

    // The stored default answers the next export without a dialog.
    await useExportStore.getState().exportSingle();
    expect(useExportStore.getState().request).toBeNull();
    expect(bridge.argsOf('export_canvas')[1].orientation).toBe('crosswise');
  });

  it('a cancelled dialog ends the export before anything is sent', async () => {
    shell({});
    useProfile(profile());
    const run = useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().request !== null);
    useExportStore.getState().cancelOrientations();
    await run;
    expect(bridge.argsOf('export_canvas')).toHaveLength(0);
    expect(useExportStore.getState().request).toBeNull();
  });

  it('a failing remember is logged and the export goes on', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell({ set_calibration_profile_orientation: () => Promise.reject("Profile 'roll' not found") });
    useProfile(profile());
    const run = useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().request !== null);
    await useExportStore.getState().commitOrientations(['crosswise'], true);
    await run;
    expect(err).toHaveBeenCalledWith('Failed to persist orientation default', "Profile 'roll' not found");
    expect(bridge.argsOf('export_canvas')[0].orientation).toBe('crosswise');
    err.mockRestore();
  });

  it('an over-wide print without a dialog is confirmed first', async () => {
    let answer = false;
    shell({ 'plugin:dialog|ask': () => answer });
    useProfile(profile({ factorLength: 1, rollWidthMm: 400 }));
    await useExportStore.getState().exportSingle();
    expect(bridge.argsOf('plugin:dialog|ask')).toHaveLength(1);
    expect(bridge.argsOf('plugin:dialog|ask')[0].message).toContain('40.0');
    expect(bridge.argsOf('export_canvas')).toHaveLength(0);
    answer = true;
    await useExportStore.getState().exportSingle();
    expect(bridge.argsOf('export_canvas')).toHaveLength(1);
  });

  it('the roll-width override recomputes the open recommendation and is dropped with the profile', async () => {
    shell({});
    useProfile(profile({ rollWidthMm: 1000 }));
    const run = useExportStore.getState().chooseOrientation();
    await until(() => useExportStore.getState().request !== null);
    expect(useExportStore.getState().request!.recommendation).toMatchObject({ reason: 'smallerFeed' });
    useExportStore.getState().setRollWidthOverride(600);
    expect(useExportStore.getState().request!.recommendation).toMatchObject({ reason: 'onlyOneFits', recommended: 'crosswise' });
    useExportStore.getState().cancelOrientations();
    expect(await run).toBe('cancelled');
    useCanvasStore.setState({ activeCalibrationProfileId: null });
    expect(useExportStore.getState().rollWidthOverride).toBeNull();
  });
});

function stripImage(id: string, config: CanvasConfig | null, withInfo = true): FilmstripImage {
  const c = useCanvasStore.getState();
  return {
    id,
    path: `/photos/${id}.jpg`,
    fileName: `${id}.jpg`,
    thumbnailUrl: null,
    sourcePreviewUrl: null,
    info: withInfo ? info(`/photos/${id}.jpg`) : null,
    settings: {
      crop: null,
      config: config ?? c.config,
      feather: 3,
      markerConfig: c.markerConfig,
      edgeLabelConfig: c.edgeLabelConfig,
      selectedLogoProfile: null,
    },
  };
}

describe('batch export', () => {
  const size = (w: number, h: number): CanvasConfig => ({ ...canvasInitial.config, widthMm: w, heightMm: h });

  it('pairs each image with its own orientation and size by id, even when one leaves during the dialog', async () => {
    shell({ batch_process: () => ({ total: 2, succeeded: 2, failed: 0, errors: [], cancelled: false }) });
    useProfile(profile());
    useFilmstripStore.setState({
      images: [stripImage('a', size(600, 400)), stripImage('b', size(300, 300)), stripImage('c', size(400, 600))],
      activeImageId: null,
    });
    const run = useExportStore.getState().exportBatch();
    await until(() => useExportStore.getState().request !== null);
    const req = useExportStore.getState().request!;
    expect(req.batch).toEqual({ index: 1, total: 3, fileName: 'a.jpg', thumbnailUrl: null });
    expect(req.batchImages).toEqual([
      { widthMm: 700, heightMm: 500 },
      { widthMm: 400, heightMm: 400 },
      { widthMm: 500, heightMm: 700 },
    ]);
    expect(bridge.argsOf('plugin:dialog|open')[0]).toMatchObject({ directory: true, multiple: false, defaultPath: '/photos' });
    useFilmstripStore.setState((s) => ({ images: s.images.filter((img) => img.id !== 'b') }));
    await useExportStore.getState().commitOrientations(['lengthwise', 'lengthwise', 'crosswise'], false);
    await run;
    const [args] = bridge.argsOf('batch_process');
    expect(args.jobs).toEqual([
      { inputPath: '/photos/a.jpg', outputDir: '/out', orientation: 'lengthwise', config: size(600, 400) },
      { inputPath: '/photos/c.jpg', outputDir: '/out', orientation: 'crosswise', config: size(400, 600) },
    ]);
    expect(bridge.argsOf('set_calibration_profile_orientation')).toHaveLength(0);
  });

  it('exports the selection only, and an image without information without its own size', async () => {
    shell({ batch_process: () => ({ total: 2, succeeded: 2, failed: 0, errors: [], cancelled: false }) });
    useFilmstripStore.setState({
      images: [stripImage('a', size(600, 400)), stripImage('b', size(300, 300), false), stripImage('c', size(400, 600))],
      selectedIds: new Set(['c', 'b']),
    });
    await useExportStore.getState().exportBatch();
    const [args] = bridge.argsOf('batch_process');
    expect(args.jobs.map((j) => [j.inputPath, j.orientation, j.config?.widthMm ?? null])).toEqual([
      ['/photos/b.jpg', 'lengthwise', null],
      ['/photos/c.jpg', 'lengthwise', 400],
    ]);
    expect(bridge.argsOf('plugin:dialog|open')[0].defaultPath).toBe('/photos');
  });

  it('progress never goes backwards, failed events change nothing, and it clears at the end', async () => {
    const reply = deferred<{ total: number; succeeded: number; failed: number; errors: never[]; cancelled: boolean }>();
    shell({ batch_process: () => reply.promise });
    useFilmstripStore.setState({ images: [stripImage('a', null), stripImage('b', null), stripImage('c', null)] });
    const off = await useExportStore.getState().listenToProgress();
    const run = useExportStore.getState().exportBatch();
    await until(() => useFilmstripStore.getState().isExportingAll);
    const event = (current: number, status: string) =>
      dispatchNativeEvent('batch-progress', { current, total: 3, currentFile: 'x.jpg', status, errorMessage: null });
    event(2, 'complete');
    event(1, 'complete');
    expect(useExportStore.getState().batchProgress).toEqual({ current: 2, total: 3, file: 'x.jpg' });
    event(3, 'failed');
    expect(useExportStore.getState().batchProgress?.current).toBe(2);
    // A second start while the batch runs opens no second folder picker.
    await useExportStore.getState().exportBatch();
    expect(bridge.argsOf('plugin:dialog|open')).toHaveLength(1);
    reply.resolve({ total: 3, succeeded: 3, failed: 0, errors: [], cancelled: false });
    await run;
    expect(useExportStore.getState().batchProgress).toBeNull();
    off();
  });
});

describe('cancel and progress', () => {
  it('cancels the running export and clears the state once it ended', async () => {
    const reply = deferred<CanvasExportResult>();
    shell({ export_canvas: () => reply.promise });
    const off = await useExportStore.getState().listenToProgress();
    const run = useExportStore.getState().exportSingle();
    await until(() => useExportStore.getState().singleRunning);
    dispatchNativeEvent('export-progress', { step: 2, totalSteps: 5, label: 'Skalieren & Wrap…' });
    expect(useExportStore.getState().exportProgress).toEqual({ step: 2, totalSteps: 5, label: 'Skalieren & Wrap…' });
    await useExportStore.getState().cancelExport();
    expect(bridge.argsOf('cancel_export')).toHaveLength(1);
    expect(useExportStore.getState().cancelling).toBe(true);
    reply.reject('__export_cancelled__');
    await run;
    expect(useExportStore.getState()).toMatchObject({ cancelling: false, exportProgress: null, singleResult: null });
    off();
  });
});

describe('export branches', () => {
  it('runs a registered branch once at a time, with flushed settings and its result kept', async () => {
    shell({});
    const written = { outputPath: '/out/collage_600x400.tiff', widthPx: 1, heightPx: 2, fileSizeBytes: 3, format: 'tiff' };
    const gate = deferred<void>();
    const branch = vi.fn(async (ctx: Parameters<Parameters<typeof registerExportBranch>[1]>[0]) => {
      await gate.promise;
      const path = await ctx.pickSavePath('/photos/collage_600x400.tiff');
      expect(path).toBe('/out/foo.tiff');
      await ctx.run(async () => {
        expect(flushed).toHaveBeenCalled();
        expect(useExportStore.getState()).toMatchObject({ collageRunning: true, collageResult: null });
        return written;
      });
    });
    registerExportBranch('collage', branch);
    const first = useExportStore.getState().exportCollage();
    await useExportStore.getState().exportCollage();
    gate.resolve();
    await first;
    expect(branch).toHaveBeenCalledTimes(1);
    expect(useExportStore.getState()).toMatchObject({ collageRunning: false, collageResult: written });
  });
});

describe('export failures', () => {
  it('a failed single export says why and what to do; the next start clears it; a cancel says nothing', async () => {
    shell({
      export_canvas: () => {
        throw 'Failed to write file: Permission denied';
      },
    });
    await useExportStore.getState().exportSingle();
    const failure = useExportStore.getState().exportError!;
    expect(i18n.t(failure.key, failure.values)).toBe(
      'Export failed: Failed to write file: Permission denied\nCheck that the target folder exists, can be written to and has enough free space, then export again.',
    );
    expect(useExportStore.getState().singleRunning).toBe(false);
    bridge.on('export_canvas', () => {
      throw '__export_cancelled__';
    });
    await useExportStore.getState().exportSingle();
    expect(useExportStore.getState().exportError).toBeNull();
  });

  it('a failed branch command is reported and still rejects to the branch', async () => {
    shell({});
    let seen: unknown = null;
    registerExportBranch('multiPanel', async (ctx) => {
      try {
        await ctx.run(async () => {
          throw 'Failed to open image: gone';
        });
      } catch (e) {
        seen = e;
      }
    });
    useCanvasStore.setState({ multiPanelEnabled: true });
    await useExportStore.getState().exportMultiPanel();
    expect(seen).toBe('Failed to open image: gone');
    expect(useExportStore.getState().exportError).toEqual({ work: 'multiPanel', key: 'export.failed', values: { error: 'Failed to open image: gone' } });
  });

  it('a batch with failed images names them', async () => {
    shell({
      batch_process: () => ({
        total: 2, succeeded: 1, failed: 1, errors: [{ fileName: 'b.jpg', error: 'Failed to write file: No space left on device' }], cancelled: false,
      }),
    });
    const size = { ...canvasInitial.config };
    useFilmstripStore.setState({ images: [stripImage('a', size), stripImage('b', size)], activeImageId: null });
    await useExportStore.getState().exportBatch();
    const failure = useExportStore.getState().exportError!;
    expect(i18n.t(failure.key, failure.values)).toBe('1 of 2 images not exported:\nb.jpg: Failed to write file: No space left on device');
  });
});
