import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ImageInfo } from '../../types/records';
import { CanvasView } from './CanvasView';

// jsdom lays nothing out: the pictures get a natural size and the area a size of their own.
const natural = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'naturalWidth');
beforeAll(async () => {
  await i18n.changeLanguage('de');
  Object.defineProperty(HTMLImageElement.prototype, 'naturalWidth', { configurable: true, get: () => 1200 });
  Object.defineProperty(HTMLImageElement.prototype, 'naturalHeight', { configurable: true, get: () => 800 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1000 });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 600 });
  globalThis.ResizeObserver ??= class {
    observe() {}
    disconnect() {}
    unobserve() {}
  } as unknown as typeof ResizeObserver;
});
afterAll(() => {
  if (natural) Object.defineProperty(HTMLImageElement.prototype, 'naturalWidth', natural);
});

const canvas = useCanvasStore.getState();
const image = useImageStore.getState();
afterEach(() => {
  cleanup();
  useCanvasStore.setState(canvas, true);
  useImageStore.setState(image, true);
});

const info = { width: 3000, height: 2000, fileName: 'a.jpg', dpiX: 300, dpiY: 300 } as ImageInfo;
const pictures = () => screen.queryAllByTestId('canvas-picture');

describe('CanvasView in the print view', () => {
  it('draws one picture, with loupe and highlight over it, also when a new print picture comes', () => {
    useImageStore.setState({ info, thumbnailUrl: 'data:t', sourcePreviewUrl: 'data:s', isLoading: false, isThumbnailLoading: false });
    useCanvasStore.setState({
      viewMode: 'print', printPreviewUrl: 'data:p1', magnifierEnabled: true, highlightVisible: true,
      refreshMagnifierSource: async () => {},
    });
    render(<CanvasView appMode="single" />);
    act(() => fireEvent.load(pictures()[0]));
    expect(screen.getByTestId('magnifier')).toBeTruthy();
    const face = screen.getByTestId('face-highlight');
    // The 1200 x 800 picture drawn 804 x 536 in the 1000 x 600 area; the 600 x 400 face with 25 mm
    // frame and 25 mm margin is 600/700 of the sheet's width, starting 50/700 in.
    expect(parseFloat(face.style.width)).toBeCloseTo(804 * (600 / 700), 3);
    expect(parseFloat(face.style.left)).toBeCloseTo(98 + 804 * (50 / 700), 3);

    act(() => useCanvasStore.setState({ printPreviewUrl: 'data:p2' }));
    expect(pictures().map((p) => p.getAttribute('src'))).toEqual(['data:p2']);
    // Until the new picture has loaded neither loupe nor highlight are drawn over it.
    expect(screen.queryByTestId('magnifier')).toBeNull();
    act(() => fireEvent.load(pictures()[0]));
    expect(pictures()).toHaveLength(1);
    expect(screen.getByTestId('magnifier')).toBeTruthy();
  });

  it('shows the ring while the first print preview is made, then the old picture with "Aktualisiere..."', () => {
    useImageStore.setState({ info, thumbnailUrl: 'data:t', sourcePreviewUrl: 'data:s', isLoading: false, isThumbnailLoading: false });
    useCanvasStore.setState({ viewMode: 'print', printPreviewUrl: null, isPrintPreviewLoading: true });
    render(<CanvasView appMode="single" />);
    expect(screen.getByText('Druckvorschau wird erstellt...')).toBeTruthy();
    expect(pictures()).toHaveLength(0);
    act(() => useCanvasStore.setState({ printPreviewUrl: 'data:p1', isPrintPreviewLoading: false }));
    act(() => useCanvasStore.setState({ isPrintPreviewLoading: true }));
    expect(pictures()).toHaveLength(1);
    expect(screen.getByText('Aktualisiere...')).toBeTruthy();
  });
});
