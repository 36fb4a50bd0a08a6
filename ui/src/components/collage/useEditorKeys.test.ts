import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useCollageStore } from '../../stores/useCollageStore';
import { useUndoStore } from '../../stores/useUndoStore';
import { handleEditorKey } from './useEditorKeys';

const initial = useCollageStore.getState();
const st = () => useCollageStore.getState();

function press(init: KeyboardEventInit, target: EventTarget = document.body) {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(e, 'target', { value: target });
  const took = handleEditorKey(e);
  return { took, prevented: e.defaultPrevented };
}

beforeEach(() => {
  useCollageStore.setState(initial, true);
  useUndoStore.getState().clearHistory();
});
afterEach(() => document.body.replaceChildren());

describe('collage editor keys', () => {
  it('duplicates with Ctrl+D, selects all with Ctrl+A, moves by 1 or 10 mm, deletes', () => {
    const a = st().addItem({ x: 20, y: 30 });
    st().addItem({ x: 200 });
    st().setActiveItem(a);
    expect(press({ key: 'ArrowRight' }).took).toBe(true);
    expect(press({ key: 'ArrowUp', shiftKey: true }).prevented).toBe(true);
    expect(st().items[0]).toMatchObject({ x: 21, y: 20 });
    expect(press({ key: 'd', ctrlKey: true })).toEqual({ took: true, prevented: true });
    expect(st().items).toHaveLength(3);
    expect(st().items[2]).toMatchObject({ x: 31, y: 30 });
    press({ key: 'a', ctrlKey: true });
    expect(st().selectedItemIds.size).toBe(3);
    press({ key: 'Delete' });
    expect(st().items).toHaveLength(0);
  });

  it('leaves text fields alone and does nothing while a modal dialog is open', () => {
    st().addItem({});
    const input = document.createElement('input');
    document.body.append(input);
    expect(press({ key: 'Backspace' }, input)).toEqual({ took: false, prevented: false });
    expect(press({ key: 'a', ctrlKey: true }, input)).toEqual({ took: false, prevented: false });
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    document.body.append(dialog);
    expect(press({ key: 'Delete' }).took).toBe(false);
    // Still kept from the menu, which would empty the strip.
    expect(press({ key: 'd', ctrlKey: true })).toEqual({ took: false, prevented: true });
    expect(st().items).toHaveLength(1);
  });

  it('with no frames takes no action but keeps Ctrl+D and Ctrl+A from the menu', () => {
    expect(press({ key: 'd', ctrlKey: true })).toEqual({ took: false, prevented: true });
    expect(press({ key: 'A', ctrlKey: true, shiftKey: false })).toEqual({ took: false, prevented: true });
    expect(press({ key: 'ArrowLeft' })).toEqual({ took: false, prevented: false });
  });
});
