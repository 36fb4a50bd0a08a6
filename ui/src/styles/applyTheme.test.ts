import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyFontSize, applyTheme } from './applyTheme';

const root = document.documentElement;

function preferDark(dark: boolean) {
  window.matchMedia = vi.fn().mockReturnValue({ matches: dark }) as never;
}

afterEach(() => {
  root.removeAttribute('data-theme');
  root.style.fontSize = '';
});

describe('applyTheme', () => {
  it.each([
    ['light', false, 'light'],
    ['dark', false, null],
    ['system', false, 'light'],
    ['system', true, null],
    ['blue', false, null],
  ])('%s (system prefers dark: %s) sets data-theme %s', (theme, dark, expected) => {
    preferDark(dark);
    root.setAttribute('data-theme', 'light');
    applyTheme(theme);
    expect(root.getAttribute('data-theme')).toBe(expected);
  });
});

describe('applyFontSize', () => {
  it.each([
    ['small', '12px'],
    ['medium', '13px'],
    ['large', '15px'],
    ['huge', '13px'],
  ])('%s is %s', (size, px) => {
    applyFontSize(size);
    expect(root.style.fontSize).toBe(px);
  });
});
