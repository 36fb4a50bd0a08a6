import { afterEach, describe, expect, it, vi } from 'vitest';
import { handleMenuAction, handleWindowKey } from './dispatch';
import { isEditableTarget, isModalOpen } from './keyGuard';
import { ACTIONS, actionForKey, keyConflicts } from './registry';
import type { Action, ActionContext } from './types';
import { useCollageStore } from '../stores/useCollageStore';
import { useFilmstripStore } from '../stores/useFilmstripStore';

const key = (k: string, mods: Partial<KeyboardEventInit> = {}) =>
  new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods });

// Every key a person can press with every combination of the four modifiers.
function allPresses(): KeyboardEvent[] {
  const keys = [
    ...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,.-+=/;\'[]\\`!@#$%^&*()',
    'Backspace', 'Delete', 'Enter', 'Escape', 'Tab', ' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'F5', 'F11',
  ];
  const out: KeyboardEvent[] = [];
  for (const k of keys)
    for (let m = 0; m < 16; m++)
      out.push(key(k, { ctrlKey: !!(m & 1), shiftKey: !!(m & 2), altKey: !!(m & 4), metaKey: !!(m & 8) }));
  return out;
}

function context(mode = 'single'): ActionContext & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    appMode: () => mode,
    setAppMode: (m) => log.push(`mode:${m}`),
    toggleSidebar: () => log.push('sidebar'),
    openAbout: () => log.push('about'),
    openSettings: () => log.push('settings'),
  };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the action table', () => {
  it('gives no key to two actions', () => {
    expect(keyConflicts(allPresses())).toEqual([]);
  });

  it('reports a key that two actions claim', () => {
    const twice: Action[] = [
      { name: 'one', key: (e) => e.ctrlKey && e.key === 'k', run: () => {} },
      { name: 'two', key: (e) => e.ctrlKey && e.key.toLowerCase() === 'k', run: () => {} },
    ];
    expect(keyConflicts(allPresses(), twice)).toContainEqual(['Ctrl+k', ['one', 'two']]);
  });

  it('names each action and each menu item once', () => {
    const names = ACTIONS.map((a) => a.name);
    const menuIds = ACTIONS.flatMap((a) => (a.menuId ? [a.menuId] : []));
    expect(new Set(names).size).toBe(names.length);
    expect(new Set(menuIds).size).toBe(menuIds.length);
  });

  it.each([
    ['z', {}, 'undo'],
    ['Z', { shiftKey: true }, 'redo'],
    ['z', { shiftKey: true }, 'redo'], // Caps Lock with Shift reports a small letter
    ['Z', {}, undefined], // Caps Lock alone is not Shift
    ['1', {}, 'mode_single'],
    ['2', {}, 'mode_multipanel'],
    ['3', {}, 'mode_collage'],
    ['b', {}, 'toggle_sidebar'],
    ['o', {}, 'open_image'],
    ['e', {}, 'export'],
    ['8', {}, 'view_source'],
    ['9', {}, 'view_print'],
    ['0', {}, 'view_assembly'],
    ['F', { shiftKey: true }, 'fullscreen'],
  ])('Ctrl+%s %o runs %s', (k, mods, name) => {
    expect(actionForKey(key(k, { ctrlKey: true, ...mods }))?.name).toBe(name);
  });

  it('does not take the Super key for Ctrl', () => {
    for (const k of ['z', '1', 'b', 'o', 'e']) expect(actionForKey(key(k, { metaKey: true }))).toBeUndefined();
  });
});

