import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../useCanvasStore';
import { useImageStore } from '../useImageStore';
import { magnifierLongEdge } from './previewSlice';
import type { CanvasPrepareResult, ImageInfo, QualityReport } from '../../types/records';
import { imageInfo } from '../../testing/imageInfo';

const initial = useCanvasStore.getState();

function info(path: string, width = 4000, height = 3000): ImageInfo {
  return imageInfo(path, { width, height });
}

const prepared = (url: string, w = 8268, h = 5906): CanvasPrepareResult => ({
  previewDataUrl: url,
  outputWidthPx: w,
  outputHeightPx: h,
  frameDepthPx: 295,
  backMarginPx: 295,
});

const report = (dpi: number): QualityReport => ({
  effectiveDpi: dpi,
  actualExportDpi: dpi,
  rating: 'green',
  targetWidthPx: 1,
  targetHeightPx: 1,
  scaleFactor: 1,
  maxWidthAt150dpiMm: 1,
  maxHeightAt150dpiMm: 1,
  warnings: [],
});

let bridge: FakeBridge;
beforeEach(() => {
  useCanvasStore.setState(initial, true);
  useImageStore.setState({ info: info('/p/a.jpg'), sourcePreviewUrl: 'data:image/jpeg;base64,AA' });
});
afterEach(() => {
  bridge?.uninstall();
  vi.useRealTimers();
});

describe('print preview', () => {
  it('keeps only the newest reply, and an older reply leaves the newer one loading', async () => {
    const replies = [deferred<CanvasPrepareResult>(), deferred<CanvasPrepareResult>()];
    let n = 0;
    bridge = installFakeBridge({ prepare_canvas: () => replies[n++].promise });
    const first = useCanvasStore.getState().refreshPrintPreview();
    const second = useCanvasStore.getState().refreshPrintPreview();
    replies[0].resolve(prepared('old'));
    await first;
    expect(useCanvasStore.getState()).toMatchObject({ printPreviewUrl: null, isPrintPreviewLoading: true });
    replies[1].resolve(prepared('new'));
    await second;
    expect(useCanvasStore.getState()).toMatchObject({
      printPreviewUrl: 'new',
      isPrintPreviewLoading: false,
      outputInfo: { widthPx: 8268, heightPx: 5906, frameDepthPx: 295, backMarginPx: 295 },
    });
  });

  it('sends whole-pixel crops, the source preview and the print-direction default', async () => {
    bridge = installFakeBridge({ prepare_canvas: () => prepared('x') });
    useCanvasStore.setState({
      crop: { x: 10.5, y: 0.4, width: 1000.49, height: 700.5 },
      calibrationProfiles: [
        { id: 'p', name: 'P', factorLength: 1.02, factorWidth: 1, testWidthMm: 0, testLengthMm: 0, defaultOrientation: null, notes: '', createdAt: '' },
      ],
      activeCalibrationProfileId: 'p',
      markerConfig: { ...initial.markerConfig, showPrintDirection: undefined as unknown as boolean },
    });
    await useCanvasStore.getState().refreshPrintPreview();
    const [args] = bridge.argsOf('prepare_canvas');
    expect(args).toMatchObject({
      imagePath: '/p/a.jpg',
      crop: { x: 11, y: 0, width: 1000, height: 701 },
      fileName: 'a.jpg',
      sourcePreview: 'data:image/jpeg;base64,AA',
      origWidth: 4000,
      origHeight: 3000,
    });
    expect(args.markerConfig?.showPrintDirection).toBe(true);
  });

  it('drops a reply for an image that is no longer loaded', async () => {
    const reply = deferred<CanvasPrepareResult>();
    bridge = installFakeBridge({ prepare_canvas: () => reply.promise });
    const run = useCanvasStore.getState().refreshPrintPreview();
    useImageStore.setState({ info: info('/p/b.jpg') });
    reply.resolve(prepared('for a'));
    await run;
    expect(useCanvasStore.getState()).toMatchObject({ printPreviewUrl: null, isPrintPreviewLoading: false });
  });

  it('a failure ends the loading and keeps the old picture', async () => {
    bridge = installFakeBridge({ prepare_canvas: () => Promise.reject('Failed to open image: x') });
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    useCanvasStore.setState({ printPreviewUrl: 'before' });
    await useCanvasStore.getState().refreshPrintPreview();
    expect(useCanvasStore.getState()).toMatchObject({ printPreviewUrl: 'before', isPrintPreviewLoading: false });
    expect(err).toHaveBeenCalledWith('Print preview failed:', 'Failed to open image: x');
    err.mockRestore();
  });
});

