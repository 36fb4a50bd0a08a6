import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import '../../i18n';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ImageInfo, PanelArrangement } from '../../types/records';
import { CropOverlay } from './CropOverlay';
import { MultiPanelOverlay } from './MultiPanelOverlay';

const initial = useCanvasStore.getState();
const image = { path: '/p/a.jpg', width: 6000, height: 4000, fileName: 'a.jpg' } as ImageInfo;

// A picture drawn at 600 × 400 screen pixels for a 6000 × 4000 source: one screen pixel is ten source pixels.
function drawnPicture() {
  const img = document.createElement('img');
  Object.defineProperty(img, 'naturalWidth', { value: 1200 });
  Object.defineProperty(img, 'naturalHeight', { value: 800 });
  img.getBoundingClientRect = () => ({ left: 0, top: 0, width: 600, height: 400, right: 600, bottom: 400, x: 0, y: 0, toJSON: () => ({}) });
  document.body.appendChild(img);
  const ref = createRef<HTMLImageElement>();
  (ref as { current: HTMLImageElement }).current = img;
  return ref;
}
const settle = () => act(() => new Promise((r) => setTimeout(r, 30)));

let bridge: FakeBridge;
beforeEach(() => {
  useCanvasStore.setState(initial, true);
  useImageStore.setState({ info: image });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge = installFakeBridge({
    calculate_panel_arrangement: () => ({ rects: [], groupX: 0, groupY: 0, groupWidth: 0, groupHeight: 0 }),
  });
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
  bridge.uninstall();
  vi.restoreAllMocks();
});

describe('the crop frame', () => {
  beforeEach(() => {
    useCanvasStore.setState({ config: { ...initial.config, widthMm: 300, heightMm: 200 }, crop: { x: 1000, y: 1000, width: 3000, height: 2000 } });
  });

  it('stores a drag only on release', async () => {
    render(<CropOverlay imageRef={drawnPicture()} />);
    await settle();
    const frame = screen.getByTestId('crop-frame');
    fireEvent.mouseDown(frame, { button: 0, clientX: 200, clientY: 200 });
    fireEvent.mouseMove(window, { clientX: 230, clientY: 190 });
    expect(frame.dataset.x).toBe('1300');
    expect(useCanvasStore.getState().crop).toMatchObject({ x: 1000, y: 1000 });
    fireEvent.mouseUp(window, { clientX: 230, clientY: 190 });
    expect(useCanvasStore.getState().crop).toEqual({ x: 1300, y: 900, width: 3000, height: 2000 });
  });

  it('counts a touchpad’s small wheel deltas until 100 px make one step', async () => {
    render(<CropOverlay imageRef={drawnPicture()} />);
    await settle();
    const frame = screen.getByTestId('crop-frame');
    for (let i = 0; i < 3; i++) fireEvent.wheel(frame, { deltaY: -30, deltaMode: 0 });
    expect(frame.dataset.width).toBe('3000');
    fireEvent.wheel(frame, { deltaY: -30, deltaMode: 0 });
    expect(frame.dataset.width).toBe('2820');
    await act(() => new Promise((r) => setTimeout(r, 350)));
    expect(useCanvasStore.getState().crop).toEqual({ x: 1090, y: 1060, width: 2820, height: 1880 });
  });
});

describe('the panel frames', () => {
  const arrangement: PanelArrangement = {
    rects: [0, 1, 2].map((index) => ({ index, x: index * 2000, y: 1000, width: 2000, height: 2000 })),
    groupX: 0,
    groupY: 1000,
    groupWidth: 6000,
    groupHeight: 2000,
  };
  beforeEach(() => {
    useCanvasStore.setState({ multiPanelEnabled: true, panelArrangement: arrangement });
  });
  const rectOf = (i: number) => JSON.parse(screen.getByTestId(`panel-rect-${i}`).dataset.rect!);

  it('toggles the selection with Ctrl and moves nothing', async () => {
    render(<MultiPanelOverlay imageRef={drawnPicture()} />);
    await settle();
    fireEvent.mouseDown(screen.getByTestId('panel-rect-0'), { button: 0 });
    fireEvent.mouseUp(window);
    fireEvent.mouseDown(screen.getByTestId('panel-rect-2'), { button: 0, ctrlKey: true });
    expect([...useCanvasStore.getState().selectedPanelIndices].sort()).toEqual([0, 2]);
    expect(useCanvasStore.getState().activePanelIndex).toBe(2);
    expect(useCanvasStore.getState().panelArrangement).toBe(arrangement);
  });

  it('moves all selected rectangles together, kept inside the image', async () => {
    useCanvasStore.setState({ selectedPanelIndices: new Set([0, 1]), activePanelIndex: 0 });
    render(<MultiPanelOverlay imageRef={drawnPicture()} />);
    await settle();
    fireEvent.mouseDown(screen.getByTestId('panel-rect-1'), { button: 0, clientX: 300, clientY: 200 });
    // 50 px up is 500 source pixels, but the rectangles may rise only 1000 … and left only to 0.
    fireEvent.mouseMove(window, { clientX: 250, clientY: 80 });
    fireEvent.mouseUp(window, { clientX: 250, clientY: 80 });
    expect(rectOf(0)).toEqual([0, 0, 2000, 2000]);
    expect(rectOf(1)).toEqual([2000, 0, 2000, 2000]);
    expect(rectOf(2)).toEqual([4000, 1000, 2000, 2000]);
  });

  it('snaps a single rectangle to its neighbour within 5 screen pixels', async () => {
    render(<MultiPanelOverlay imageRef={drawnPicture()} />);
    await settle();
    fireEvent.mouseDown(screen.getByTestId('panel-rect-2'), { button: 0, clientX: 500, clientY: 200 });
    // 3 px down is 30 source pixels off the neighbours' top edge: within 5 screen pixels, it snaps back.
    fireEvent.mouseMove(window, { clientX: 500, clientY: 203 });
    fireEvent.mouseUp(window, { clientX: 500, clientY: 203 });
    expect(rectOf(2)).toEqual([4000, 1000, 2000, 2000]);
    // 8 px down is beyond it.
    fireEvent.mouseDown(screen.getByTestId('panel-rect-2'), { button: 0, clientX: 500, clientY: 200 });
    fireEvent.mouseMove(window, { clientX: 500, clientY: 208 });
    fireEvent.mouseUp(window, { clientX: 500, clientY: 208 });
    expect(rectOf(2)).toEqual([4000, 1080, 2000, 2000]);
  });
});
