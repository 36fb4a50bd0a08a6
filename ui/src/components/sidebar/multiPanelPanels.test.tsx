import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ImageInfo } from '../../types/records';
import { MultiPanelPanel } from './MultiPanelPanel';
import { TriptychPanel } from './TriptychPanel';
import { imageInfo } from '../../testing/imageInfo';

const initialCanvas = useCanvasStore.getState();
const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

const image: ImageInfo = imageInfo('/photos/wall.jpg', { fileSizeBytes: 1 });

let bridge: FakeBridge;
beforeAll(async () => {
  await i18n.changeLanguage('de');
});
beforeEach(() => {
  useCanvasStore.setState(initialCanvas, true);
  useImageStore.setState({ info: image });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge = installFakeBridge({
    calculate_panel_arrangement: () => ({ rects: [], groupX: 0, groupY: 0, groupWidth: 0, groupHeight: 0 }),
  });
});
afterEach(() => {
  cleanup();
  bridge.uninstall();
  vi.restoreAllMocks();
});

describe('the panel list', () => {
  it('takes a typed width below 100 mm as 100 mm when the field is left', () => {
    render(<MultiPanelPanel />);
    const width = screen.getAllByLabelText('Breite')[1] as HTMLInputElement;
    fireEvent.focus(width);
    fireEvent.change(width, { target: { value: '50' } });
    // Nothing is taken while typing.
    expect(useCanvasStore.getState().multiPanelConfig.panels[1].widthMm).toBe(400);
    fireEvent.blur(width);
    expect(useCanvasStore.getState().multiPanelConfig.panels[1]).toEqual({ index: 1, widthMm: 100, heightMm: 400 });
    expect(width.value).toBe('100');
  });

  it('offers add up to eight panels and remove down to two, with the count in the heading', () => {
    render(<MultiPanelPanel />);
    expect(screen.getByTestId('panel-count').textContent).toBe('Panels (3)');
    for (let i = 0; i < 5; i++) fireEvent.click(screen.getByTestId('add-panel'));
    expect(screen.getByTestId('panel-count').textContent).toBe('Panels (8)');
    expect((screen.getByTestId('add-panel') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId('panel-limit').textContent).toBe('Höchstens 8 Panels je Set.');
    fireEvent.click(screen.getByTestId('remove-panel-0'));
    expect(screen.queryByTestId('panel-limit')).toBeNull();
    for (let i = 0; i < 5; i++) fireEvent.click(screen.getByTestId('remove-panel-0'));
    expect(screen.getByTestId('panel-count').textContent).toBe('Panels (2)');
    expect(screen.queryByTestId('remove-panel-0')).toBeNull();
  });

  it('shows the group edits only with two selected; Shift selects the range from the active panel', () => {
    render(<MultiPanelPanel />);
    expect(screen.queryByTestId('group-edits')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Panel 1' }));
    fireEvent.click(screen.getByRole('button', { name: 'Panel 3' }), { shiftKey: true });
    expect([...useCanvasStore.getState().selectedPanelIndices].sort()).toEqual([0, 1, 2]);
    expect(useCanvasStore.getState().activePanelIndex).toBe(0);
    expect(screen.getByTestId('group-edits')).toBeTruthy();
  });

  it('in the print view a click shows the panel: one render when it has no picture yet, none when it has', async () => {
    const rects = [0, 1, 2].map((index) => ({ index, x: index * 2000, y: 0, width: 2000, height: 2000 }));
    useCanvasStore.setState({
      viewMode: 'print',
      multiPanelEnabled: true,
      panelArrangement: { rects, groupX: 0, groupY: 0, groupWidth: 6000, groupHeight: 2000 },
      panelPreviewUrls: [null, null, null],
    });
    bridge.on('prepare_canvas', () => ({ previewDataUrl: 'data:image/jpeg;base64,AA', outputWidthPx: 1, outputHeightPx: 1, frameDepthPx: 0, backMarginPx: 0 }));
    render(<MultiPanelPanel />);
    // Counted right after each click: a render the click asks for is sent at once.
    const renders = () => bridge.argsOf('prepare_canvas').map((a) => a.currentPanelIndex);
    fireEvent.click(screen.getByRole('button', { name: 'Panel 2' }));
    expect(renders()).toEqual([1]);
    await flush();
    expect(useCanvasStore.getState().previewPanelIndex).toBe(1);
    expect(useCanvasStore.getState().panelPreviewUrls[1]).toBe('data:image/jpeg;base64,AA');
    const before = renders().length;
    fireEvent.click(screen.getByRole('button', { name: 'Panel 2' }));
    expect(renders()).toHaveLength(before);
  });

  it('keeps the column count when grid is chosen again, 2 when coming from a row', () => {
    render(<MultiPanelPanel />);
    fireEvent.click(screen.getByTestId('layout-grid'));
    expect(useCanvasStore.getState().multiPanelConfig.layout).toEqual({ type: 'grid', columns: 2 });
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    fireEvent.click(screen.getByTestId('layout-grid'));
    expect(useCanvasStore.getState().multiPanelConfig.layout).toEqual({ type: 'grid', columns: 3 });
  });

  it('turns every panel with the rotate button, as one undoable step', async () => {
    const { setUndoClock, useUndoStore } = await import('../../stores/useUndoStore');
    let now = 0;
    setUndoClock(() => (now += 1000));
    useUndoStore.getState().clearHistory();
    render(<MultiPanelPanel />);
    fireEvent.click(screen.getByTestId('layout-vertical'));
    useCanvasStore.getState().setPanelSize(0, 300, 600);
    fireEvent.click(screen.getByTestId('rotate-all'));
    expect(useCanvasStore.getState().multiPanelConfig.panels[0]).toMatchObject({ widthMm: 600, heightMm: 300 });
    useUndoStore.getState().undo();
    expect(useCanvasStore.getState().multiPanelConfig.panels[0]).toMatchObject({ widthMm: 300, heightMm: 600 });
  });
});

describe('the triptych panel', () => {
  it('exports into the chosen folder after the settings were flushed, with the offsets of its parts', async () => {
    const order: string[] = [];
    useCanvasStore.setState({ flushSettings: async () => void order.push('flush') });
    bridge.on('plugin:dialog|open', (a) => {
      order.push(`folder ${a.title} ${a.defaultPath}`);
      return '/out';
    });
    bridge.on('export_triptych', () => {
      order.push('export');
      return [1, 2].map((n) => ({ outputPath: `/out/wall_part${n}of2.tiff`, widthPx: 3000, heightPx: 4000, fileSizeBytes: 2048, format: 'TIFF' }));
    });
    render(<TriptychPanel />);
    fireEvent.click(screen.getByTestId('triptych-parts-4'));
    const fourth = screen.getByLabelText('Teil 4') as HTMLInputElement;
    fireEvent.focus(fourth);
    fireEvent.change(fourth, { target: { value: '-13' } });
    fireEvent.blur(fourth);
    fireEvent.click(screen.getByTestId('triptych-parts-2'));
    fireEvent.click(screen.getByTestId('triptych-parts-4'));
    fireEvent.click(screen.getByTestId('triptych-export'));
    await flush();
    expect(order).toEqual(['folder Zielordner wählen /photos', 'flush', 'export']);
    expect(bridge.argsOf('export_triptych')[0]).toMatchObject({
      imagePath: '/photos/wall.jpg',
      outputDir: '/out',
      triptychConfig: { mode: 'equal', panelCount: 4, gapMm: 20, offsetsMm: [0, 0, 0, 0] },
      exportConfig: { format: 'tiff', jpegQuality: 98, includeMarkers: true },
      crop: null,
    });
    expect(screen.getByTestId('triptych-result').textContent).toContain('wall_part2of2.tiff: 3000 x 4000 px -- 2.0 KB');
  });

  it('keeps an offset in 5 mm steps within ±100 mm', () => {
    render(<TriptychPanel />);
    const first = screen.getByLabelText('Teil 1') as HTMLInputElement;
    fireEvent.focus(first);
    fireEvent.change(first, { target: { value: '-13' } });
    fireEvent.blur(first);
    expect(first.value).toBe('-15');
    fireEvent.focus(first);
    fireEvent.change(first, { target: { value: '400' } });
    fireEvent.blur(first);
    expect(first.value).toBe('100');
  });
});
