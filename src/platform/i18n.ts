import i18next, { type i18n, type Resource } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { DEFAULT_LOCALE, SUPPORTED_LOCALES, type Locale } from '../constants';
import cn from '../langs/cn.json';
import en from '../langs/en.json';
import id from '../langs/id.json';
import ja from '../langs/ja.json';
import ko from '../langs/ko.json';
import tw from '../langs/tw.json';
import vi from '../langs/vi.json';

export const NAMESPACES = ['common', 'desktop', 'error'] as const;

export type Namespace = (typeof NAMESPACES)[number];

export type LanguageFile = Record<Namespace, Record<string, string>>;

export const LANGUAGE_FILES: Record<Locale, LanguageFile> = { ko, en, ja, cn, tw, vi, id };

/**
 * A text library instance for one page. No language is chosen here: texts resolve in the
 * fallback language until the page's locale arrives.
 */
export function createTexts(files: Partial<Record<string, LanguageFile>> = LANGUAGE_FILES): i18n {
  const instance = i18next.createInstance();
  void instance.use(initReactI18next).init({
    resources: files as Resource,
    supportedLngs: [...SUPPORTED_LOCALES],
    fallbackLng: DEFAULT_LOCALE,
    ns: [...NAMESPACES],
    defaultNS: false,
    nsSeparator: '.',
    // Keys never hold a dot; without a key separator a key can never be read as a path.
    keySeparator: false,
    interpolation: { escapeValue: false },
    // Inline resources: ready before the first render.
    initAsync: false,
    // Mark-up texts use <br/> and <br>; both must render as line breaks.
    react: { transKeepBasicHtmlNodesFor: ['br'] },
  });
  return instance;
}
