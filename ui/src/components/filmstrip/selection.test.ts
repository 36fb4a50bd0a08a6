import { describe, expect, it } from 'vitest';
import { clickSelection, placeMenu, tileWidth, type ClickState } from './selection';

const state = (selected: string[], active: string | null, anchor: string | null): ClickState => ({
  selectedIds: new Set(selected),
  activeImageId: active,
  anchorId: anchor,
});

describe('a click on a strip tile', () => {
  it.each([
    // [what, state, clicked, mods, outcome]
    ['Shift with an anchor selects the range', state([], 'a', 'b'), 'd', { shift: true, ctrl: false }, { kind: 'range', from: 'b', to: 'd' }],
    ['Shift without an anchor is a plain click', state(['x'], 'a', null), 'd', { shift: true, ctrl: false }, { kind: 'activate', activeImageId: 'd', selected: [] }],
    ['Ctrl on an empty selection takes the active image along', state([], 'a', null), 'c', { shift: false, ctrl: true }, { kind: 'toggle', selected: ['a', 'c'] }],
    ['Ctrl on the active image alone selects only it', state([], 'a', null), 'a', { shift: false, ctrl: true }, { kind: 'toggle', selected: ['a'] }],
    ['Ctrl on a selected image takes it out', state(['a', 'c'], 'a', 'c'), 'c', { shift: false, ctrl: true }, { kind: 'toggle', selected: ['a'] }],
    ['a plain click on a selected image keeps the selection', state(['a', 'c'], 'a', 'c'), 'c', { shift: false, ctrl: false }, { kind: 'activate', activeImageId: 'c', selected: ['a', 'c'] }],
    ['a plain click elsewhere clears it', state(['a', 'c'], 'a', 'c'), 'b', { shift: false, ctrl: false }, { kind: 'activate', activeImageId: 'b', selected: [] }],
  ] as const)('%s', (_what, s, id, mods, expected) => {
    const out = clickSelection(s, id, mods);
    expect(out.kind).toBe(expected.kind);
    if (out.kind === 'range') expect(out).toMatchObject(expected);
    else {
      expect([...out.selectedIds].sort()).toEqual([...(expected as { selected: readonly string[] }).selected]);
      expect(out.anchorId).toBe(id);
      if (out.kind === 'activate') expect(out.activeImageId).toBe(id);
    }
  });
});

describe('strip geometry', () => {
  it('tiles follow the aspect within 0.5 … 2.5, 4:3 until it is known', () => {
    expect([tileWidth(6000, 4000), tileWidth(1000, 4000), tileWidth(9000, 1000), tileWidth(undefined, undefined)]).toEqual([96, 32, 160, 85]);
  });

  it('the menu stays 8 px inside the window', () => {
    expect(placeMenu(1270, 790, 160, 80, 1280, 800)).toEqual({ x: 1112, y: 712 });
    expect(placeMenu(2, 3, 160, 80, 1280, 800)).toEqual({ x: 8, y: 8 });
    expect(placeMenu(100, 200, 160, 80, 1280, 800)).toEqual({ x: 100, y: 200 });
  });
});
