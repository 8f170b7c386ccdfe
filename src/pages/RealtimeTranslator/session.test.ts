import { describe, expect, it } from 'vitest';
import {
  addSegment,
  applyError,
  applyInitData,
  applyStatus,
  errorCode,
  errorHandling,
  INITIAL_SESSION,
  MAX_SUBTITLES,
  type RecognizedSegment,
  type SessionState,
  type SubtitleLine,
} from './session';

const seg = (recognized: string, isSegmented: boolean, translated = `t:${recognized}`) => ({
  recognized,
  translated,
  isSegmented,
  startMs: 0,
});

/** The list after feeding the results in turn, as recognized text and final flag. */
function feed(results: RecognizedSegment[], limit?: number) {
  let list: readonly SubtitleLine[] = [];
  for (const r of results) list = addSegment(list, r, limit);
  return list.map((r) => [r.recognized, r.isSegmented]);
}

describe('subtitle rule', () => {
  it.each<[string, RecognizedSegment[], unknown[]]>([
    ['an empty final result first leaves the list empty', [seg('', true)], []],
    [
      'partials then the final of one piece make one final line',
      [seg('Hel', false), seg('Hello', false), seg('Hello the', false), seg('Hello there', true)],
      [['Hello there', true]],
    ],
    [
      'a partial after a final opens a second line',
      [seg('One', true), seg('Tw', false)],
      [
        ['One', true],
        ['Tw', false],
      ],
    ],
    [
      'a final after a final is appended',
      [seg('One', true), seg('Two', true)],
      [
        ['One', true],
        ['Two', true],
      ],
    ],
    [
      'an empty final after a final holds the place, and the next result takes it',
      [seg('One', true), seg('', true), seg('Two', false)],
      [
        ['One', true],
        ['Two', false],
      ],
    ],
    [
      'an empty final over a partial turns it into a placeholder',
      [seg('One', true), seg('Tw', false), seg('', true)],
      [
        ['One', true],
        ['', false],
      ],
    ],
  ])('%s', (_, results, expected) => {
    expect(feed(results)).toEqual(expected);
  });

  it('keeps the newest lines once a long session passes the bound', () => {
    const results = Array.from({ length: 12 }, (_, i) => seg(`line ${i + 1}`, true));
    const list = feed(results, 5);
    expect(list.map(([text]) => text)).toEqual([
      'line 8',
      'line 9',
      'line 10',
      'line 11',
      'line 12',
    ]);
    // The page's own bound, over a session far longer than it.
    let long: readonly SubtitleLine[] = [];
    for (let i = 0; i < MAX_SUBTITLES * 3; i++) {
      long = addSegment(long, seg(`p${i}`, false));
      long = addSegment(long, seg(`f${i}`, true));
    }
    expect(long).toHaveLength(MAX_SUBTITLES);
    expect(long[long.length - 1].recognized).toBe(`f${MAX_SUBTITLES * 3 - 1}`);
  });

  it('gives each line an id that stays with it through rewrites and trimming', () => {
    let list: readonly SubtitleLine[] = [];
    const ids = () => list.map((r) => [r.recognized, r.id]);
    for (const r of [seg('One', true), seg('Tw', false), seg('Two', false), seg('Two', true)]) {
      list = addSegment(list, r, 3);
    }
    expect(ids()).toEqual([
      ['One', 0],
      ['Two', 1],
    ]);
    // The placeholder of an empty final keeps its id for the result that takes its place.
    for (const r of [seg('', true), seg('Three', true), seg('Four', true)])
      list = addSegment(list, r, 3);
    expect(ids()).toEqual([
      ['Two', 1],
      ['Three', 2],
      ['Four', 3],
    ]);
  });

  it('leaves the list as it was for a payload that is no segment', () => {
    const list = addSegment([], seg('One', true));
    expect(addSegment(list, null)).toBe(list);
    expect(addSegment(list, 'text')).toBe(list);
  });
});

const withView = (over: Partial<SessionState> = {}): SessionState => ({
  ...INITIAL_SESSION,
  elapsed: '03:10',
  subtitles: [{ ...seg('One', true), id: 0 }],
  audio: [1, 2],
  error: 9,
  message: { kind: 'changed', seq: 1 },
  ...over,
});

