import { act, fireEvent, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { argsOf, fromPage, pageShell, renderInEnglish } from '../../test/pages';
import { LanguageChoiceProvider } from './languageChoice';
import { RealtimeTranslatorLanguageSelector } from './LanguageSelector';
import type { LanguageSet } from './session';

type Pair = [string, string];

interface Controls {
  setPair: (pair: Pair) => void;
  setShown: (shown: boolean) => void;
}

/** An owner like the subtitle page: it takes each reported pair and can take the selector away. */
async function mount(options: { set: Record<string, string[]>; pair?: Pair; disabled?: boolean }) {
  const { shell } = pageShell({ windowLabel: 'realtime-translator', locale: 'en-US' });
  shell.handle('realtime_translator_language_open', () => null);
  const reports: Pair[] = [];
  const controls = {} as Controls;
  const set: LanguageSet = new Map(Object.entries(options.set));

  function Owner() {
    const [pair, setPair] = useState<Pair>(options.pair ?? ['en', 'ko']);
    const [shown, setShown] = useState(true);
    controls.setPair = setPair;
    controls.setShown = setShown;
    return (
      <LanguageChoiceProvider>
        {shown && (
          <RealtimeTranslatorLanguageSelector
            supportedLanguageSet={set}
            initialSourceLanguageId="en"
            initialTargetLanguageId="ko"
            selectedSourceLanguageId={pair[0]}
            selectedTargetLanguageId={pair[1]}
            disabled={options.disabled ?? false}
            onLanguageChange={(source, target) => {
              reports.push([source, target]);
              setPair([source, target]);
            }}
          />
        )}
      </LanguageChoiceProvider>
    );
  }

  await renderInEnglish(<Owner />);
  const buttons = () => screen.getAllByRole('button');
  return {
    shell,
    reports,
    controls,
    source: () => buttons()[0],
    swap: () => buttons()[1],
    target: () => buttons()[2],
    opened: () =>
      argsOf(shell, 'realtime_translator_language_open').map((a) => {
        const { title, items, selected } = a as { title: string; items: string; selected: string };
        return { title, items: JSON.parse(items) as unknown, selected };
      }),
    clicks: () => argsOf(shell, 'send_log_click').map((a) => (a as { area: string }).area),
    choose: (id: unknown) => act(() => shell.emit('onRealtimeTranslatorLanguageSelect', id)),
  };
}

const SET = { en: ['ko', 'ja', 'zh-TW'], ko: ['en', 'ja'], ja: ['en', 'ko'] };

describe('language selector, lists', () => {
  it('puts en, ja and ko first in the source list, the others in the order given', async () => {
    const page = await mount({
      set: { ko: ['en'], fr: ['en'], ja: ['en'], en: ['ko'], de: ['en'] },
    });
    fireEvent.click(page.source());
    expect(page.opened()).toEqual([
      {
        title: 'Select source language',
        items: [
          { id: 'en', label: 'English' },
          { id: 'ja', label: 'Japanese' },
          { id: 'ko', label: 'Korean' },
          { id: 'fr', label: 'French' },
          { id: 'de', label: 'German' },
        ],
        selected: 'en',
      },
    ]);
  });

  it('offers the source’s own targets as given, its own id and repeats included', async () => {
    const page = await mount({ set: { en: ['ko', 'en', 'ko'] } });
    fireEvent.click(page.target());
    expect(page.opened()[0]).toEqual({
      title: 'Select target language',
      items: [
        { id: 'ko', label: 'Korean' },
        { id: 'en', label: 'English' },
        { id: 'ko', label: 'Korean' },
      ],
      selected: 'ko',
    });
    expect(page.source()).toHaveTextContent(/^English/);
    expect(page.target()).toHaveTextContent(/^Korean/);
  });

  it('before any languages: buttons without text, no swap, and empty lists', async () => {
    const page = await mount({ set: {} });
    expect(page.source().textContent).toBe('');
    expect(page.target().textContent).toBe('');
    expect(page.swap()).toBeDisabled();
    fireEvent.click(page.source());
    fireEvent.click(page.target());
    expect(page.opened().map((o) => o.items)).toEqual([[], []]);
  });
});

describe('language selector, choices', () => {
  it('opens a side, takes one choice for it, and ignores a choice nobody waits for', async () => {
    const page = await mount({ set: SET });
    fireEvent.click(page.source());
    page.choose('ja');
    page.choose('ko');
    expect(page.reports).toEqual([['ja', 'ko']]);
    expect(page.clicks()).toEqual(['sbtm.lagsordropdown', 'sbtm.lagsorja']);
  });

  it('reports a target choice with only the first hyphen of its id taken out of the code', async () => {
    const page = await mount({ set: { ...SET, en: ['zh-TW-x'] }, pair: ['en', 'zh-TW-x'] });
    fireEvent.click(page.target());
    page.choose('zh-TW-x');
    expect(page.reports).toEqual([['en', 'zh-TW-x']]);
    expect(page.clicks()).toEqual(['sbtm.lagtgtdropdown', 'sbtm.lagtgtzhTW-x']);
  });

  it('takes a choice once, for the latest opening, however often the lists were opened', async () => {
    const page = await mount({ set: SET });
    for (let i = 0; i < 4; i++) {
      fireEvent.click(page.source());
      fireEvent.click(page.target());
    }
    expect(page.shell.listenerCount('onRealtimeTranslatorLanguageSelect')).toBe(1);
    page.choose('ja');
    expect(page.reports).toEqual([['en', 'ja']]);
    expect(page.clicks()).toEqual([
      ...Array.from({ length: 4 }, () => ['sbtm.lagsordropdown', 'sbtm.lagtgtdropdown']).flat(),
      'sbtm.lagtgtja',
    ]);
  });

  it('takes a choice only from native code, and keeps waiting past one from a page', async () => {
    const page = await mount({ set: SET });
    fireEvent.click(page.target());
    act(() => page.shell.emit('onRealtimeTranslatorLanguageSelect', 'ja', fromPage('main')));
    expect(page.reports).toEqual([]);
    page.choose('ja');
    expect(page.reports).toEqual([['en', 'ja']]);
  });

  it('still takes a choice made while the selector is not drawn', async () => {
    const page = await mount({ set: SET });
    fireEvent.click(page.target());
    act(() => page.controls.setShown(false));
    page.choose('ja');
    expect(page.reports).toEqual([['en', 'ja']]);
    expect(page.clicks()).toContain('sbtm.lagtgtja');
  });

  it('swaps when the target is a source', async () => {
    const page = await mount({ set: SET });
    fireEvent.click(page.swap());
    expect(page.reports).toEqual([['ko', 'en']]);
    expect(page.clicks()).toEqual(['sbtm.lagswitch']);
  });

  it('offers no swap when the target is no source', async () => {
    const page = await mount({ set: { en: ['fr'] }, pair: ['en', 'fr'] });
    expect(page.swap()).toBeDisabled();
  });

  it('opens nothing and swaps nothing while disabled', async () => {
    const page = await mount({ set: SET, disabled: true });
    for (const button of [page.source(), page.swap(), page.target()]) {
      expect(button).toBeDisabled();
      fireEvent.click(button);
    }
    expect(page.opened()).toEqual([]);
    expect(page.reports).toEqual([]);
  });
});

describe('language selector, the two sides never match', () => {
  it.each<[string, Record<string, string[]>, Pair, 'source' | 'target', string, Pair[]]>([
    [
      'a source equal to the target gives the target the old source',
      SET,
      ['en', 'ko'],
      'source',
      'ko',
      [
        ['ko', 'ko'],
        ['ko', 'en'],
      ],
    ],
    [
      'a target equal to the source gives the source the old target',
      { ja: ['ko', 'ja'], ko: ['ja'] },
      ['ja', 'ko'],
      'target',
      'ja',
      [
        ['ja', 'ja'],
        ['ko', 'ja'],
      ],
    ],
    [
      'an old target that is no source gives way to the first source',
      { ja: ['ko', 'ja'] },
      ['ja', 'ko'],
      'target',
      'ja',
      [
        ['ja', 'ja'],
        ['en', 'ja'],
      ],
    ],
  ])('%s', async (_, set, pair, side, id, reports) => {
    const page = await mount({ set, pair });
    fireEvent.click(side === 'source' ? page.source() : page.target());
    page.choose(id);
    expect(page.reports).toEqual(reports);
  });

  it('both sides set at once to one language: two reports, in order', async () => {
    const page = await mount({ set: SET });
    act(() => page.controls.setPair(['ja', 'ja']));
    expect(page.reports).toEqual([
      ['ja', 'en'],
      ['ko', 'ja'],
    ]);
  });
});
