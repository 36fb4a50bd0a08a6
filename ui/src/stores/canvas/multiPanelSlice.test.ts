import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../useCanvasStore';
import { useImageStore } from '../useImageStore';
import { setUndoClock, useUndoStore } from '../useUndoStore';
import { PANEL_TEMPLATES } from '../../logic/panels';
import type { AssemblyViewResult, CanvasPrepareResult, ImageInfo, PanelArrangement } from '../../types/records';
import { imageInfo } from '../../testing/imageInfo';

const initial = useCanvasStore.getState();

function info(path: string, width = 6000, height = 2500): ImageInfo {
  return imageInfo(path, { width, height });
}

// Three 2000 px squares side by side, as the native side lays 3 × 400 mm on 6000 × 2500.
function arrangementOf(n: number, size = 2000): PanelArrangement {
  const rects = Array.from({ length: n }, (_, index) => ({ index, x: index * size, y: 250, width: size, height: size }));
  return { rects, groupX: 0, groupY: 250, groupWidth: n * size, groupHeight: size };
}

const prepared = (url: string): CanvasPrepareResult => ({
  previewDataUrl: url,
  outputWidthPx: 1000,
  outputHeightPx: 1000,
  frameDepthPx: 30,
  backMarginPx: 30,
});

let bridge: FakeBridge;
let clock = 0;
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  useCanvasStore.setState(initial, true);
  useImageStore.setState({ info: info('/p/a.jpg'), sourcePreviewUrl: 'data:image/jpeg;base64,AA' });
  useUndoStore.getState().clearHistory();
  // Every edit a second apart: each records its own undo step.
  setUndoClock(() => (clock += 1000));
  bridge = installFakeBridge({
    calculate_panel_arrangement: (a) => arrangementOf(a.multiPanelConfig.panels.length),
    check_quality: () => ({
      effectiveDpi: 300,
      actualExportDpi: 300,
      rating: 'green',
      targetWidthPx: 1,
      targetHeightPx: 1,
      scaleFactor: 1,
      maxWidthAt150dpiMm: 1,
      maxHeightAt150dpiMm: 1,
      warnings: [],
    }),
  });
});
afterEach(() => {
  bridge.uninstall();
  vi.restoreAllMocks();
});

const state = () => useCanvasStore.getState();
const labels = () => useUndoStore.getState().undoStack.map((s) => s.label);

describe('arranging', () => {
  it('asks with the set, the image size, the frame depth and whether the wrap is image wrap', async () => {
    useCanvasStore.setState({ config: { ...state().config, frameDepthMm: 38, wrapMethod: { type: 'imageWrap' } } });
    state().setMultiPanelEnabled(true);
    await flush();
    expect(bridge.argsOf('calculate_panel_arrangement')).toEqual([
      { multiPanelConfig: state().multiPanelConfig, imageWidth: 6000, imageHeight: 2500, frameDepthMm: 38, isImageWrap: true },
    ]);
    expect(state().panelArrangement).toEqual(arrangementOf(3));
    expect(state().panelPreviewUrls).toEqual([null, null, null]);
  });

  it('stores only the reply to the newest request, whatever order the replies come in', async () => {
    const replies = [deferred<PanelArrangement>(), deferred<PanelArrangement>()];
    let n = 0;
    bridge.on('calculate_panel_arrangement', () => replies[n++].promise);
    state().addPanel();
    state().addPanel();
    replies[1].resolve(arrangementOf(5));
    await flush();
    replies[0].resolve(arrangementOf(4));
    await flush();
    expect(state().multiPanelConfig.panels).toHaveLength(5);
    expect(state().panelArrangement?.rects).toHaveLength(5);
  });

  it('asks nothing without an image or with fewer than two panels', async () => {
    useImageStore.setState({ info: null });
    state().setMultiPanelEnabled(true);
    useImageStore.setState({ info: info('/p/a.jpg') });
    state().setMultiPanelConfig({ ...state().multiPanelConfig, panels: [{ index: 0, widthMm: 400, heightMm: 400 }] });
    await flush();
    // Only the image's arrival asked, for the three panels it had then.
    expect(bridge.argsOf('calculate_panel_arrangement').map((a) => a.multiPanelConfig.panels.length)).toEqual([3]);
  });

  it('arranges a new image anew and never applies the previous image’s late reply', async () => {
    const late = deferred<PanelArrangement>();
    bridge.on('calculate_panel_arrangement', () => late.promise);
    state().setMultiPanelEnabled(true);
    bridge.on('calculate_panel_arrangement', (a) => ({ ...arrangementOf(3, 1000), groupWidth: a.imageWidth }));
    useImageStore.setState({ info: info('/p/b.jpg', 3000, 2000) });
    expect(state().panelArrangement).toBeNull();
    await flush();
    late.resolve(arrangementOf(3));
    await flush();
    expect(bridge.argsOf('calculate_panel_arrangement').map((a) => [a.imageWidth, a.imageHeight])).toEqual([
      [6000, 2500],
      [3000, 2000],
    ]);
    expect(state().panelArrangement?.groupWidth).toBe(3000);
  });

  it('shows no rectangles when the newest request fails', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    state().setMultiPanelEnabled(true);
    await flush();
    bridge.on('calculate_panel_arrangement', () => Promise.reject('Panel 2 has zero dimensions'));
    state().setGap(50);
    await flush();
    expect(state().panelArrangement).toBeNull();
    expect(log).toHaveBeenCalledWith('Failed to calculate panel arrangement:', 'Panel 2 has zero dimensions');
  });
});