describe('the window key guard', () => {
  it.each([
    ['<input>', true],
    ['<input type="number">', true],
    ['<input type="range">', true],
    ['<input type="checkbox">', false],
    ['<input type="radio">', false],
    ['<textarea></textarea>', true],
    ['<select><option>a</option></select>', true],
    ['<div contenteditable="true"><span>x</span></div>', true],
    ['<button>b</button>', false],
    ['<div>plain</div>', false],
  ])('%s is editable: %s', (html, editable) => {
    document.body.innerHTML = html;
    const deepest = document.body.querySelector('span') ?? document.body.firstElementChild;
    expect(isEditableTarget(deepest)).toBe(editable);
  });

  it('skips keys from fields, keys already handled and keys while a dialog is open', () => {
    const ctx = context();
    document.body.innerHTML = '<input id="f"><div id="d"></div>';
    const field = document.getElementById('f')!;
    const press = (target: Element, e: KeyboardEvent) => {
      target.dispatchEvent(e);
      return handleWindowKey(e, ctx);
    };

    expect(press(field, key('b', { ctrlKey: true }))).toBe(false);
    const handled = key('b', { ctrlKey: true });
    handled.preventDefault();
    expect(press(document.body, handled)).toBe(false);

    const e = key('b', { ctrlKey: true });
    expect(press(document.body, e)).toBe(true);
    expect(e.defaultPrevented).toBe(true);
    expect(ctx.log).toEqual(['sidebar']);

    document.getElementById('d')!.outerHTML = '<div role="dialog" aria-modal="true"></div>';
    expect(isModalOpen()).toBe(true);
    expect(press(document.body, key('b', { ctrlKey: true }))).toBe(false);
    handleMenuAction('toggle_sidebar', ctx);
    expect(ctx.log).toEqual(['sidebar']);
  });
});

describe('the menu road', () => {
  it('runs the same action as the key', () => {
    const keyed = context();
    const menu = context();
    for (const [k, id] of [['1', 'mode_single'], ['2', 'mode_multipanel'], ['3', 'mode_collage'], ['b', 'toggle_sidebar']]) {
      handleWindowKey(key(k, { ctrlKey: true }), keyed);
      handleMenuAction(id, menu);
    }
    handleMenuAction('about', menu);
    handleMenuAction('settings', menu);
    handleMenuAction('no_such_item', menu);
    handleMenuAction(42, menu);
    expect(menu.log).toEqual([...keyed.log, 'about', 'settings']);
  });

  it('gives undo and redo to a focused text field, whose keys the menu took', () => {
    document.body.innerHTML = '<input id="f">';
    document.getElementById('f')!.focus();
    const exec = vi.fn(() => true);
    document.execCommand = exec;
    handleMenuAction('undo', context());
    handleMenuAction('redo', context());
    // Also inside a dialog, which otherwise keeps the menu's actions away from the page.
    document.body.innerHTML = '<div role="dialog" aria-modal="true"><input id="g"></div>';
    document.getElementById('g')!.focus();
    handleMenuAction('undo', context());
    expect(exec.mock.calls).toEqual([['undo'], ['redo'], ['undo']]);
  });
});

describe('Ctrl+D, which GTK hands to the menu item "clear_all"', () => {
  it('empties the strip outside the collage and duplicates frames inside it, never emptying the strip there', () => {
    const calls: string[] = [];
    const strip = useFilmstripStore.getState();
    const collage = useCollageStore.getState();
    useFilmstripStore.setState({ clearAll: () => void calls.push('strip cleared') });
    useCollageStore.setState({ duplicateSelectedItems: () => void calls.push('frames duplicated') });
    try {
      handleMenuAction('clear_all', context('single'));
      useCollageStore.setState({ items: [] });
      handleMenuAction('clear_all', context('collage'));
      useCollageStore.setState({ items: collage.items.length ? collage.items : ([{}] as never) });
      handleMenuAction('clear_all', context('collage'));
      expect(calls).toEqual(['strip cleared', 'frames duplicated']);
    } finally {
      useFilmstripStore.setState(strip, true);
      useCollageStore.setState(collage, true);
    }
  });
});

describe('opening one file from the toolbar or the recent files', () => {
  it('adds it through the strip and shows it; a file already in the strip only becomes active', async () => {
    const { openInStrip } = await import('./files');
    const strip = useFilmstripStore.getState();
    const calls: string[] = [];
    const entry = (id: string, path: string) => ({ id, path }) as never;
    useFilmstripStore.setState({
      images: [entry('a', '/p/a.jpg')],
      activeImageId: 'a',
      setActiveImage: (id: string) => {
        calls.push(`active ${id}`);
        useFilmstripStore.setState({ activeImageId: id });
      },
      addImages: async (paths: string[]) => {
        calls.push(`add ${paths.join(',')}`);
        useFilmstripStore.setState((s) => ({ images: [...s.images, entry('b', paths[0])] }));
      },
    });
    try {
      await openInStrip('/p/b.jpg');
      await openInStrip('/p/a.jpg');
      await openInStrip('/p/a.jpg');
      expect(calls).toEqual(['add /p/b.jpg', 'active b', 'active a']);
    } finally {
      useFilmstripStore.setState(strip, true);
    }
  });
});
