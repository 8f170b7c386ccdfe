import type { TFunction } from 'i18next';

/** The display name of a language identifier: the text "common.LANG_" + the id in upper case. */
export function languageLabel(t: TFunction, id: string): string {
  return t(`common.LANG_${id.toUpperCase()}`);
}
