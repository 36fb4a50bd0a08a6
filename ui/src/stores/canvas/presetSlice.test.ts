import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import type { ImageInfo, Preset } from '../../types/records';
import { useCanvasStore } from '../useCanvasStore';
import { useImageStore } from '../useImageStore';
import { useUndoStore } from '../useUndoStore';
import { presetDiffers } from './presetSlice';

const initialCanvas = useCanvasStore.getState();
const initialImage = useImageStore.getState();

const preset = (over: Partial<Preset> = {}): Preset => ({
  id: 'builtin-panorama',
  name: 'Panorama 40×120',
  description: '40×120cm Panorama, 38mm Rahmen',
  widthMm: 400,
  heightMm: 1200,
  frameDepthMm: 38,
  overlapMm: 3,
  backMarginMm: 20,
  wrapMethod: { type: 'mirror' },
  outputDpi: 300,
  feather: 3,
  isBuiltIn: true,
  ...over,
});

const multi = {
  panels: [
    { index: 0, widthMm: 300, heightMm: 300 },
    { index: 1, widthMm: 300, heightMm: 300 },
  ],
  layout: { type: 'horizontal' as const },
  gapMm: 10,
};

const imageInfo = { width: 6000, height: 4000 } as ImageInfo;

let bridge: FakeBridge;
let modes: string[];
beforeEach(() => {
  useCanvasStore.setState(initialCanvas, true);
  useImageStore.setState(initialImage, true);
  useUndoStore.getState().clearHistory();
  modes = [];
  window.__vrlSetAppMode = (m) => {
    modes.push(m);
    window.__vrlAppMode = m;
  };
  window.__vrlAppMode = 'single';
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge = installFakeBridge({
    list_presets: () => [preset()],
    check_quality: () => {
      throw 'not here';
    },
  });
});
afterEach(() => {
  bridge.uninstall();
  vi.restoreAllMocks();
  delete window.__vrlSetAppMode;
});

const canvas = () => useCanvasStore.getState();

describe('applying a preset', () => {
  it('takes the canvas as it stands and a centred crop only when an image is loaded', () => {
    canvas().applyPreset(preset({ feather: 7, wrapMethod: { type: 'solidColor', color: '#123456' } }));
    expect(canvas()).toMatchObject({
      config: { widthMm: 400, heightMm: 1200, frameDepthMm: 38, overlapMm: 3, backMarginMm: 20, outputDpi: 300, wrapMethod: { type: 'solidColor', color: '#123456' } },
      feather: 7,
      activePresetId: 'builtin-panorama',
      crop: null,
      multiPanelEnabled: false,
    });
    useImageStore.setState({ info: imageInfo });
    canvas().applyPreset(preset());
    expect(canvas().crop).toEqual({ x: 2333, y: 0, width: 1333, height: 4000 });
  });

  it.each([
    ['neither panels nor mode', 'single', {}, false],
    ['panels', 'multipanel', { multiPanel: multi }, true],
    ['a collage mode, also with panels', 'collage', { multiPanel: multi, appMode: 'collage' }, true],
    ['an unknown mode', 'single', { appMode: 'triptych' }, false],
  ] as const)('with %s switches to %s', (_what, mode, over, multiOn) => {
    useCanvasStore.setState({ multiPanelEnabled: true });
    canvas().applyPreset(preset(over as Partial<Preset>));
    expect(modes).toEqual([mode]);
    expect(canvas().multiPanelEnabled).toBe(multiOn);
  });

  it('a multi-panel preset replaces the panels and empties their previews', () => {
    const arrangement = { rects: [], groupX: 1, groupY: 2, groupWidth: 3, groupHeight: 4 };
    canvas().applyPreset(preset({ multiPanel: multi, panelArrangement: arrangement }));
    expect(canvas()).toMatchObject({
      multiPanelConfig: multi,
      panelPreviewUrls: [null, null],
      activePanelIndex: null,
      previewPanelIndex: 0,
      panelArrangement: arrangement,
    });
    expect(canvas().selectedPanelIndices.size).toBe(0);
  });

  it('is one undo step', () => {
    canvas().setFrameDepth(30);
    useUndoStore.getState().clearHistory();
    canvas().applyPreset(preset());
    useUndoStore.getState().undo();
    expect(canvas().config).toMatchObject({ widthMm: 600, heightMm: 400, frameDepthMm: 30 });
  });
});

