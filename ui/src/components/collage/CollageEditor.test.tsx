import { afterEach, beforeEach, describe, expect, it, onTestFinished } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import '../../i18n';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { useUndoStore } from '../../stores/useUndoStore';
import { CollageEditor } from './CollageEditor';

const initial = useCollageStore.getState();
const st = () => useCollageStore.getState();
// jsdom measures nothing: the editor keeps its 800 x 600 area, so a 600 mm face is drawn at R px/mm.
const R = Math.min((800 - 2 * 40 - 72) / 600, (600 - 2 * 40) / 400, 4);
let bridge: FakeBridge;

beforeEach(() => {
  useCollageStore.setState(initial, true);
  useUndoStore.getState().clearHistory();
  useCanvasStore.setState({ config: { ...useCanvasStore.getState().config, widthMm: 600, heightMm: 400 } });
  useFilmstripStore.setState({ images: [], activeImageId: 'fs-1', selectedIds: new Set(['fs-1']) } as never);
  bridge = installFakeBridge({ 'plugin:window|set_page_keys': () => null });
});
afterEach(() => {
  cleanup();
  bridge.uninstall();
});

const frameEl = (id: string) => document.querySelector(`[data-frame-id="${id}"]`)!;
const press = (el: Element, init: MouseEventInit = {}) => {
  fireEvent.mouseDown(el, { button: 0, ...init });
  fireEvent.mouseUp(el, init);
};

describe('collage editor', () => {
  it('tells the window it holds Ctrl+D and Ctrl+A while it is shown', () => {
    const { unmount } = render(<CollageEditor />);
    unmount();
    expect(bridge.argsOf('plugin:window|set_page_keys')).toEqual([{ held: true }, { held: false }]);
  });

  it('selects by click and Ctrl-click, clears on a click on the bare canvas, and empties the strip selection', () => {
    const [a, b, c] = [st().addItem({ x: 10 }), st().addItem({ x: 200 }), st().addItem({ x: 400 })];
    render(<CollageEditor />);
    press(frameEl(a));
    expect(st().activeItemId).toBe(a);
    expect(useFilmstripStore.getState()).toMatchObject({ activeImageId: null });
    expect(useFilmstripStore.getState().selectedIds.size).toBe(0);
    press(frameEl(b), { ctrlKey: true });
    expect([...st().selectedItemIds].sort()).toEqual([a, b].sort());
    expect(st().activeItemId).toBe(b);
    press(frameEl(a), { ctrlKey: true });
    expect([...st().selectedItemIds]).toEqual([b]);
    // A plain press on a frame outside the selection makes it the selection.
    press(frameEl(c));
    expect([...st().selectedItemIds]).toEqual([c]);
    press(screen.getByTestId('collage-canvas'));
    expect(st().selectedItemIds.size).toBe(0);
    expect(st().activeItemId).toBeNull();
  });

  it('drops a strip image into the topmost frame under the mouse, else onto the ground', () => {
    const rect = Element.prototype.getBoundingClientRect;
    Element.prototype.getBoundingClientRect = function (this: Element) {
      if ((this as HTMLElement).dataset?.testid !== 'collage-canvas') return rect.call(this);
      return { left: 0, top: 0, right: 600 * R, bottom: 400 * R, width: 600 * R, height: 400 * R, x: 0, y: 0 } as DOMRect;
    };
    onTestFinished(() => {
      Element.prototype.getBoundingClientRect = rect;
    });
    const low = st().addItem({ x: 0, y: 0, widthMm: 200, heightMm: 200 });
    const high = st().addItem({ x: 100, y: 100, widthMm: 200, heightMm: 200 });
    render(<CollageEditor />);
    act(() => {
      window.dispatchEvent(new CustomEvent('vrl-drag-move', { detail: { x: 150 * R, y: 150 * R } }));
    });
    expect(frameEl(high).getAttribute('style')).toMatch(/2\.5px solid/);
    act(() => {
      window.dispatchEvent(new CustomEvent('vrl-drag-drop', { detail: { x: 150 * R, y: 150 * R, imageId: 'fs-a' } }));
    });
    expect(st().items.map((f) => f.imageId)).toEqual([null, 'fs-a']);
    expect(low).not.toBe(high);
    act(() => {
      window.dispatchEvent(new CustomEvent('vrl-drag-drop', { detail: { x: 500 * R, y: 350 * R, imageId: 'fs-b' } }));
    });
    expect(st().backgroundImageId).toBe('fs-b');
    act(() => {
      window.dispatchEvent(new CustomEvent('vrl-drag-drop', { detail: { x: 700 * R, y: 350 * R, imageId: 'fs-c' } }));
    });
    expect(st().backgroundImageId).toBe('fs-b');
  });

  it('offers align, distribute and match only for two or more selected frames', () => {
    const [a, b] = [st().addItem({ x: 10 }), st().addItem({ x: 200, y: 50 })];
    render(<CollageEditor />);
    fireEvent.contextMenu(frameEl(a));
    expect(screen.getByTestId('collage-frame-menu').querySelectorAll('.vrl-collage-menu-icon')).toHaveLength(0);
    fireEvent.mouseDown(document.body);
    act(() => st().setSelection([a, b], a));
    fireEvent.contextMenu(frameEl(b));
    const icons = [...screen.getByTestId('collage-frame-menu').querySelectorAll('.vrl-collage-menu-icon')] as HTMLButtonElement[];
    expect(icons).toHaveLength(11);
    expect(icons.filter((i) => i.disabled).map((i) => i.title).length).toBe(2);
    fireEvent.click(icons[2]); // align right
    expect(st().items.map((f) => f.x)).toEqual([200, 200]);
    expect(screen.queryByTestId('collage-frame-menu')).toBeNull();
  });
});
