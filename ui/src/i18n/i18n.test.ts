/// <reference types="vite/client" />
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { de } from './de';
import { en } from './en';
import i18n, { initialLanguage, LANGUAGE_STORAGE_KEY, sendMenuLanguage, syncMenuCheck } from './index';
import { resetMenuChecks } from './menuChecks';

type Table = Record<string, Record<string, string>>;

function keysOf(table: Table): string[] {
  return Object.entries(table).flatMap(([ns, texts]) => Object.keys(texts).map((k) => `${ns}.${k}`)).sort();
}

// Every source file of the page as text, tests left out.
const sources = Object.entries(
  import.meta.glob<string>(['../**/*.ts', '../**/*.tsx', '!../**/*.test.ts', '!../**/*.test.tsx'], {
    query: '?raw',
    import: 'default',
    eager: true,
  }),
);

// t('ns.key'), i18n.t(`ns.key`), i18nKey="ns.key" and key fields of tables (labelKey: 'ns.key');
// keys built at run time are not seen.
const KEY_USE = /(?:\bt\(\s*|i18nKey=\{?\s*|\b\w*Key\s*:\s*)(['"`])([A-Za-z]\w*\.\w+)\1/g;

// Runs first: nothing has changed the language yet.
it('keeps the initial language out of local storage', () => {
  expect(i18n.isInitialized).toBe(true);
  expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBeNull();
});

describe('translation tables', () => {
  it('German and English hold the same keys, every text a non-empty string', () => {
    expect(keysOf(en as Table)).toEqual(keysOf(de as Table));
    for (const table of [de, en] as Table[]) {
      for (const [ns, texts] of Object.entries(table)) {
        for (const [key, text] of Object.entries(texts)) {
          expect(typeof text === 'string' && text.length > 0, `${ns}.${key}`).toBe(true);
        }
      }
    }
  });

  it('every key the page asks for exists', () => {
    const known = new Set(keysOf(de as Table));
    const missing: string[] = [];
    expect(sources.length).toBeGreaterThan(20);
    for (const [file, text] of sources) {
      for (const m of text.matchAll(KEY_USE)) {
        if (!known.has(m[2])) missing.push(`${m[2]} (${file})`);
      }
    }
    expect(missing).toEqual([]);
  });

  it('fills placeholders unescaped, picks the plural partner for counts other than 1, falls back to English', async () => {
    await i18n.changeLanguage('de');
    expect(i18n.t('toolbar.toggleSidebar', { action: i18n.t('toolbar.hide') })).toBe('Sidebar ausblenden');
    expect(i18n.t('update.available', { version: '<26>' })).toBe('Version <26> ist verfügbar');
    expect([1, 2, 0].map((count) => i18n.t('quality.imageCount', { count }))).toEqual(['1 Bild', '2 Bilder', '0 Bilder']);
    await i18n.changeLanguage('en');
    expect([1, 2].map((count) => i18n.t('quality.imageCount', { count }))).toEqual(['1 image', '2 images']);
    await i18n.changeLanguage('fr');
    expect(i18n.t('app.ready')).toBe('Ready');
    expect(i18n.t('nope.missing')).toBe('nope.missing');
  });
});

describe('language', () => {
  let bridge: FakeBridge;

  beforeEach(() => {
    localStorage.clear();
    resetMenuChecks();
    bridge = installFakeBridge({ set_menu_language: () => null, sync_menu_check: () => null });
  });

  afterEach(() => {
    bridge.uninstall();
    vi.restoreAllMocks();
  });

  it.each([
    [null, 'de-DE', 'de'],
    [null, 'de-AT', 'de'],
    [null, 'fr-FR', 'en'],
    [null, 'en-US', 'en'],
    ['en', 'de-DE', 'en'],
    ['xx', 'de-DE', 'xx'],
  ])('stored %s with browser %s gives %s', (stored, browser, expected) => {
    if (stored) localStorage.setItem(LANGUAGE_STORAGE_KEY, stored);
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(browser);
    expect(initialLanguage()).toBe(expected);
  });

  it('a change is stored and rebuilds the menu, whose check marks are then sent again', async () => {
    await i18n.changeLanguage('de');
    await syncMenuCheck('toggle_sidebar', true);
    await syncMenuCheck('magnifier', false);
    bridge.calls.length = 0;
    await i18n.changeLanguage('en');
    await sendMenuLanguage('en');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en');
    const sent = bridge.calls.slice(0, 3);
    expect(sent).toEqual([
      { cmd: 'set_menu_language', args: { lang: 'en' } },
      { cmd: 'sync_menu_check', args: { id: 'toggle_sidebar', checked: true } },
      { cmd: 'sync_menu_check', args: { id: 'magnifier', checked: false } },
    ]);
  });

  it('the document carries the page language', async () => {
    await i18n.changeLanguage('en');
    expect(document.documentElement.lang).toBe('en');
    await i18n.changeLanguage('de');
    expect(document.documentElement.lang).toBe('de');
  });

  it('a failing menu rebuild is ignored and sends no marks', async () => {
    await syncMenuCheck('magnifier', true);
    bridge.calls.length = 0;
    bridge.on('set_menu_language', () => {
      throw 'no menu';
    });
    await expect(sendMenuLanguage('de')).resolves.toBeUndefined();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['set_menu_language']);
  });
});
