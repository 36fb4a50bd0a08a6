// The translation set-up: both tables as one "translation" namespace per language, the language
// chosen from local storage or the browser, and the native menu kept in the same language.
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { invoke } from '../bridge';
import { de } from './de';
import { en } from './en';
import { resendMenuChecks } from './menuChecks';

export { syncMenuCheck, menuCheckStates, resendMenuChecks } from './menuChecks';
export type { Translations } from './de';

export const LANGUAGE_STORAGE_KEY = 'vrl-language';

/** The stored choice as it stands, else German for a German browser and English for any other. */
export function initialLanguage(): string {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(LANGUAGE_STORAGE_KEY);
  } catch {
    stored = null;
  }
  if (stored) return stored;
  const browser = (typeof navigator !== 'undefined' && navigator.language) || '';
  return browser.split('-')[0] === 'de' ? 'de' : 'en';
}

// Menu rebuilds run one after another, each followed by its check marks, so a quick second change
// cannot interleave its marks with the first rebuild.
let menuLanguageChain: Promise<void> = Promise.resolve();

/** Rebuilds the native menu in the language, then restores its check marks. Failures are ignored. */
export function sendMenuLanguage(lang: string): Promise<void> {
  menuLanguageChain = menuLanguageChain.then(async () => {
    try {
      await invoke('set_menu_language', { lang });
    } catch {
      return;
    }
    await resendMenuChecks();
  });
  return menuLanguageChain;
}

void i18n.use(initReactI18next).init({
  resources: { de: { translation: de }, en: { translation: en } },
  lng: initialLanguage(),
  fallbackLng: 'en',
  interpolation: { escapeValue: false },
  initAsync: false,
  returnNull: false,
});

void sendMenuLanguage(i18n.language);

// The document's language follows the page's, for hyphenation and for screen readers.
function markDocumentLanguage(lng: string): void {
  if (typeof document !== 'undefined') document.documentElement.lang = lng;
}
markDocumentLanguage(i18n.language);

i18n.on('languageChanged', (lng) => {
  try {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, lng);
  } catch {
    // storage unavailable: the choice holds for this run only
  }
  markDocumentLanguage(lng);
  void sendMenuLanguage(lng);
});

/** Changes the page's language; the menu and local storage follow through the notification. */
export function setLanguage(lang: 'de' | 'en'): Promise<unknown> {
  return i18n.changeLanguage(lang);
}

export default i18n;