describe('editing the set', () => {
  it('adds panels of the last one’s size up to eight; a ninth does nothing and records nothing', async () => {
    state().setPanelSize(2, 500, 300);
    for (let i = 0; i < 6; i++) state().addPanel();
    const stepsAtEight = labels().length;
    state().addPanel();
    expect(state().multiPanelConfig.panels).toHaveLength(8);
    expect(state().multiPanelConfig.panels[7]).toEqual({ index: 7, widthMm: 500, heightMm: 300 });
    expect(labels()).toHaveLength(stepsAtEight);
  });

  it('removes and renumbers, but never below two panels', () => {
    state().setPanelSize(1, 111, 222);
    state().removePanel(0);
    expect(state().multiPanelConfig.panels).toEqual([
      { index: 0, widthMm: 111, heightMm: 222 },
      { index: 1, widthMm: 400, heightMm: 400 },
    ]);
    state().removePanel(0);
    expect(state().multiPanelConfig.panels).toHaveLength(2);
  });

  it('applies a template with no gap and an empty selection', async () => {
    state().setGap(30);
    useCanvasStore.setState({ selectedPanelIndices: new Set([0, 1]), activePanelIndex: 1 });
    state().applyMultiPanelTemplate(PANEL_TEMPLATES.find((t) => t.id === '4-grid')!);
    await flush();
    expect(state().multiPanelConfig).toMatchObject({ layout: { type: 'grid', columns: 2 }, gapMm: 0 });
    expect(state().selectedPanelIndices.size).toBe(0);
    expect(state().activePanelIndex).toBeNull();
    expect(state().panelArrangement?.rects).toHaveLength(4);
  });

  it('records one undo step per editing action under its own name', () => {
    state().setMultiPanelEnabled(true);
    state().setGap(-5);
    expect(state().multiPanelConfig.gapMm).toBe(0);
    state().setLayout({ type: 'vertical' });
    useCanvasStore.setState({ panelArrangement: arrangementOf(3), selectedPanelIndices: new Set([0, 1, 2]), activePanelIndex: 0 });
    state().setPanelSourceRect(1, { x: 10, y: 20, width: 30, height: 40 });
    state().moveAllPanelRects(5, 5);
    state().alignPanels('top');
    state().distributePanels('horizontal');
    state().matchPanelSizes('width');
    state().applyPresetToSelectedPanels(300, 300);
    // The plain setters record nothing.
    state().setMultiPanelConfig(state().multiPanelConfig);
    state().setActivePanelIndex(2);
    state().setSelectedPanelIndices(new Set([2]));
    expect(labels()).toEqual([
      'setMultiPanelEnabled',
      'setGap',
      'setLayout',
      'setPanelSourceRect',
      'moveAllPanelRects',
      'alignPanels',
      'distributePanels',
      'matchPanelSizes',
      'applyPresetToSelectedPanels',
    ]);
  });

  it('gives an undo the rectangle back that a move replaced', () => {
    useCanvasStore.setState({ multiPanelEnabled: true, panelArrangement: arrangementOf(3) });
    state().setPanelSourceRect(1, { x: 2100, y: 300, width: 2000, height: 2000 });
    expect(state().panelArrangement?.rects[1].x).toBe(2100);
    expect(state().panelArrangement?.groupHeight).toBe(2050);
    useUndoStore.getState().undo();
    expect(state().panelArrangement?.rects[1]).toEqual({ index: 1, x: 2000, y: 250, width: 2000, height: 2000 });
  });
});

