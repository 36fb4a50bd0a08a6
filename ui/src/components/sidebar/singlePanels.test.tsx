import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { EdgeLabelConfig, LogoProfile, Preset } from '../../types/records';
import { BacksideLogoPanel, logoNameOf } from './BacksideLogoPanel';
import { EdgeLabelsPanel, toggleLabelField } from './EdgeLabelsPanel';
import { ImageInfoPanel } from './ImageInfoPanel';
import { makeFrame } from '../../logic/collageGeometry';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { CanvasSizePanel } from './CanvasSizePanel';
import { PresetsPanel } from './PresetsPanel';
import { QualityPanel } from './QualityPanel';
import { WrapPanel } from './WrapPanel';
import { imageInfo } from '../../testing/imageInfo';

const initialCanvas = useCanvasStore.getState();
const initialStrip = useFilmstripStore.getState();
const initialCollage = useCollageStore.getState();
const flush = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

let bridge: FakeBridge;
beforeAll(async () => {
  await i18n.changeLanguage('de');
});
beforeEach(() => {
  useCanvasStore.setState(initialCanvas, true);
  useFilmstripStore.setState(initialStrip, true);
  useCollageStore.setState(initialCollage, true);
  window.__vrlAppMode = 'single';
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  vi.restoreAllMocks();
});

describe('edge label items', () => {
  const off: EdgeLabelConfig = { ...initialCanvas.edgeLabelConfig, enabled: false, fields: ['fileName', 'format', 'date'] };
  it('ticking while the label is off starts it with that item; the last untick turns it off', () => {
    const on = toggleLabelField(off, 'customText', true);
    expect(on).toMatchObject({ enabled: true, fields: ['customText'] });
    const two = toggleLabelField(on, 'date', true);
    expect(two.fields).toEqual(['customText', 'date']);
    expect(toggleLabelField(toggleLabelField(two, 'customText', false), 'date', false)).toMatchObject({ enabled: false, fields: [] });
  });

  it('shows nothing ticked while the label is off, whatever the stored fields', () => {
    useCanvasStore.setState({ edgeLabelConfig: off });
    render(<EdgeLabelsPanel />);
    const boxes = screen.getAllByRole('checkbox') as HTMLInputElement[];
    expect(boxes.some((b) => b.checked)).toBe(false);
    fireEvent.click(screen.getByTestId('edge-label-date'));
    expect(useCanvasStore.getState().edgeLabelConfig).toMatchObject({ enabled: true, fields: ['date'] });
    expect(screen.getByTestId('edge-label-position')).toBeTruthy();
  });
});

describe('wrap panel', () => {
  it('takes colours from the swatches and a typed hex value, and keeps the last colour for a return', () => {
    render(<WrapPanel />);
    fireEvent.click(screen.getByTestId('wrap-solidColor'));
    expect(useCanvasStore.getState().config.wrapMethod).toEqual({ type: 'solidColor', color: '#ffffff' });
    fireEvent.click(screen.getByTestId('wrap-swatch-1a1a1a'));
    fireEvent.change(screen.getByTestId('wrap-hex'), { target: { value: '#12AB3' } });
    expect(useCanvasStore.getState().config.wrapMethod).toEqual({ type: 'solidColor', color: '#1a1a1a' });
    fireEvent.change(screen.getByTestId('wrap-hex'), { target: { value: '12AB34' } });
    expect(useCanvasStore.getState().config.wrapMethod).toEqual({ type: 'solidColor', color: '#12ab34' });
    fireEvent.click(screen.getByTestId('wrap-mirror'));
    expect(screen.getByTestId('wrap-feather-value').textContent).toBe('3 px');
    fireEvent.click(screen.getByTestId('wrap-solidColor'));
    expect(useCanvasStore.getState().config.wrapMethod).toEqual({ type: 'solidColor', color: '#12ab34' });
  });
});

