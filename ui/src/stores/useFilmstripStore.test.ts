import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, type FakeBridge, type FakeHandlers } from '../testing/fakeBridge';
import type { BatchResult, ImageInfo } from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { resetSettingsPersistence } from './canvas/coreSlice';
import { useCollageStore } from './useCollageStore';
import { resetUnsupportedMessageClock, useFilmstripStore } from './useFilmstripStore';
import { useImageStore } from './useImageStore';
import { useUndoStore } from './useUndoStore';
import { imageInfo } from '../testing/imageInfo';

const canvasInitial = useCanvasStore.getState();
const stripInitial = useFilmstripStore.getState();
const imageInitial = useImageStore.getState();
const collageInitial = useCollageStore.getState();

function info(path: string, width: number, height: number, extra: Partial<ImageInfo> = {}): ImageInfo {
  return imageInfo(path, { width, height, dpiX: 0, dpiY: 0, colorSpace: 'sRGB', ...extra });
}

// Pixel sizes per file; a name containing "broken" fails to load.
const sizes: Record<string, [number, number]> = {
  '/p/land.jpg': [6000, 4000],
  '/p/land2.jpg': [3000, 2000],
  '/p/port.jpg': [4000, 6000],
  '/p/sq.png': [3000, 3000],
};

function handlers(extra: FakeHandlers = {}): FakeHandlers {
  return {
    load_image: ({ path }) => {
      if (path.includes('broken')) throw 'Failed to decode image';
      const [w, h] = sizes[path] ?? [4000, 3000];
      return info(path, w, h);
    },
    generate_thumbnail: ({ path }) => ({ thumbnailDataUrl: `thumb:${path}`, sourcePreviewDataUrl: `src:${path}` }),
    generate_filmstrip_thumbnail: ({ path }) => ({ thumbnailDataUrl: `strip:${path}` }),
    generate_source_preview: ({ path }) => ({ sourcePreviewDataUrl: `src:${path}` }),
    add_recent_file: () => [],
    check_quality: () => {
      throw 'no quality in this test';
    },
    'plugin:dialog|message': () => null,
    ...extra,
  } as FakeHandlers;
}

const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
};
const strip = () => useFilmstripStore.getState();
const canvas = () => useCanvasStore.getState();
const byPath = (path: string) => strip().images.find((i) => i.path === path)!;