describe('panel and assembly previews', () => {
  beforeEach(async () => {
    state().setMultiPanelEnabled(true);
    await flush();
  });

  it('renders one panel at its own size with its rectangle, rounded, as the crop', async () => {
    bridge.on('prepare_canvas', () => prepared('p1'));
    useCanvasStore.setState({ panelArrangement: { ...arrangementOf(3), rects: arrangementOf(3).rects.map((r) => ({ ...r, x: r.x + 0.4, width: r.width + 0.5 })) } });
    state().setPanelSize(1, 500, 300);
    await flush();
    useCanvasStore.setState({ panelArrangement: { ...arrangementOf(3), rects: arrangementOf(3).rects.map((r) => ({ ...r, x: r.x + 0.4, width: r.width + 0.5 })) } });
    await state().refreshPanelPreview(1);
    const args = bridge.argsOf('prepare_canvas')[0];
    expect(args).toMatchObject({
      imagePath: '/p/a.jpg',
      config: { ...state().config, widthMm: 500, heightMm: 300 },
      crop: { x: 2000, y: 250, width: 2001, height: 2000 },
      currentPanelIndex: 1,
      sourcePreview: 'data:image/jpeg;base64,AA',
      origWidth: 6000,
      origHeight: 2500,
    });
    expect(state().panelPreviewUrls).toEqual([null, 'p1', null]);
    expect(state().isPrintPreviewLoading).toBe(false);
  });

  it('drops a preview whose rectangle changed while it rendered, and keeps loading for the newer one', async () => {
    const replies = [deferred<CanvasPrepareResult>(), deferred<CanvasPrepareResult>()];
    let n = 0;
    bridge.on('prepare_canvas', () => replies[n++].promise);
    const first = state().refreshPanelPreview(0);
    state().moveAllPanelRects(10, 0);
    const second = state().refreshPanelPreview(0);
    replies[0].resolve(prepared('old'));
    await first;
    expect(state().panelPreviewUrls[0]).toBeNull();
    expect(state().isPrintPreviewLoading).toBe(true);
    replies[1].resolve(prepared('new'));
    await second;
    expect(state().panelPreviewUrls[0]).toBe('new');
    expect(state().isPrintPreviewLoading).toBe(false);
  });

  it('forgets the previews of rectangles that an undo replaced', async () => {
    bridge.on('prepare_canvas', (a) => prepared(`p${a.currentPanelIndex}`));
    useCanvasStore.setState({ panelArrangement: arrangementOf(3) });
    state().setPanelSourceRect(1, { x: 2100, y: 300, width: 2000, height: 2000 });
    await state().refreshPanelPreview(1);
    await state().refreshPanelPreview(0);
    expect(state().panelPreviewUrls).toEqual(['p0', 'p1', null]);
    useUndoStore.getState().undo();
    expect(state().panelArrangement?.rects[1].x).toBe(2000);
    expect(state().panelPreviewUrls).toEqual([null, null, null]);
  });

  it('loads a panel’s preview on showing it only when it has none', async () => {
    bridge.on('prepare_canvas', (a) => prepared(`p${a.currentPanelIndex}`));
    state().setPreviewPanelIndex(2);
    await flush();
    state().setPreviewPanelIndex(2);
    state().setPreviewPanelIndex(9);
    await flush();
    expect(state().previewPanelIndex).toBe(2);
    expect(bridge.argsOf('prepare_canvas')).toHaveLength(1);
    expect(state().panelPreviewUrls[2]).toBe('p2');
  });

  it('keeps only the newest assembly view and sends the rectangles and the full size', async () => {
    const replies = [deferred<AssemblyViewResult>(), deferred<AssemblyViewResult>()];
    let n = 0;
    bridge.on('prepare_assembly_view', () => replies[n++].promise);
    const first = state().refreshAssemblyPreview();
    const second = state().refreshAssemblyPreview();
    replies[1].resolve({ previewDataUrl: 'new', widthPx: 1200, heightPx: 500 });
    await second;
    replies[0].resolve({ previewDataUrl: 'old', widthPx: 1200, heightPx: 500 });
    await first;
    expect(state()).toMatchObject({ assemblyPreviewUrl: 'new', isAssemblyLoading: false });
    expect(bridge.argsOf('prepare_assembly_view')[0]).toMatchObject({
      panelRects: arrangementOf(3).rects,
      canvasConfig: state().config,
      origWidth: 6000,
      origHeight: 2500,
    });
  });
});