const viewOf = (s: SessionState) => ({
  elapsed: s.elapsed,
  subtitles: s.subtitles.length,
  audio: s.audio.length,
  error: s.error,
  message: s.message?.kind ?? null,
});

const CLEARED = { elapsed: '00:00', subtitles: 0, audio: 0, error: undefined, message: null };

describe('status mapping', () => {
  it.each<[string, SessionState['status'], SessionState['status'], string | null]>([
    ['connecting', 'paused', 'translating', null],
    ['resuming', 'paused', 'translating', null],
    ['pausing', 'translating', 'translating', null],
    ['recording', 'idle', 'translating', null],
    ['paused', 'translating', 'paused', null],
    ['cancelling', 'translating', 'stopped', 'ended'],
    ['completing', 'paused', 'stopped', 'ended'],
    ['cancelled', 'translating', 'stopped', 'ended'],
    ['completed', 'translating', 'stopped', 'ended'],
    ['stopped', 'translating', 'stopped', null],
  ])('"%s" from %s gives %s', (text, from, to, message) => {
    const next = applyStatus(withView({ status: from, controlsShown: false, message: null }), text);
    expect(next.status).toBe(to);
    expect(next.message?.kind ?? null).toBe(message);
    expect(next.controlsShown).toBe(to === 'stopped');
    expect(next.subtitles).toHaveLength(1);
  });

  it('"connected" keeps the status and clears the view', () => {
    const next = applyStatus(withView({ status: 'stopped' }), 'connected');
    expect(next.status).toBe('stopped');
    expect(viewOf(next)).toEqual(CLEARED);
  });

  it.each([['Recording'], [''], [3], [null]])('ignores %j', (text) => {
    const state = withView();
    expect(applyStatus(state, text)).toBe(state);
  });
});

describe('initial data', () => {
  const DATA = {
    status: 'recording',
    supportedLanguageSet: '{"ko":["en"],"en":["ko","ja"]}',
    selectedSourceLanguage: 'ko',
    selectedTargetLanguage: 'en',
    glossaryOn: true,
  };

  it('takes the languages, the pair and the glossary, and starts a fresh view', () => {
    const next = applyInitData(withView({ status: 'paused' }), DATA);
    expect([...next.languageSet]).toEqual([
      ['ko', ['en']],
      ['en', ['ko', 'ja']],
    ]);
    expect([next.status, next.source, next.target, next.glossaryOn]).toEqual([
      'translating',
      'ko',
      'en',
      true,
    ]);
    expect(viewOf(next)).toEqual(CLEARED);
  });

  it('an end status leaves the window stopped with its controls and no message', () => {
    const next = applyInitData(withView({ controlsShown: false }), {
      ...DATA,
      status: 'completed',
    });
    expect([next.status, next.controlsShown, next.message]).toEqual(['stopped', true, null]);
  });

  it.each([['not json'], [''], ['[1,2]'], ['null'], ['"en"']])(
    'drops the whole event for the language set %j',
    (text) => {
      const state = withView();
      expect(applyInitData(state, { ...DATA, supportedLanguageSet: text })).toBe(state);
    },
  );
});

describe('error codes', () => {
  it.each<[unknown, number | null, string]>([
    [2, 2, 'elsewhere'],
    ['2', 2, 'elsewhere'],
    ['  +2 users', 2, 'elsewhere'],
    [4, 4, 'failed'],
    ['7', 7, 'failed'],
    [9, 9, 'temporary'],
    ['-4', -4, 'temporary'],
    ['E4', null, 'temporary'],
    [undefined, null, 'temporary'],
  ])('%j reads as %j and is handled as %s', (value, code, handling) => {
    expect(errorCode(value)).toBe(code);
    expect(errorHandling(value)).toBe(handling);
  });

  it('keeps the status; a code with a message shows it, any other holds the error', () => {
    const state = withView({ status: 'paused', error: undefined, message: null });
    expect(applyError(state, 4)).toMatchObject({ status: 'paused', message: { kind: 'failed' } });
    expect(applyError(state, '2')).toMatchObject({ message: { kind: 'elsewhere' } });
    expect(applyError(state, 'x9')).toMatchObject({ status: 'paused', error: 'x9', message: null });
  });
});