describe('presets panel', () => {
  const user: Preset = {
    id: 'user-1',
    name: 'Kunde A',
    description: null,
    widthMm: 600,
    heightMm: 400,
    frameDepthMm: 25,
    overlapMm: 3,
    backMarginMm: 25,
    wrapMethod: { type: 'mirror' },
    outputDpi: 300,
    feather: 3,
    isBuiltIn: false,
  };

  it('a failed save keeps the form with what was typed and shows why', async () => {
    bridge = installFakeBridge({
      list_presets: () => [],
      save_preset: () => {
        throw 'Write failed: Read-only file system';
      },
    });
    render(<PresetsPanel />);
    await flush();
    fireEvent.click(screen.getByTestId('preset-save-toggle'));
    fireEvent.change(screen.getByTestId('preset-name'), { target: { value: '  Galerie  ' } });
    fireEvent.change(screen.getByTestId('preset-description-input'), { target: { value: 'für B' } });
    fireEvent.click(screen.getByTestId('preset-submit'));
    await flush();
    expect(bridge.argsOf('save_preset')[0].preset).toMatchObject({ name: 'Galerie', description: 'für B' });
    expect((screen.getByTestId('preset-name') as HTMLInputElement).value).toBe('  Galerie  ');
    expect(screen.getByTestId('preset-error').textContent).toContain('Read-only file system');
  });

  it('update lights up only for a canvas change and replaces the preset by a new one', async () => {
    let list: Preset[] = [user];
    bridge = installFakeBridge({
      list_presets: () => list,
      save_preset: ({ preset }) => {
        list = [...list, preset as Preset];
        return null;
      },
      delete_preset: ({ presetId }) => {
        list = list.filter((p) => p.id !== presetId);
        return null;
      },
    });
    useCanvasStore.setState({ activePresetId: 'user-1' });
    render(<PresetsPanel />);
    await flush();
    const update = () => screen.getByTestId('preset-update') as HTMLButtonElement;
    act(() => useCanvasStore.getState().setMarkerConfig({ ...initialCanvas.markerConfig, showCutLines: false }));
    expect(update().disabled).toBe(true);
    expect(update().title).toBe('Keine Änderungen');
    act(() => useCanvasStore.getState().setSize(700, 500));
    expect(update().disabled).toBe(false);
    fireEvent.click(update());
    expect(screen.getByTestId('confirm-dialog').textContent).toContain('"Kunde A" – Mit den aktuellen Einstellungen überschreiben?');
    fireEvent.keyDown(document, { key: 'Enter' });
    await flush();
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ name: 'Kunde A', widthMm: 700, heightMm: 500 });
    expect(useCanvasStore.getState().activePresetId).toBe(list[0].id);
  });
});

describe('logo panel', () => {
  const logo = (id: string, name = id): LogoProfile => ({
    id,
    name,
    filePath: `/data/logos/${id}.png`,
    thumbnailDataUrl: 'data:image/jpeg;base64,AA',
    position: 'center',
    sizePercent: 30,
    opacity: 100,
    marginMm: 10,
  });

  it.each([
    ['/home/u/Firmenlogo.final.png', 'Firmenlogo.final'],
    ['/home/u/brand', 'brand'],
    ['/home/u/.png', 'Logo'],
    ['/tmp/a\\b.png', 'a\\b'],
  ])('names an upload of %s %s', (path, name) => {
    expect(logoNameOf(path)).toBe(name);
  });

  it('forgets a selection the library no longer holds, and uploads through the file chooser', async () => {
    let list = [logo('logo-1', 'Alt')];
    bridge = installFakeBridge({
      list_logos: () => list,
      'plugin:dialog|open': () => '/home/u/Marke.PNG',
      upload_logo: ({ name }) => {
        const p = logo('logo-2', name);
        list = [...list, p];
        return p;
      },
    });
    useCanvasStore.setState({ selectedLogoProfile: logo('logo-gone') });
    render(<BacksideLogoPanel />);
    await flush();
    expect(useCanvasStore.getState().selectedLogoProfile).toBeNull();
    expect(screen.getByText('Alt')).toBeTruthy();
    fireEvent.click(screen.getByTestId('logo-add'));
    await flush();
    expect(bridge.argsOf('upload_logo')).toEqual([{ sourcePath: '/home/u/Marke.PNG', name: 'Marke' }]);
    expect(useCanvasStore.getState().selectedLogoProfile?.id).toBe('logo-2');
    expect(screen.getAllByTestId('logo-row')).toHaveLength(2);
  });

  it('sends the whole profile on every slider change and clears a deleted selection first', async () => {
    let list = [logo('logo-1')];
    bridge = installFakeBridge({
      list_logos: () => list,
      update_logo: ({ profile }) => {
        list = list.map((l) => (l.id === profile.id ? profile : l));
        return null;
      },
      delete_logo: ({ logoId }) => {
        list = list.filter((l) => l.id !== logoId);
        return null;
      },
    });
    useCanvasStore.setState({ selectedLogoProfile: logo('logo-1') });
    render(<BacksideLogoPanel />);
    await flush();
    fireEvent.change(screen.getByTestId('logo-size'), { target: { value: '45' } });
    await flush();
    fireEvent.change(screen.getByTestId('logo-size'), { target: { value: '60' } });
    await flush();
    expect(bridge.argsOf('update_logo').map((a) => a.profile)).toEqual([
      { ...logo('logo-1'), sizePercent: 45 },
      { ...logo('logo-1'), sizePercent: 60 },
    ]);
    fireEvent.click(screen.getByTestId('logo-delete'));
    await flush();
    expect(useCanvasStore.getState().selectedLogoProfile).toBeNull();
    expect(screen.getByText(/Kein Logo ausgewählt/)).toBeTruthy();
  });
});