let bridge: FakeBridge;
beforeEach(() => {
  useCanvasStore.setState(canvasInitial, true);
  useFilmstripStore.setState(stripInitial, true);
  useImageStore.setState(imageInitial, true);
  useCollageStore.setState(collageInitial, true);
  useUndoStore.getState().clearHistory();
  resetUnsupportedMessageClock();
  resetSettingsPersistence();
  window.__vrlAppMode = 'single';
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  bridge?.uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('adding images', () => {
  it('adds each new path once, activates and loads the first, and fills in info and thumbnails', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/land.jpg', '/p/port.jpg', '/p/land.jpg']);
    await strip().addImages(['/p/port.jpg']);
    expect(strip().images.map((i) => i.path)).toEqual(['/p/land.jpg', '/p/port.jpg']);
    expect(strip().activeImageId).toBe(byPath('/p/land.jpg').id);
    expect(useImageStore.getState()).toMatchObject({ filePath: '/p/land.jpg', isFreshLoad: true });
    await flush();
    expect(byPath('/p/port.jpg')).toMatchObject({
      fileName: 'port.jpg',
      thumbnailUrl: 'strip:/p/port.jpg',
      sourcePreviewUrl: 'src:/p/port.jpg',
      info: { width: 4000, height: 6000 },
    });
    expect(strip().images[0].id).toMatch(/^fs-\d+-\d+$/);
  });

  it('refuses unsupported files with one message per two seconds and changes nothing', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/notes.txt', '/p/archive.ZIP']);
    await strip().addImages(['/p/other.doc']);
    expect(strip().images).toEqual([]);
    const messages = bridge.argsOf('plugin:dialog|message');
    expect(messages).toHaveLength(1);
    expect(messages[0].message).toContain('notes.txt\narchive.ZIP');
    vi.setSystemTime(Date.now() + 2001);
    await strip().addImages(['/p/third.gif', '/p/ok.JPG']);
    expect(bridge.argsOf('plugin:dialog|message')).toHaveLength(2);
    expect(strip().images.map((i) => i.fileName)).toEqual(['ok.JPG']);
  });

  it('loads at most four at a time and drops an image that cannot be read', async () => {
    let running = 0;
    let most = 0;
    const base = handlers();
    bridge = installFakeBridge(
      handlers({
        load_image: async (args) => {
          running++;
          most = Math.max(most, running);
          await new Promise((r) => setTimeout(r, 5));
          running--;
          return (base.load_image as (a: typeof args) => ImageInfo)(args);
        },
      }),
    );
    const paths = ['/p/a.jpg', '/p/b.jpg', '/p/broken.jpg', '/p/c.jpg', '/p/d.jpg', '/p/e.jpg', '/p/f.jpg'];
    useFilmstripStore.setState({ activeImageId: 'elsewhere' });
    await strip().addImages(paths);
    expect(most).toBe(4);
    expect(strip().images.map((i) => i.fileName)).toEqual(['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg']);
    // The dropped image is named, with the reason, in one message.
    const messages = bridge.argsOf('plugin:dialog|message');
    expect(messages).toHaveLength(1);
    expect(messages[0].message).toContain('broken.jpg (Failed to decode image)');
    expect(messages[0].message).not.toContain('a.jpg');
  });

  it('names no unreadable file when every image loads', async () => {
    bridge = installFakeBridge(handlers());
    useFilmstripStore.setState({ activeImageId: 'elsewhere' });
    await strip().addImages(['/p/a.jpg', '/p/b.jpg']);
    expect(bridge.argsOf('plugin:dialog|message')).toEqual([]);
  });

  it('gives an image with an order in its file the order size, label and a centred crop', async () => {
    bridge = installFakeBridge(
      handlers({
        load_image: ({ path }) =>
          info(path, 6000, 4000, { plenwickWidth: 600, plenwickHeight: 400, plenwickOrder: 'A17', plenwickItem: '2' }),
      }),
    );
    useFilmstripStore.setState({ activeImageId: 'elsewhere' });
    await strip().addImages(['/p/order.jpg']);
    const s = byPath('/p/order.jpg').settings;
    expect(s.config).toMatchObject({ widthMm: 600, heightMm: 400 });
    expect(s.edgeLabelConfig).toMatchObject({ enabled: true, customText: 'A17/2' });
    expect(s.edgeLabelConfig.fields.filter((f) => f === 'customText')).toHaveLength(1);
    expect(s.crop).toEqual({ x: 0, y: 0, width: 6000, height: 4000 });
  });
});

describe('switching images', () => {
  it('keeps each image its own size and crop, and picks a size for one never shown', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/land.jpg', '/p/port.jpg', '/p/sq.png']);
    await flush();
    const [a, b, c] = strip().images;
    canvas().setSize(300, 300);
    strip().setActiveImage(b.id);
    // Never shown before: a standard size for a 2:3 portrait.
    expect(canvas().config).toMatchObject({ widthMm: 200, heightMm: 300 });
    canvas().setSize(500, 700);
    strip().setActiveImage(c.id);
    strip().setActiveImage(a.id);
    expect(canvas().config).toMatchObject({ widthMm: 300, heightMm: 300 });
    expect(canvas().crop).toEqual({ x: 1000, y: 0, width: 4000, height: 4000 });
    strip().setActiveImage(b.id);
    expect(canvas().config).toMatchObject({ widthMm: 500, heightMm: 700 });
    // Cached data come back without a disk load.
    expect(useImageStore.getState()).toMatchObject({ filePath: '/p/port.jpg', isFreshLoad: false });
  });

  it('brings a stored crop back inside the image it is restored on', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/land.jpg', '/p/land2.jpg']);
    await flush();
    const [a, b] = strip().images;
    // A crop too large for this image, as another image's apply would leave it.
    useFilmstripStore.setState((s) => ({
      images: s.images.map((i) =>
        i.id === b.id
          ? { ...i, settings: { ...i.settings, crop: { x: 500, y: 300, width: 7000, height: 4667 } } }
          : i,
      ),
    }));
    strip().setActiveImage(b.id);
    expect(canvas().crop).toEqual({ x: 0, y: 0, width: 3000, height: 2000 });
    strip().setActiveImage(a.id);
    useFilmstripStore.setState((s) => ({
      images: s.images.map((i) =>
        i.id === b.id ? { ...i, settings: { ...i.settings, crop: { x: 900, y: 0, width: 3000, height: 2000 } } } : i,
      ),
    }));
    strip().removeImage(a.id);
    expect(strip().activeImageId).toBe(b.id);
    expect(canvas().crop).toEqual({ x: 0, y: 0, width: 3000, height: 2000 });
  });

  it('removing the active image activates the one in its place, or the new last one', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg']);
    await flush();
    const [a, b, c] = strip().images;
    strip().removeImage(a.id);
    expect(strip().activeImageId).toBe(b.id);
    strip().setActiveImage(c.id);
    strip().removeImage(c.id);
    expect(strip().activeImageId).toBe(b.id);
    strip().removeImage(b.id);
    expect(strip().activeImageId).toBeNull();
    expect(useImageStore.getState().filePath).toBeNull();
  });

  it('a removed image leaves the collage frames and background it was in', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/a.jpg', '/p/b.jpg']);
    await flush();
    const [a, b] = strip().images;
    const frame = (id: string, imageId: string | null) => ({
      ...(useCollageStore.getState().items[0] ?? {}),
      id,
      imageId,
      cropRect: imageId ? { x: 1, y: 1, width: 10, height: 10 } : null,
      x: 0,
      y: 0,
      widthMm: 10,
      heightMm: 10,
      rotation: 0,
      zIndex: 0,
      border: null,
      shadow: null,
      opacity: 1,
    });
    useCollageStore.setState({ items: [frame('f1', a.id), frame('f2', b.id)] as never, backgroundImageId: a.id });
    strip().removeImage(a.id);
    const items = useCollageStore.getState().items;
    expect(items.map((i) => [i.imageId, i.cropRect])).toEqual([
      [null, null],
      [b.id, { x: 1, y: 1, width: 10, height: 10 }],
    ]);
    expect(useCollageStore.getState().backgroundImageId).toBeNull();
    strip().clearAll();
    expect(useCollageStore.getState().items.every((i) => i.imageId === null)).toBe(true);
    expect(strip().images).toEqual([]);
  });
});

