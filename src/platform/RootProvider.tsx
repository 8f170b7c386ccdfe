import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import type { i18n as TextLibrary } from 'i18next';
import { DEFAULT_LOCALE, type Locale } from '../constants';
import { localeFromTag } from './locale';
import { osLocale } from './native';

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
 * Holds the page's language: the default first, then, once, what the system locale maps to.
 * Every change is applied to the text library. Without a system locale the default stays.
 */
export function RootProvider({ i18n, children }: { i18n: TextLibrary; children?: ReactNode }) {
  const [locale, setLocale] = useState<Locale>(DEFAULT_LOCALE);

  useEffect(() => {
    let live = true;
    osLocale().then(
      (tag) => live && setLocale(localeFromTag(tag)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    void i18n.changeLanguage(locale);
    // Screen readers and font fallback (Han glyphs differ between ja, zh-CN and zh-TW) read it.
    document.documentElement.lang = HTML_LANG[locale];
  }, [i18n, locale]);

  return <LocaleContext.Provider value={{ locale, setLocale }}>{children}</LocaleContext.Provider>;
}
