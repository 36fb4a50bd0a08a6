import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { useFilmstripStore, type FilmstripImage } from '../../stores/useFilmstripStore';
import { Filmstrip } from './Filmstrip';

const initialStrip = useFilmstripStore.getState();
const entry = (id: string, thumb = true): FilmstripImage => ({
  id,
  path: `/p/${id}.jpg`,
  fileName: `${id}.jpg`,
  thumbnailUrl: thumb ? `data:image/jpeg;base64,${id}` : null,
  sourcePreviewUrl: null,
  info: null,
  settings: null as never,
});

let calls: string[];
beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  calls = [];
  // The store's own actions are tested elsewhere; here only which one a key or click reaches.
  useFilmstripStore.setState({
    ...initialStrip,
    images: ['a', 'b', 'c'].map((id) => entry(id)),
    activeImageId: 'b',
    selectedIds: new Set<string>(),
    setActiveImage: (id) => {
      calls.push(`activate ${id}`);
      useFilmstripStore.setState({ activeImageId: id });
    },
    removeSelectedOrActive: () => calls.push('remove'),
    clearAll: () => calls.push('clearAll'),
  });
  window.__vrlAppMode = 'single';
});
afterEach(() => {
  cleanup();
  document.querySelectorAll('[data-test-modal]').forEach((e) => e.remove());
});

const key = (k: string, init: KeyboardEventInit = {}) =>
  act(() => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }));
  });

describe('strip keys', () => {
  it('walk, select, remove and clear in single mode', () => {
    render(<Filmstrip />);
    key('ArrowRight');
    key('ArrowRight');
    key('Home');
    key('ArrowLeft');
    key('End');
    key('Delete');
    key('d', { ctrlKey: true });
    key('a', { ctrlKey: true });
    expect(calls).toEqual(['activate c', 'activate c', 'activate a', 'activate a', 'activate c', 'remove', 'clearAll']);
    expect(useFilmstripStore.getState().selectedIds.size).toBe(3);
  });

  it('rest while a dialog is open, in a text field, with the Super key only, and in the collage for Delete and Ctrl+D', () => {
    render(<Filmstrip />);
    const modal = document.createElement('div');
    modal.setAttribute('role', 'dialog');
    modal.setAttribute('aria-modal', 'true');
    modal.dataset.testModal = '';
    document.body.appendChild(modal);
    key('ArrowRight');
    key('Delete');
    modal.remove();
    const input = document.createElement('input');
    input.dataset.testModal = '';
    document.body.appendChild(input);
    act(() => {
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true, cancelable: true }));
    });
    key('a', { metaKey: true });
    window.__vrlAppMode = 'collage';
    key('Delete');
    key('d', { ctrlKey: true });
    key('ArrowRight');
    window.__vrlAppMode = 'multipanel';
    key('ArrowRight');
    expect(calls).toEqual([]);
    expect(useFilmstripStore.getState().selectedIds.size).toBe(0);
  });
});

describe('pointer on tiles', () => {
  const tile = (id: string) =>
    screen.getAllByTestId('filmstrip-item').find((e) => e.dataset.imageId === id)!.querySelector('.vrl-filmstrip-tile')!;

  it('a press that moves beyond 5 px drags the image out with the window events; a short one clicks', () => {
    render(<Filmstrip />);
    const seen: { type: string; detail: unknown }[] = [];
    const note = (e: Event) => seen.push({ type: e.type, detail: (e as CustomEvent).detail });
    window.addEventListener('vrl-drag-move', note);
    window.addEventListener('vrl-drag-drop', note);
    fireEvent.mouseDown(tile('c'), { button: 0, clientX: 100, clientY: 50 });
    fireEvent.mouseMove(window, { clientX: 103, clientY: 52 });
    expect(seen).toEqual([]);
    fireEvent.mouseMove(window, { clientX: 104, clientY: 52 });
    expect(window.__vrlDragActive).toBe(true);
    expect(window.__vrlDragImageId).toBe('c');
    fireEvent.mouseUp(window, { clientX: 300, clientY: 200 });
    expect(seen).toEqual([
      { type: 'vrl-drag-move', detail: { x: 104, y: 52 } },
      { type: 'vrl-drag-drop', detail: { x: 300, y: 200, imageId: 'c' } },
    ]);
    expect(window.__vrlDragActive).toBe(false);
    expect(calls).toEqual([]);

    fireEvent.mouseDown(tile('a'), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 12, clientY: 13 });
    fireEvent.mouseUp(window, { clientX: 12, clientY: 13 });
    expect(calls).toEqual(['activate a']);
    window.removeEventListener('vrl-drag-move', note);
    window.removeEventListener('vrl-drag-drop', note);
  });

  it('Ctrl-clicks build a selection with the active image, Shift extends it from the anchor', () => {
    render(<Filmstrip />);
    fireEvent.mouseDown(tile('c'), { button: 0, ctrlKey: true });
    fireEvent.mouseUp(window);
    expect([...useFilmstripStore.getState().selectedIds].sort()).toEqual(['b', 'c']);
    expect(screen.getByTestId('filmstrip-counter').textContent).toContain('2 selected');
    fireEvent.mouseDown(tile('a'), { button: 0, shiftKey: true });
    fireEvent.mouseUp(window);
    expect([...useFilmstripStore.getState().selectedIds].sort()).toEqual(['a', 'b', 'c']);
    expect(screen.getAllByRole('img').every((img) => img.getAttribute('draggable') === 'false')).toBe(true);
  });
});
