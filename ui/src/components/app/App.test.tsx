import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { dispatchNativeEvent } from '../../bridge';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ImageInfo } from '../../types/records';
import App from './App';

let bridge: FakeBridge;
let added: string[][];
const initialStrip = useFilmstripStore.getState();
const initialCanvas = useCanvasStore.getState();
const initialImage = useImageStore.getState();

// The canvas view watches its area's size.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

beforeEach(async () => {
  await i18n.changeLanguage('de');
  added = [];
  useFilmstripStore.setState({ addImages: async (paths: string[]) => void added.push(paths) });
  bridge = installFakeBridge({
    take_pending_open_files: () => {
      // A hand-over while the take is on its way still arrives, through the event.
      dispatchNativeEvent('open-files', ['/late.jpg']);
      return ['/early.jpg'];
    },
    sync_menu_check: () => null,
  });
});

afterEach(() => {
  cleanup();
  bridge.uninstall();
  useFilmstripStore.setState(initialStrip, true);
  useCanvasStore.setState(initialCanvas, true);
  useImageStore.setState(initialImage, true);
});

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

describe('App', () => {
  it('subscribes before it takes the pending files, and hands both kinds to the strip', async () => {
    render(<App />);
    await flush();
    expect(added).toEqual([['/late.jpg'], ['/early.jpg']]);
    act(() => dispatchNativeEvent('open-files', []));
    act(() => dispatchNativeEvent('open-files', ['/second.png']));
    expect(added).toEqual([['/late.jpg'], ['/early.jpg'], ['/second.png']]);
    expect(screen.getByText('Bereit')).toBeTruthy();
  });

  it('marks exactly the chosen grid item, inch sizes included', async () => {
    render(<App />);
    await flush();
    const before = bridge.argsOf('sync_menu_check').length;
    act(() => dispatchNativeEvent('menu-action', 'grid_in_6'));
    await flush();
    expect(useCollageStore.getState().gridSizeMm).toBe(6.35);
    const final = new Map<string, boolean>();
    for (const m of bridge.argsOf('sync_menu_check').slice(before)) if (m.id.startsWith('grid_')) final.set(m.id, m.checked);
    expect(final.size).toBe(11);
    expect([...final].filter(([, on]) => on).map(([id]) => id)).toEqual(['grid_in_6']);
    // Choosing the marked item again: the native item flipped its own mark off, the page sets it again.
    const count = bridge.argsOf('sync_menu_check').length;
    act(() => dispatchNativeEvent('menu-action', 'grid_in_6'));
    await flush();
    expect(bridge.argsOf('sync_menu_check').slice(count).filter((m) => m.checked)).toEqual([{ id: 'grid_in_6', checked: true }]);
  });

  it('remembers the wrap method of each mode across switches', async () => {
    render(<App />);
    await flush();
    const wrap = () => useCanvasStore.getState().config.wrapMethod.type;
    act(() => dispatchNativeEvent('menu-action', 'mode_multipanel'));
    act(() => useCanvasStore.getState().setWrapMethod({ type: 'stretch' }));
    act(() => dispatchNativeEvent('menu-action', 'mode_collage'));
    act(() => useCanvasStore.getState().setWrapMethod({ type: 'mirror' }));
    act(() => dispatchNativeEvent('menu-action', 'mode_multipanel'));
    expect(wrap()).toBe('stretch');
    act(() => dispatchNativeEvent('menu-action', 'mode_collage'));
    expect(wrap()).toBe('mirror');
    expect(useCanvasStore.getState().modeWrapMethods.single).toEqual({ type: 'mirror' });
    expect(screen.getByTestId('app-root').dataset.mode).toBe('collage');
  });

  it('opens the About and Settings dialogs from the menu, one at a time, and shows the sidebar tooltip with Ctrl', async () => {
    render(<App />);
    await flush();
    act(() => dispatchNativeEvent('menu-action', 'settings'));
    expect(screen.getByRole('dialog').textContent).toContain('Einstellungen');
    // While a dialog is open the menu's other items do nothing.
    act(() => dispatchNativeEvent('menu-action', 'about'));
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.getByTitle('Sidebar ausblenden (Ctrl+B)')).toBeTruthy();
    expect(screen.getByTitle('Einzelbild (Ctrl+1)')).toBeTruthy();
  });

  it.each([
    ['single', true],
    ['collage', false],
  ])('a fresh image with a print size from its order, in %s mode', async (mode, sets) => {
    const calls: string[] = [];
    const restored: unknown[] = [];
    useCanvasStore.setState({
      restoreImageSettings: (s: unknown) => void restored.push(s),
      autoSelectSize: () => void calls.push('autoSelectSize'),
      refreshQuality: async () => void calls.push('refreshQuality'),
    });
    render(<App />);
    await flush();
    if (mode === 'collage') act(() => dispatchNativeEvent('menu-action', 'mode_collage'));
    const info = {
      width: 6000, height: 3000, dpiX: 300, dpiY: 300, fileName: 'a.jpg',
      plenwickWidth: 300, plenwickHeight: 200, plenwickOrder: 'A17', plenwickItem: '2',
    } as unknown as ImageInfo;
    act(() => useImageStore.setState({ info, isFreshLoad: true }));
    expect(calls).toEqual(['refreshQuality']);
    if (!sets) {
      expect(restored).toEqual([]);
      return;
    }
    const [r] = restored as Array<{ config: { widthMm: number; heightMm: number }; crop: unknown; edgeLabelConfig: { enabled: boolean; customText: string; fields: string[] } }>;
    expect([r.config.widthMm, r.config.heightMm]).toEqual([300, 200]);
    expect(r.crop).toEqual({ x: 750, y: 0, width: 4500, height: 3000 });
    expect(r.edgeLabelConfig.enabled).toBe(true);
    expect(r.edgeLabelConfig.customText).toBe('A17/2');
    expect(r.edgeLabelConfig.fields.at(-1)).toBe('customText');
    expect(r.edgeLabelConfig.fields.filter((f) => f === 'customText')).toHaveLength(1);
  });

  it('a fresh image without an order size picks the canvas size from the image', async () => {
    const calls: unknown[][] = [];
    useCanvasStore.setState({
      autoSelectSize: (...a: unknown[]) => void calls.push(a),
      refreshQuality: async () => {},
    });
    render(<App />);
    await flush();
    const info = { width: 4000, height: 3000, dpiX: 240, dpiY: 240, fileName: 'b.jpg', plenwickWidth: 0, plenwickHeight: 0 } as unknown as ImageInfo;
    act(() => useImageStore.setState({ info, isFreshLoad: false }));
    expect(calls).toEqual([]);
    act(() => useImageStore.setState({ isFreshLoad: true }));
    expect(calls).toEqual([[4000, 3000, 240, 240]]);
  });
});
