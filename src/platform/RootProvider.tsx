import {
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useState,
  type ReactNode,
} from 'react';
import type { i18n as TextLibrary } from 'i18next';
import { DEFAULT_LOCALE, type Locale } from '../constants';
import { localeFromTag } from './locale';
import { handedOverOs, osLocale } from './native';

interface LocaleState {
  locale: Locale;
  setLocale: (locale: Locale) => void;
}

const LocaleContext = createContext<LocaleState>({
  locale: DEFAULT_LOCALE,
  setLocale: () => {},
});

const HTML_LANG: Record<Locale, string> = {
  ko: 'ko',
  en: 'en',
  ja: 'ja',
  cn: 'zh-CN',
  tw: 'zh-TW',
  vi: 'vi',
  id: 'id',
};

/** The page's language code and a way to change it. */
export function useLocale(): LocaleState {
  return useContext(LocaleContext);
}

/**
 * Holds the page's language. It starts with what the system locale handed over with the page
 * API maps to, applied before anything renders, so that the first paint already speaks it;
 * without a hand-over (an older shell) it starts with the default and asks the system once.
 * Every change is applied to the text library. Without a system locale the default stays.
 */
export function RootProvider({ i18n, children }: { i18n: TextLibrary; children?: ReactNode }) {
  const [handedOver] = useState(() => {
    const given = handedOverOs();
    return given === undefined ? undefined : localeFromTag(given.locale);
  });
  const [locale, setLocale] = useState<Locale>(() => {
    const first = handedOver ?? DEFAULT_LOCALE;
    applyLocale(i18n, first);
    return first;
  });

  useEffect(() => {
    if (handedOver !== undefined) {
      return;
    }
    let live = true;
    osLocale().then(
      (tag) => live && setLocale(localeFromTag(tag)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [handedOver]);

  useLayoutEffect(() => applyLocale(i18n, locale), [i18n, locale]);

  return <LocaleContext.Provider value={{ locale, setLocale }}>{children}</LocaleContext.Provider>;
}

function applyLocale(i18n: TextLibrary, locale: Locale): void {
  // Inline resources: the text library switches at once.
  void i18n.changeLanguage(locale);
  // Screen readers and font fallback (Han glyphs differ between ja, zh-CN and zh-TW) read it.
  document.documentElement.lang = HTML_LANG[locale];
}