describe('size panel', () => {
  it('keeps the orientation when a standard size is chosen; a square canvas cannot be turned', () => {
    useCanvasStore.setState({ config: { ...initialCanvas.config, widthMm: 400, heightMm: 600 } });
    render(<CanvasSizePanel />);
    fireEvent.change(screen.getByTestId('size-select'), { target: { value: '700x500' } });
    expect(useCanvasStore.getState().config).toMatchObject({ widthMm: 500, heightMm: 700 });
    expect(screen.getByTestId('size-dimensions').textContent).toContain('600 × 800 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Querformat' }));
    expect(useCanvasStore.getState().config).toMatchObject({ widthMm: 700, heightMm: 500 });
    fireEvent.change(screen.getByTestId('size-select'), { target: { value: '300x300' } });
    fireEvent.click(screen.getByRole('button', { name: 'Hochformat' }));
    expect(useCanvasStore.getState().config).toMatchObject({ widthMm: 300, heightMm: 300 });
    expect(screen.getByTestId('size-orientation').parentElement!.getAttribute('aria-disabled')).toBe('true');
  });
});

describe('quality panel in the collage', () => {
  it('rates every frame with an image by the pixels it can use and shows the range', () => {
    window.__vrlAppMode = 'collage';
    const info = (width: number, height: number) => ({ width, height }) as never;
    useFilmstripStore.setState({
      images: [
        { id: 'i1', path: '/p/1.jpg', fileName: '1.jpg', thumbnailUrl: null, sourcePreviewUrl: null, info: info(6000, 4000), settings: null as never },
        { id: 'i2', path: '/p/2.jpg', fileName: '2.jpg', thumbnailUrl: null, sourcePreviewUrl: null, info: info(1200, 1200), settings: null as never },
      ],
    });
    let n = 0;
    const id = () => `f${++n}`;
    useCollageStore.setState({
      items: [
        // 254 mm wide: the 6000 px image fitted to 1:1 gives 4000 px, 400 dpi.
        makeFrame({ imageId: 'i1', widthMm: 254, heightMm: 254, zIndex: 0 }, id),
        // Its crop of 600 px over 254 mm: 60 dpi.
        makeFrame({ imageId: 'i2', widthMm: 254, heightMm: 254, zIndex: 1, cropRect: { x: 0, y: 0, width: 600, height: 600 } }, id),
        makeFrame({ imageId: null, zIndex: 2 }, id),
      ],
    });
    render(<QualityPanel />);
    const text = screen.getByTestId('quality-panel').textContent!;
    expect(text).toContain('60–400 DPI');
    expect(text).toContain('2 Bilder');
    expect(text).toContain('Sehr schlecht');
    expect(text).toMatch(/Rahmen 1400 DPI/);
    expect(text).toMatch(/Rahmen 260 DPI/);
    expect(text).toContain('7087 × 4724 px');
  });
});

describe('quality panel rating', () => {
  const report = (actualExportDpi: number) => ({
    effectiveDpi: actualExportDpi, actualExportDpi, rating: 'green' as const, targetWidthPx: 7087, targetHeightPx: 4724,
    scaleFactor: 1, maxWidthAt150dpiMm: 1000, maxHeightAt150dpiMm: 700, warnings: [],
  });
  afterEach(async () => {
    await i18n.changeLanguage('de');
  });

  it.each([
    ['de', 300, 'Optimale Qualität'],
    ['de', 80, 'Kritisch'],
    ['en', 300, 'Optimal quality'],
    ['en', 120, 'Sufficient'],
    ['en', 50, 'Very poor'],
  ])('in %s, %i dpi reads %s', async (lang, dpi, label) => {
    await i18n.changeLanguage(lang);
    useCanvasStore.setState({ qualityReport: report(dpi) });
    render(<QualityPanel />);
    const rating = screen.getByTestId('quality-rating');
    expect(rating.textContent).toContain(label);
    if (lang === 'en') expect(rating.textContent).not.toMatch(/Qualität|Ausreichend|Kritisch|schlecht/);
  });
});

describe('image information', () => {
  it.each([
    [300.4, 299.6, '300 × 300'],
    [0, 0, 'n/a'],
  ])('shows dpi %s × %s as %s, with pixels, depth and file size', (dpiX, dpiY, shown) => {
    const info = imageInfo('/p/a.jpg', {
      width: 3840, height: 2400, dpiX, dpiY, colorSpace: 'sRGB', bitDepth: 16, fileSizeBytes: 12897485, format: 'TIFF',
    });
    render(<ImageInfoPanel info={info} />);
    const text = screen.getByTestId('image-info-panel').textContent!;
    expect(text).toContain(`DPI${shown}`);
    expect(text).toContain('3840 × 2400 px');
    expect(text).toContain('16-bit');
    expect(text).toContain('12.3 MB');
  });

  it('names an unknown resolution and an assumed colour space in the page language', async () => {
    const info = imageInfo('/p/a.jpg', { width: 3840, height: 2400, dpiX: 0, dpiY: 0, colorSpace: 'sRGB (assumed)' });
    render(<ImageInfoPanel info={info} />);
    expect(screen.getByTestId('image-info-panel').textContent).toContain('Farbraum' + 'sRGB (angenommen)');
    cleanup();
    await i18n.changeLanguage('en');
    try {
      render(<ImageInfoPanel info={info} />);
      const text = screen.getByTestId('image-info-panel').textContent!;
      expect(text).toContain('DPIn/a');
      expect(text).toContain('Color spacesRGB (assumed)');
    } finally {
      await i18n.changeLanguage('de');
    }
  });
});
