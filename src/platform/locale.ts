import { DEFAULT_LOCALE, SUPPORTED_LOCALES, type Locale } from '../constants';

function isSupported(code: string): code is Locale {
  return (SUPPORTED_LOCALES as readonly string[]).includes(code);
}

/**
 * The pages' language for a system language tag. Chinese goes by script or region; every
 * other tag by its language part; no tag at all keeps the default, and an unsupported
 * language (the empty tag included) gets English. Case-sensitive on purpose: the system
 * reports tags in their canonical case.
 */
export function localeFromTag(tag: string | null | undefined): Locale {
  if (tag === null || tag === undefined) {
    return DEFAULT_LOCALE;
  }
  if (tag.startsWith('zh-Hans') || tag.startsWith('zh-CN')) {
    return 'cn';
  }
  if (tag.startsWith('zh-Hant') || tag.startsWith('zh-TW')) {
    return 'tw';
  }
  const language = tag.split('-', 1)[0];
  return isSupported(language) ? language : 'en';
}
