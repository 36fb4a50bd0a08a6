import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, deferred, type FakeBridge } from '../../testing/fakeBridge';
import type { AppSettings, LogoProfile } from '../../types/records';
import { useCanvasStore } from '../useCanvasStore';
import { useCollageStore } from '../useCollageStore';
import { useImageStore } from '../useImageStore';
import { useUndoStore } from '../useUndoStore';
import { DEFAULT_MARKER_CONFIG, resetSettingsPersistence } from './coreSlice';

const initialCanvas = useCanvasStore.getState();
const initialCollage = useCollageStore.getState();
const initialImage = useImageStore.getState();

const logo = (id: string, name = id): LogoProfile => ({
  id,
  name,
  filePath: `/logos/${id}.png`,
  thumbnailDataUrl: 'data:,',
  position: 'bottomRight',
  sizePercent: 50,
  opacity: 80,
  marginMm: 5,
});

function stored(over: Partial<AppSettings> = {}): AppSettings {
  return {
    canvasConfig: { widthMm: 500, heightMm: 400, frameDepthMm: 38, overlapMm: 3, backMarginMm: 20, wrapMethod: { type: 'stretch' }, outputDpi: 300 },
    markerConfig: { ...DEFAULT_MARKER_CONFIG, lineWidth: 0.5 },
    feather: 5,
    recentFiles: ['/p/a.jpg'],
    edgeLabelConfig: initialCanvas.edgeLabelConfig,
    selectedLogoId: null,
    activeCalibrationProfileId: 'cal-1',
    theme: 'light',
    fontSize: 'large',
    exportFormat: 'pdf',
    tiffCompression: false,
    units: 'imperial',
    modeWrapMethods: { single: { type: 'mirror' } },
    gridEnabled: true,
    gridSizeMm: 8,
    snapToGrid: false,
    snapToEdges: false,
    canvasPaddingMm: 4,
    ...over,
  };
}

let bridge: FakeBridge;
const saves = () => bridge.argsOf('save_settings').map((a) => a.settings);

