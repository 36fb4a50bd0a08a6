import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import type { ExportResult } from '../types/records';
import { proposedCollagePath } from './collageExport';
import { useCanvasStore } from './useCanvasStore';
import { useCollageStore } from './useCollageStore';
import { useExportStore } from './useExportStore';
import { useFilmstripStore } from './useFilmstripStore';

const initial = useCollageStore.getState();
const result: ExportResult = { outputPath: '/out/c.tiff', widthPx: 10, heightPx: 10, fileSizeBytes: 1, format: 'tiff' };
let bridge: FakeBridge;

const image = (id: string, path: string) =>
  ({ id, path, fileName: path.split('/').pop(), thumbnailUrl: 'data:t', sourcePreviewUrl: 'data:s', info: null }) as never;

beforeEach(() => {
  useCollageStore.setState(initial, true);
  useCanvasStore.setState({
    config: { ...useCanvasStore.getState().config, widthMm: 500, heightMm: 700 },
    exportFormat: 'tiff',
    calibrationProfiles: [],
    activeCalibrationProfileId: null,
  });
  useFilmstripStore.setState({ images: [image('a', '/photos/x/a.jpg'), image('b', '/photos/y/b.jpg')] } as never);
  bridge = installFakeBridge({ 'plugin:dialog|save': () => '/out/c' });
});
afterEach(() => bridge.uninstall());

describe('collage export', () => {
  it('proposes the folder of the first framed image, else the background, else the strip', () => {
    expect(proposedCollagePath()).toBe('/photos/x/collage_500x700.tiff');
    useCollageStore.setState({ backgroundImageId: 'b' });
    expect(proposedCollagePath()).toBe('/photos/y/collage_500x700.tiff');
    useCollageStore.getState().addItem({ imageId: 'gone' });
    useCollageStore.getState().addItem({ imageId: 'a' });
    expect(proposedCollagePath()).toBe('/photos/x/collage_500x700.tiff');
    useFilmstripStore.setState({ images: [] } as never);
    useCollageStore.setState({ items: [] });
    expect(proposedCollagePath()).toBe('collage_500x700.tiff');
  });

  it('sends the frames without previews and the background as the preview uses it, after the settings save', async () => {
    const flushed = deferred<void>();
    useCanvasStore.setState({ flushSettings: () => flushed.promise });
    bridge.on('export_collage', () => result);
    useCollageStore.getState().addItem({ imageId: 'a', x: 5, cropRect: { x: 1.4, y: 2.6, width: 300, height: 200 } });
    useCollageStore.setState({ backgroundImageId: 'b', backgroundPosX: 0.2, backgroundPosY: 0.9, backgroundScale: 2.5, backgroundColor: '#ff0000' });
    const run = useExportStore.getState().exportCollage();
    await vi.waitFor(() => expect(useExportStore.getState().collageRunning).toBe(true));
    expect(bridge.argsOf('export_collage')).toHaveLength(0);
    flushed.resolve();
    await run;
    const args = bridge.argsOf('export_collage')[0];
    expect(args.outputPath).toBe('/out/c.tiff');
    expect(args.collageConfig).toEqual({
      items: [expect.objectContaining({ imagePath: '/photos/x/a.jpg', x: 5, cropRect: { x: 1, y: 3, width: 300, height: 200 } })],
      backgroundColor: '#ff0000',
      backgroundImagePath: '/photos/y/b.jpg',
      backgroundPosX: 0.2,
      backgroundPosY: 0.9,
      backgroundScale: 2.5,
    });
    expect(args.collageConfig.items[0]).not.toHaveProperty('sourcePreview');
    expect(args.canvasConfig.widthMm).toBe(500);
    expect(args.orientation).toBe('lengthwise');
    expect(useExportStore.getState()).toMatchObject({ collageRunning: false, collageResult: result });
  });

  it('does nothing without frames or without a chosen file, and logs a failed export', async () => {
    useCanvasStore.setState({ flushSettings: async () => {} });
    await useExportStore.getState().exportCollage();
    expect(bridge.calls).toHaveLength(0);
    useCollageStore.getState().addItem({});
    bridge.on('plugin:dialog|save', () => null);
    await useExportStore.getState().exportCollage();
    expect(bridge.argsOf('export_collage')).toHaveLength(0);
    bridge.on('plugin:dialog|save', () => '/out/c.tif');
    bridge.on('export_collage', () => Promise.reject('Failed to write file: Failed to create TIFF: x'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await useExportStore.getState().exportCollage();
    expect(bridge.argsOf('export_collage')[0].outputPath).toBe('/out/c.tif');
    expect(log).toHaveBeenCalledWith('Collage export failed:', 'Failed to write file: Failed to create TIFF: x');
    expect(useExportStore.getState().collageRunning).toBe(false);
  });
});
