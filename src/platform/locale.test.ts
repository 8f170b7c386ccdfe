import { describe, expect, it } from 'vitest';
import { localeFromTag } from './locale';

describe('localeFromTag', () => {
  it.each<[tag: string | null | undefined, locale: string]>([
    ['ko-KR', 'ko'],
    ['ko', 'ko'],
    ['en-US', 'en'],
    ['ja-JP', 'ja'],
    ['vi-VN', 'vi'],
    ['id-ID', 'id'],
    // Chinese goes by script or region, with or without a region after the script.
    ['zh-Hans', 'cn'],
    ['zh-Hans-CN', 'cn'],
    ['zh-CN', 'cn'],
    ['zh-Hant', 'tw'],
    ['zh-Hant-TW', 'tw'],
    ['zh-TW', 'tw'],
    ['zh-HK', 'en'],
    ['zh', 'en'],
    // Languages the pages do not have, and tags that are not language tags.
    ['pt-BR', 'en'],
    ['fr', 'en'],
    ['', 'en'],
    ['-KR', 'en'],
    // Case-sensitive, as the system reports canonical tags.
    ['KO-kr', 'en'],
    ['zh-hans', 'en'],
    // Only "no locale at all" keeps the default.
    [null, 'ko'],
    [undefined, 'ko'],
  ])('%j gives %s', (tag, locale) => {
    expect(localeFromTag(tag)).toBe(locale);
  });
});