beforeEach(() => {
  vi.useFakeTimers();
  resetSettingsPersistence();
  useCanvasStore.setState(initialCanvas, true);
  useCollageStore.setState(initialCollage, true);
  useImageStore.setState(initialImage, true);
  useUndoStore.getState().clearHistory();
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.style.fontSize = '';
  bridge = installFakeBridge({
    load_settings: () => stored(),
    save_settings: () => null,
    list_calibration_profiles: () => [],
    list_logos: () => [],
    check_quality: () => {
      throw 'no image';
    },
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  bridge.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('initial state', () => {
  it('starts from the stored document defaults: what the marker panel shows is what prints', () => {
    const s = useCanvasStore.getState();
    expect(s.config).toEqual({ widthMm: 600, heightMm: 400, frameDepthMm: 25, overlapMm: 3, backMarginMm: 25, wrapMethod: { type: 'mirror' }, outputDpi: 300 });
    expect(s.markerConfig).toMatchObject({ lineWidth: 0.2, showHangingPoints: true, showImageBorder: false, showPrintDirection: false });
    expect([s.crop, s.feather, s.theme, s.fontSize, s.exportFormat, s.units, s.tiffCompression]).toEqual([null, 3, 'dark', 'medium', 'tiff', 'metric', true]);
  });

  it('offers JPEG quality 98 before the user moves the slider, as the batch sends', () => {
    expect(useCanvasStore.getState().jpegQuality).toBe(98);
  });
});

describe('loadSettingsFromDisk', () => {
  it('fills both stores, applies theme and font size, and starts no save', async () => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    const s = useCanvasStore.getState();
    expect(s.config.frameDepthMm).toBe(38);
    expect(s.markerConfig.lineWidth).toBe(0.5);
    expect([s.feather, s.theme, s.fontSize, s.exportFormat, s.units, s.tiffCompression]).toEqual([5, 'light', 'large', 'pdf', 'imperial', false]);
    expect(s.activeCalibrationProfileId).toBe('cal-1');
    expect(s.recentFiles).toEqual(['/p/a.jpg']);
    expect(useCollageStore.getState()).toMatchObject({ gridEnabled: true, gridSizeMm: 8, snapToGrid: false, snapToEdges: false, canvasPaddingMm: 4 });
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(document.documentElement.style.fontSize).toBe('15px');
    expect(bridge.argsOf('list_calibration_profiles')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves()).toHaveLength(0);
    expect(useUndoStore.getState().canUndo).toBe(false);
  });

  it('normalises unknown strings, raises a low resolution and turns a null wrap table into an object', async () => {
    bridge.on('load_settings', () =>
      stored({ theme: 'blue', fontSize: 'huge', exportFormat: 'png', units: 'inch', modeWrapMethods: null, canvasConfig: { ...stored().canvasConfig, outputDpi: 150 } }),
    );
    await useCanvasStore.getState().loadSettingsFromDisk();
    const s = useCanvasStore.getState();
    expect([s.theme, s.fontSize, s.exportFormat, s.units]).toEqual(['dark', 'medium', 'tiff', 'metric']);
    expect(s.config.outputDpi).toBe(300);
    expect(s.modeWrapMethods).toEqual({});
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
  });

  it('keeps a higher resolution', async () => {
    bridge.on('load_settings', () => stored({ canvasConfig: { ...stored().canvasConfig, outputDpi: 600 } }));
    await useCanvasStore.getState().loadSettingsFromDisk();
    expect(useCanvasStore.getState().config.outputDpi).toBe(600);
  });
});

describe('saving', () => {
  it('sends one save a second after the last of a burst, with the state of that moment, in key order', async () => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    const s = useCanvasStore.getState();
    for (let i = 0; i < 10; i++) {
      if (i > 0) await vi.advanceTimersByTimeAsync(50);
      s.setFeather(i);
    }
    await vi.advanceTimersByTimeAsync(999);
    expect(saves()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toHaveLength(1);
    const sent = saves()[0];
    expect(sent.feather).toBe(9);
    expect(Object.keys(sent)).toEqual([
      'canvasConfig', 'markerConfig', 'feather', 'recentFiles', 'edgeLabelConfig', 'selectedLogoId',
      'activeCalibrationProfileId', 'theme', 'fontSize', 'exportFormat', 'tiffCompression', 'units',
      'modeWrapMethods', 'gridEnabled', 'gridSizeMm', 'snapToGrid', 'snapToEdges', 'canvasPaddingMm',
    ]);
    expect(sent).toMatchObject({ gridEnabled: true, canvasPaddingMm: 4, theme: 'light' });
  });

  it('never writes after a failed load: the unreadable file stays as it is', async () => {
    bridge.on('load_settings', () => {
      throw 'Read failed: Permission denied';
    });
    await useCanvasStore.getState().loadSettingsFromDisk();
    useCanvasStore.getState().setOverlap(5);
    useCanvasStore.getState().setTheme('light');
    await vi.advanceTimersByTimeAsync(3000);
    await useCanvasStore.getState().flushSettings();
    expect(saves()).toHaveLength(0);
    // The edits themselves still take effect in the page.
    expect(useCanvasStore.getState().config.overlapMm).toBe(5);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });

  it('holds a save that falls due while the load is still under way until it succeeded', async () => {
    const load = deferred<AppSettings>();
    bridge.on('load_settings', () => load.promise);
    const loading = useCanvasStore.getState().loadSettingsFromDisk();
    useCanvasStore.getState().setUnits('imperial');
    await vi.advanceTimersByTimeAsync(1500);
    expect(saves()).toHaveLength(0);
    load.resolve(stored({ units: 'metric' }));
    await loading;
    await vi.advanceTimersByTimeAsync(0);
    // The load replaced the field; what is sent is the state after it, never the initial state first.
    expect(saves()).toHaveLength(1);
    expect(saves()[0].feather).toBe(5);
  });

  it('flushSettings sends the pending save at once and resolves when it is answered', async () => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    const answer = deferred<null>();
    bridge.on('save_settings', () => answer.promise);
    useCanvasStore.getState().setActiveCalibrationProfileId('cal-2');
    let flushed = false;
    const flushing = useCanvasStore.getState().flushSettings().then(() => (flushed = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(saves().map((x) => x.activeCalibrationProfileId)).toEqual(['cal-2']);
    expect(flushed).toBe(false);
    answer.resolve(null);
    await flushing;
    expect(flushed).toBe(true);
    // The timer was taken over: no second save later.
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves()).toHaveLength(1);
    // Nothing pending: resolves at once.
    await expect(useCanvasStore.getState().flushSettings()).resolves.toBeUndefined();
  });

  it('a failed save is logged and not retried', async () => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    bridge.on('save_settings', () => {
      throw 'Write failed: disk full';
    });
    useCanvasStore.getState().setFontSize('small');
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves()).toHaveLength(1);
    expect(console.error).toHaveBeenCalledWith('Failed to save settings:', 'Write failed: disk full');
  });

  it.each([
    ['setBacksideConfig', () => useCanvasStore.getState().setBacksideConfig({ enabled: true, mirrored: false, infoText: [], logoProfileId: null })],
    ['setWrapMethod', () => useCanvasStore.getState().setWrapMethod({ type: 'imageWrap' })],
    ['setCrop', () => useCanvasStore.getState().setCrop({ x: 0, y: 0, width: 10, height: 10 })],
    ['swapOrientation', () => useCanvasStore.getState().swapOrientation()],
  ])('%s stores nothing by itself', async (_name, act) => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    act();
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves()).toHaveLength(0);
  });
});

