import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { dispatchNativeEvent } from '../../bridge';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import App from './App';

let bridge: FakeBridge;
let added: string[][];
const initialStrip = useFilmstripStore.getState();
const initialCanvas = useCanvasStore.getState();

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
});
