import type { Languages } from '../../platform/capture';

/** What the site offers for one captured picture, as the capture page keeps it. */
export interface CaptureOptions {
  /** The picture as a data URL; handed back untouched when the capture completes. */
  base64: string;
  /** The pair the site proposes. */
  languages: Languages;
  /** Targets offered for each source; a Map, so no source name can reach an object's own keys. */
  supportedLanguageSet: Map<string, string[]>;
  supportedSourceLanguages: string[];
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];

/**
 * The payload of onReceiveCaptureOptions in the page's form, or null when it holds no picture
 * or no proposed pair. Lists that are not lists of texts are taken as empty, so the dialog
 * never meets a value it cannot draw.
 */
export function readCaptureOptions(payload: unknown): CaptureOptions | null {
  if (!isRecord(payload) || typeof payload.base64 !== 'string' || !isRecord(payload.languages)) {
    return null;
  }
  const { source, target } = payload.languages;
  if (typeof source !== 'string' || typeof target !== 'string') {
    return null;
  }
  const set = isRecord(payload.supportedLanguageSet) ? payload.supportedLanguageSet : {};
  return {
    base64: payload.base64,
    languages: { source, target },
    supportedLanguageSet: new Map(Object.entries(set).map(([key, list]) => [key, texts(list)])),
    supportedSourceLanguages: texts(payload.supportedSourceLanguages),
  };
}