describe('magnifier source', () => {
  it.each([
    [{ widthPx: 8268, heightPx: 5906, frameDepthPx: 0, backMarginPx: 0 }, 6000],
    [{ widthPx: 2000, heightPx: 1500, frameDepthPx: 0, backMarginPx: 0 }, 2500],
    [{ widthPx: 3500, heightPx: 5000, frameDepthPx: 0, backMarginPx: 0 }, 5000],
    [null, 3000],
  ])('output %j asks for a long edge of %i', (outputInfo, edge) => {
    expect(magnifierLongEdge(outputInfo)).toBe(edge);
  });

  it('is stored only while the print preview is unchanged, and only the newest request ends the loading', async () => {
    const replies = [deferred<CanvasPrepareResult>(), deferred<CanvasPrepareResult>()];
    let n = 0;
    bridge = installFakeBridge({ prepare_canvas: () => replies[n++].promise });
    useCanvasStore.setState({ magnifierEnabled: true, printPreviewUrl: 'p1' });
    const first = useCanvasStore.getState().refreshMagnifierSource();
    const second = useCanvasStore.getState().refreshMagnifierSource();
    replies[0].resolve(prepared('sharp-old'));
    await first;
    expect(useCanvasStore.getState()).toMatchObject({ magnifierSourceUrl: null, magnifierLoading: true });
    useCanvasStore.setState({ printPreviewUrl: 'p2' });
    replies[1].resolve(prepared('sharp-new'));
    await second;
    expect(useCanvasStore.getState()).toMatchObject({ magnifierSourceUrl: null, magnifierLoading: false });
    expect(bridge.argsOf('prepare_canvas')[0]).toMatchObject({ fullSource: true, previewLongEdge: 3000 });
  });

  it('does nothing with the magnifier off or in multi-panel work', async () => {
    bridge = installFakeBridge({ prepare_canvas: () => prepared('x') });
    await useCanvasStore.getState().refreshMagnifierSource();
    useCanvasStore.setState({ magnifierEnabled: true, multiPanelEnabled: true });
    await useCanvasStore.getState().refreshMagnifierSource();
    expect(bridge.calls).toHaveLength(0);
  });
});

describe('quality', () => {
  it('checks the crop, drops an overtaken reply and clears without an image', async () => {
    const replies = [deferred<QualityReport>(), deferred<QualityReport>()];
    let n = 0;
    bridge = installFakeBridge({ check_quality: () => replies[n++].promise });
    useCanvasStore.setState({ crop: { x: 0, y: 0, width: 1999.6, height: 1500 } });
    const first = useCanvasStore.getState().refreshQuality();
    const second = useCanvasStore.getState().refreshQuality();
    replies[1].resolve(report(200));
    await second;
    replies[0].resolve(report(100));
    await first;
    expect(useCanvasStore.getState().qualityReport?.actualExportDpi).toBe(200);
    expect(bridge.argsOf('check_quality')[0]).toMatchObject({ imageWidth: 2000, imageHeight: 1500 });

    useImageStore.setState({ info: null });
    await useCanvasStore.getState().refreshQuality();
    expect(useCanvasStore.getState().qualityReport).toBeNull();
  });

  it('in multi-panel work checks the active panel against its own size', async () => {
    bridge = installFakeBridge({ check_quality: () => report(150) });
    useCanvasStore.setState({
      multiPanelEnabled: true,
      activePanelIndex: 1,
      multiPanelConfig: {
        panels: [
          { index: 0, widthMm: 400, heightMm: 400 },
          { index: 1, widthMm: 300, heightMm: 500 },
        ],
        layout: { type: 'horizontal' },
        gapMm: 0,
      },
      panelArrangement: {
        rects: [
          { index: 0, x: 0, y: 0, width: 1000, height: 1000 },
          { index: 1, x: 1000, y: 0, width: 600.4, height: 1000.5 },
        ],
        groupX: 0,
        groupY: 0,
        groupWidth: 1600,
        groupHeight: 1000,
      },
    });
    await useCanvasStore.getState().refreshQuality();
    expect(bridge.argsOf('check_quality')[0]).toMatchObject({
      imageWidth: 600,
      imageHeight: 1001,
      config: { widthMm: 300, heightMm: 500 },
    });
  });

  it('a failure keeps the old report', async () => {
    bridge = installFakeBridge({ check_quality: () => Promise.reject('nope') });
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    useCanvasStore.setState({ qualityReport: report(99) });
    await useCanvasStore.getState().refreshQuality();
    expect(useCanvasStore.getState().qualityReport?.actualExportDpi).toBe(99);
    expect(err).toHaveBeenCalledWith('Quality check failed:', 'nope');
    err.mockRestore();
  });
});

describe('schedulePreviewRefresh', () => {
  it('renews the print preview once, 400 ms after the last call, only in the print view', async () => {
    vi.useFakeTimers();
    bridge = installFakeBridge({ prepare_canvas: () => prepared('x') });
    const s = useCanvasStore.getState();
    s.schedulePreviewRefresh();
    vi.advanceTimersByTime(500);
    expect(bridge.calls).toHaveLength(0); // source view

    useCanvasStore.setState({ viewMode: 'print' });
    s.schedulePreviewRefresh();
    vi.advanceTimersByTime(300);
    s.schedulePreviewRefresh();
    vi.advanceTimersByTime(399);
    expect(bridge.calls).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(bridge.argsOf('prepare_canvas')).toHaveLength(1);
  });

  it('in multi-panel work renews the shown panel, in the assembly view the assembly', () => {
    vi.useFakeTimers();
    const panel = vi.fn(async () => {});
    const assembly = vi.fn(async () => {});
    useCanvasStore.setState({
      viewMode: 'print',
      multiPanelEnabled: true,
      previewPanelIndex: 2,
      refreshPanelPreview: panel,
      refreshAssemblyPreview: assembly,
    });
    useCanvasStore.getState().schedulePreviewRefresh();
    vi.advanceTimersByTime(400);
    expect(panel).toHaveBeenCalledWith(2);
    useCanvasStore.setState({ viewMode: 'assembly' });
    useCanvasStore.getState().schedulePreviewRefresh();
    vi.advanceTimersByTime(400);
    expect(assembly).toHaveBeenCalledTimes(1);
  });
});