describe('selected logo from the file', () => {
  it('is resolved to the library profile', async () => {
    bridge.on('load_settings', () => stored({ selectedLogoId: 'logo-2' }));
    bridge.on('list_logos', () => [logo('logo-1'), logo('logo-2', 'Studio')]);
    await useCanvasStore.getState().loadSettingsFromDisk();
    await vi.advanceTimersByTimeAsync(0);
    expect(useCanvasStore.getState().selectedLogoProfile?.name).toBe('Studio');
  });

  it('keeps its id in saves while the library cannot be asked', async () => {
    bridge.on('load_settings', () => stored({ selectedLogoId: 'logo-2' }));
    bridge.on('list_logos', () => {
      throw 'Read failed';
    });
    await useCanvasStore.getState().loadSettingsFromDisk();
    useCanvasStore.getState().setFeather(4);
    await vi.advanceTimersByTimeAsync(1000);
    expect(useCanvasStore.getState().selectedLogoProfile).toBeNull();
    expect(saves()[0].selectedLogoId).toBe('logo-2');
  });

  it('is saved as null once the library says it is gone', async () => {
    bridge.on('load_settings', () => stored({ selectedLogoId: 'logo-9' }));
    bridge.on('list_logos', () => [logo('logo-1')]);
    await useCanvasStore.getState().loadSettingsFromDisk();
    useCanvasStore.getState().setFeather(4);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()[0].selectedLogoId).toBeNull();
  });

  it('gives way to a choice the user made before the library answered', async () => {
    const answer = deferred<LogoProfile[]>();
    bridge.on('load_settings', () => stored({ selectedLogoId: 'logo-2' }));
    bridge.on('list_logos', () => answer.promise);
    await useCanvasStore.getState().loadSettingsFromDisk();
    useCanvasStore.getState().setSelectedLogoProfile(logo('logo-1'));
    answer.resolve([logo('logo-2')]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(useCanvasStore.getState().selectedLogoProfile?.id).toBe('logo-1');
    expect(saves()[0].selectedLogoId).toBe('logo-1');
  });
});