describe('selection', () => {
  it('selects ranges in either direction, all, and toggles single images', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/d.jpg']);
    const ids = strip().images.map((i) => i.id);
    strip().selectRange(ids[3], ids[1]);
    expect([...strip().selectedIds].sort()).toEqual([ids[1], ids[2], ids[3]].sort());
    strip().toggleSelection(ids[2]);
    expect(strip().selectedIds.has(ids[2])).toBe(false);
    strip().selectRange(ids[0], 'gone');
    expect(strip().selectedIds.size).toBe(2);
    strip().selectAll();
    expect(strip().selectedIds.size).toBe(4);
    strip().clearSelection();
    expect(strip().selectedIds.size).toBe(0);
  });

  it('applying to the selection turns the canvas for an image of the other orientation and rescales the crop', async () => {
    bridge = installFakeBridge(handlers());
    await strip().addImages(['/p/land.jpg', '/p/port.jpg', '/p/land2.jpg']);
    await flush();
        canvas().setSize(600, 400);
    canvas().setCrop({ x: 1500, y: 1000, width: 3000, height: 2000 });
    strip().selectAll();
    strip().applySettingsToSelected();
    const p = byPath('/p/port.jpg').settings;
    expect(p.config).toMatchObject({ widthMm: 400, heightMm: 600 });
    // Half the centred crop's width, around the same relative centre.
    expect(p.crop).toEqual({ x: 1000, y: 1500, width: 2000, height: 3000 });
    expect(byPath('/p/land2.jpg').settings.config).toMatchObject({ widthMm: 600, heightMm: 400 });
    expect(byPath('/p/land2.jpg').settings.crop).toEqual({ x: 750, y: 500, width: 1500, height: 1000 });
    expect(byPath('/p/land.jpg').settings.crop).toEqual({ x: 1500, y: 1000, width: 3000, height: 2000 });
  });
});