describe('saving and deleting', () => {
  it('saves the single set-up without panels, a blank description as none, and makes it active', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1767225600123);
    bridge.on('save_preset', () => null);
    canvas().setFeather(4);
    const outcome = await canvas().saveCurrentAsPreset('Mine', '');
    expect(outcome).toEqual({ saved: true });
    const [{ preset: sent }] = bridge.argsOf('save_preset');
    expect(sent).toMatchObject({
      id: 'user-1767225600123',
      name: 'Mine',
      description: null,
      widthMm: 600,
      feather: 4,
      isBuiltIn: false,
      multiPanel: null,
      panelArrangement: null,
      appMode: 'single',
    });
    expect(canvas().activePresetId).toBe('user-1767225600123');
    expect(bridge.argsOf('list_presets')).toHaveLength(1);
  });

  it('sends the panels in multi-panel work, without an arrangement when there is none', async () => {
    bridge.on('save_preset', () => null);
    useCanvasStore.setState({ multiPanelEnabled: true, multiPanelConfig: multi, panelArrangement: null });
    await canvas().saveCurrentAsPreset('Set', 'two');
    expect(bridge.argsOf('save_preset')[0].preset).toMatchObject({ multiPanel: multi, panelArrangement: null, description: 'two' });
  });

  it('a failed save says why and leaves the list and the active preset', async () => {
    bridge.on('save_preset', () => {
      throw 'Write failed: No space left on device';
    });
    useCanvasStore.setState({ activePresetId: 'user-1', presets: [preset({ id: 'user-1', isBuiltIn: false })] });
    const outcome = await canvas().saveCurrentAsPreset('X', '');
    expect(outcome).toEqual({ saved: false, error: 'Write failed: No space left on device' });
    expect(canvas().activePresetId).toBe('user-1');
    expect(bridge.argsOf('list_presets')).toHaveLength(0);
  });

  it('deleting the active preset clears it; a failed delete changes nothing', async () => {
    bridge.on('delete_preset', ({ presetId }) => {
      if (presetId === 'user-locked') throw 'Delete failed: Permission denied';
      return null;
    });
    useCanvasStore.setState({ activePresetId: 'user-locked' });
    await canvas().deletePreset('user-locked');
    expect(canvas().activePresetId).toBe('user-locked');
    useCanvasStore.setState({ activePresetId: 'user-2' });
    await canvas().deletePreset('user-2');
    expect(canvas().activePresetId).toBeNull();
    expect(canvas().presets.map((p) => p.id)).toEqual(['builtin-panorama']);
  });
});

describe('the modified test', () => {
  const base = { config: { widthMm: 400, heightMm: 1200, frameDepthMm: 38, overlapMm: 3, backMarginMm: 20, wrapMethod: { type: 'mirror' as const }, outputDpi: 300 }, feather: 3 };
  it.each([
    ['nothing', false, {}],
    ['the width', true, { config: { ...base.config, widthMm: 401 } }],
    ['the resolution', true, { config: { ...base.config, outputDpi: 200 } }],
    ['the feather', true, { feather: 4 }],
    ['the wrap type', true, { config: { ...base.config, wrapMethod: { type: 'stretch' as const } } }],
  ])('a change of %s differs: %s', (_what, differs, over) => {
    expect(presetDiffers(preset(), { ...base, ...over })).toBe(differs);
  });

  it('compares solid colours by their text', () => {
    const solid = (color: string) => ({ ...base, config: { ...base.config, wrapMethod: { type: 'solidColor' as const, color } } });
    const p = preset({ wrapMethod: { type: 'solidColor', color: '#ffffff' } });
    expect(presetDiffers(p, solid('#ffffff'))).toBe(false);
    expect(presetDiffers(p, solid('#000000'))).toBe(true);
  });
});

describe('restoring an image’s settings', () => {
  const logo = (sizePercent: number) => ({
    id: 'logo-1',
    name: 'Marke',
    filePath: '/d/logos/logo-1.png',
    thumbnailDataUrl: '',
    position: 'center' as const,
    sizePercent,
    opacity: 100,
    marginMm: 10,
  });

  it('takes what is given, a null crop included, and leaves absent keys', () => {
    useCanvasStore.setState({ crop: { x: 1, y: 2, width: 3, height: 4 }, feather: 6 });
    canvas().restoreImageSettings({ config: { ...canvas().config, widthMm: 777 }, crop: null, markerConfig: null });
    expect(canvas()).toMatchObject({ crop: null, feather: 6, config: { widthMm: 777 } });
    expect(canvas().markerConfig).toEqual(initialCanvas.markerConfig);
  });

  it.each([
    ['as the library holds it now', [logo(80)], logo(80)],
    ['as none once it was deleted', [], null],
  ])('brings the remembered logo back %s', async (_what, library, expected) => {
    bridge.on('list_logos', () => library);
    canvas().restoreImageSettings({ selectedLogoProfile: logo(30) });
    await vi.waitFor(() => expect(canvas().selectedLogoProfile).toEqual(expected));
  });
});