describe('editing actions', () => {
  const image = (width: number, height: number) =>
    useImageStore.setState({ info: { width, height } as never });

  it('setSize and swapOrientation recompute the centred crop of the loaded image', () => {
    image(6000, 4000);
    useCanvasStore.getState().setSize(400, 400);
    expect(useCanvasStore.getState().crop).toEqual({ x: 1000, y: 0, width: 4000, height: 4000 });
    useCanvasStore.getState().setSize(600, 400);
    useCanvasStore.getState().swapOrientation();
    const s = useCanvasStore.getState();
    expect([s.config.widthMm, s.config.heightMm]).toEqual([400, 600]);
    expect(s.crop).toEqual({ x: 1667, y: 0, width: 2667, height: 4000 });
  });

  it('setSize without an image leaves no crop', () => {
    useCanvasStore.getState().setSize(300, 200);
    expect(useCanvasStore.getState().crop).toBeNull();
  });

  it('autoSelectSize picks by the units setting and records no undo step', () => {
    useCanvasStore.getState().autoSelectSize(6000, 4000, 300, 300);
    expect(useCanvasStore.getState().config).toMatchObject({ widthMm: 450, heightMm: 300 });
    expect(useCanvasStore.getState().crop).toEqual({ x: 0, y: 0, width: 6000, height: 4000 });
    useCanvasStore.setState({ units: 'imperial' });
    useCanvasStore.getState().autoSelectSize(2400, 3000, 300, 300);
    expect(useCanvasStore.getState().config).toMatchObject({ widthMm: 203, heightMm: 254 });
    expect(useUndoStore.getState().canUndo).toBe(false);
  });

  it('shows the wrap highlight exactly for the image wrap', () => {
    useCanvasStore.getState().setWrapMethod({ type: 'imageWrap' });
    expect(useCanvasStore.getState().highlightVisible).toBe(true);
    useCanvasStore.getState().setWrapMethod({ type: 'solidColor', color: '#ffffff' });
    expect(useCanvasStore.getState().highlightVisible).toBe(false);
  });

  it('records the undo step before the change', () => {
    useCanvasStore.getState().setFrameDepth(40);
    const step = useUndoStore.getState().undoStack[0];
    expect(step.label).toBe('setFrameDepth');
    expect(step.canvas.config.frameDepthMm).toBe(25);
  });
});

describe('calibration profiles', () => {
  const profile = (id: string) => ({ id, name: id, factorLength: 1.02, factorWidth: 1, testWidthMm: 0, testLengthMm: 0, defaultOrientation: null, notes: '', createdAt: '' });

  it('deleting the active profile clears it and saves; the list is reloaded', async () => {
    await useCanvasStore.getState().loadSettingsFromDisk();
    bridge.on('delete_calibration_profile', () => null);
    bridge.on('list_calibration_profiles', () => [profile('cal-2')]);
    await useCanvasStore.getState().deleteCalibrationProfile('cal-1');
    expect(useCanvasStore.getState().activeCalibrationProfileId).toBeNull();
    expect(useCanvasStore.getState().calibrationProfiles.map((p) => p.id)).toEqual(['cal-2']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()[0].activeCalibrationProfileId).toBeNull();
  });

  it('a failed list keeps the old one and answers an empty list', async () => {
    useCanvasStore.setState({ calibrationProfiles: [profile('a')] });
    bridge.on('list_calibration_profiles', () => {
      throw 'boom';
    });
    await expect(useCanvasStore.getState().loadCalibrationProfiles()).resolves.toEqual([]);
    expect(useCanvasStore.getState().calibrationProfiles).toHaveLength(1);
  });

  it('an older list that answers late does not replace a newer one', async () => {
    const first = deferred<ReturnType<typeof profile>[]>();
    bridge.on('list_calibration_profiles', () => first.promise);
    const older = useCanvasStore.getState().loadCalibrationProfiles();
    bridge.on('list_calibration_profiles', () => [profile('new')]);
    await useCanvasStore.getState().loadCalibrationProfiles();
    first.resolve([profile('old')]);
    await older;
    expect(useCanvasStore.getState().calibrationProfiles.map((p) => p.id)).toEqual(['new']);
  });

  it('getActiveCalibrationProfile finds the listed profile or none', () => {
    useCanvasStore.setState({ calibrationProfiles: [profile('a')], activeCalibrationProfileId: 'a' });
    expect(useCanvasStore.getState().getActiveCalibrationProfile()?.id).toBe('a');
    useCanvasStore.setState({ activeCalibrationProfileId: 'gone' });
    expect(useCanvasStore.getState().getActiveCalibrationProfile()).toBeNull();
  });
});

describe('recent files', () => {
  it('takes the list of each reply and keeps it on a failure', async () => {
    bridge.on('add_recent_file', ({ filePath }) => [filePath, '/old.jpg']);
    await useCanvasStore.getState().addRecentFile('/new.jpg');
    expect(useCanvasStore.getState().recentFiles).toEqual(['/new.jpg', '/old.jpg']);
    bridge.on('get_recent_files', () => {
      throw 'Read failed';
    });
    await useCanvasStore.getState().loadRecentFiles();
    expect(useCanvasStore.getState().recentFiles).toEqual(['/new.jpg', '/old.jpg']);
  });
});