describe('exporting all', () => {
  const batchResult: BatchResult = { total: 2, succeeded: 2, failed: 0, errors: [], cancelled: false };

  it('pairs orientations and sizes with their ids, skips removed ones, and sends after the settings save', async () => {
    const order: string[] = [];
    const reply = deferred<BatchResult>();
    bridge = installFakeBridge(
      handlers({
        load_settings: () => ({
          canvasConfig: canvasInitial.config,
          markerConfig: canvasInitial.markerConfig,
          feather: 3,
          recentFiles: [],
          edgeLabelConfig: canvasInitial.edgeLabelConfig,
          selectedLogoId: null,
          activeCalibrationProfileId: null,
          theme: 'dark',
          fontSize: 'medium',
          exportFormat: 'tiff',
          tiffCompression: true,
          units: 'metric',
          modeWrapMethods: {},
          gridEnabled: false,
          gridSizeMm: 10,
          snapToGrid: true,
          snapToEdges: true,
          canvasPaddingMm: 0,
        }),
        list_calibration_profiles: () => [],
        list_logos: () => [],
        save_settings: () => {
          order.push('save');
          return null;
        },
        batch_process: () => {
          order.push('batch');
          return reply.promise;
        },
      }),
    );
    await strip().addImages(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg']);
    await flush();
    await canvas().loadSettingsFromDisk();
    const [a, b, c] = strip().images;
    canvas().setFeather(5);
    const cfg = (w: number) => ({ ...canvas().config, widthMm: w });
    strip().removeImage(b.id);
    const running = strip().exportAll('/out', canvas().config, 'jpeg', ['crosswise', 'lengthwise', null], [a.id, b.id, c.id], [cfg(300), cfg(400), cfg(500)]);
    await flush();
    expect(strip().isExportingAll).toBe(true);
    expect(await strip().exportAll('/out', canvas().config)).toBeNull();
    reply.resolve(batchResult);
    await running;
    expect(order).toEqual(['save', 'batch']);
    const [args] = bridge.argsOf('batch_process');
    expect(args.jobs.map((j) => [j.inputPath, j.orientation, j.config?.widthMm])).toEqual([
      ['/p/a.jpg', 'crosswise', 300],
      ['/p/c.jpg', null, 500],
    ]);
    expect(args.exportConfig).toMatchObject({ format: 'jpeg', jpegQuality: 98, includeMarkers: true });
    expect(args.feather).toBe(5);
    expect(strip()).toMatchObject({ isExportingAll: false, exportProgress: null });
  });

  it('batch progress never goes backwards within one batch', () => {
    strip().setExportProgress(3, 5);
    strip().setExportProgress(2, 5);
    expect(strip().exportProgress).toEqual({ current: 3, total: 5 });
    strip().setExportProgress(1, 2);
    expect(strip().exportProgress).toEqual({ current: 1, total: 2 });
  });
});

describe('the image store', () => {
  it('applies only the newest load: a slow first reply does not land after the second image', async () => {
    const slow = deferred<ImageInfo>();
    bridge = installFakeBridge(
      handlers({
        load_image: ({ path }) => (path === '/p/slow.heic' ? slow.promise : info(path, 100, 100)),
      }),
    );
    const first = useImageStore.getState().loadImage('/p/slow.heic');
    await useImageStore.getState().loadImage('/p/fast.jpg');
    slow.resolve(info('/p/slow.heic', 5, 5));
    await first;
    expect(useImageStore.getState()).toMatchObject({ filePath: '/p/fast.jpg', info: { width: 100 }, isLoading: false });
    expect(useImageStore.getState().thumbnailUrl).toBe('thumb:/p/fast.jpg');
  });

  it('a failed load clears the image and keeps the error text', async () => {
    bridge = installFakeBridge(handlers());
    await useImageStore.getState().loadImage('/p/fine.jpg');
    await useImageStore.getState().loadImage('/p/broken.jpg');
    expect(useImageStore.getState()).toMatchObject({ filePath: null, info: null, error: 'Failed to decode image' });
  });

  it('a source preview for an image the user has left is kept in the strip only', async () => {
    const preview = deferred<{ sourcePreviewDataUrl: string }>();
    bridge = installFakeBridge(handlers({ generate_source_preview: () => preview.promise }));
    await strip().addImages(['/p/a.jpg', '/p/b.jpg']);
    await flush();
    const [a, b] = strip().images;
    // b has info and thumbnail but no source preview yet.
    useFilmstripStore.setState((s) => ({
      images: s.images.map((i) => (i.id === b.id ? { ...i, sourcePreviewUrl: null } : i)),
    }));
    strip().setActiveImage(b.id);
    expect(useImageStore.getState().isThumbnailLoading).toBe(true);
    strip().setActiveImage(a.id);
    preview.resolve({ sourcePreviewDataUrl: 'late' });
    await flush();
    expect(useImageStore.getState()).toMatchObject({ filePath: '/p/a.jpg', sourcePreviewUrl: 'src:/p/a.jpg' });
    expect(byPath('/p/b.jpg').sourcePreviewUrl).toBe('late');
  });
});
