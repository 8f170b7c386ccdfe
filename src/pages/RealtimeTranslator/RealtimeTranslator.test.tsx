import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import en from '../../langs/en.json';
import type { StoreValue } from '../../shell/store';
import type { MockEmitOptions } from '../../shell/testing';
import {
  appCommands,
  argsOf,
  fromPage,
  ownPageUrl,
  pageShell,
  renderInEnglish,
  settle,
} from '../../test/pages';
import { contentHeight, LAYOUT } from './layout';
import { OPACITY_WRITE_DELAY_MS, RealtimeTranslator } from './RealtimeTranslator';
import { MAX_SUBTITLES } from './session';

const D = en.desktop;

const LANGUAGES = JSON.stringify({ en: ['ko', 'ja'], ko: ['en', 'ja'], ja: ['en', 'ko'] });

const SITE_EVENT = /^onAudioTranscript/;
const SITE = fromPage('main');

const COMMANDS = [
  'hide_realtime_translator',
  'realtime_translator_history',
  'show_main',
  'realtime_translator_settings_open',
  'realtime_translator_language_open',
  'plugin:window|set_resizable',
  'plugin:window|start_dragging',
];

async function mount(stored: Record<string, StoreValue> = {}) {
  const page = pageShell({ windowLabel: 'realtime-translator', locale: 'en-US', stored });
  for (const cmd of COMMANDS) page.shell.handle(cmd, () => null);
  const view = await renderInEnglish(<RealtimeTranslator />);
  const root = view.container.querySelector<HTMLElement>('.realtime-translator')!;
  // The session's events come from the site in main; the others from native code.
  const send = (event: string, payload?: unknown, options?: MockEmitOptions) =>
    act(() =>
      page.shell.emit(event, payload, options ?? (SITE_EVENT.test(event) ? SITE : undefined)),
    );
  const init = (status = 'recording', over: Record<string, unknown> = {}) =>
    send('onRealtimeTranslatorInitData', {
      status,
      supportedLanguageSet: LANGUAGES,
      selectedSourceLanguage: 'en',
      selectedTargetLanguage: 'ko',
      glossaryOn: false,
      ...over,
    });
  const status = (text: string) => send('onAudioTranscriptStatusChanged', { status: text });
  const said = (recognized: string, translated: string, isSegmented: boolean) =>
    send('onAudioTranscriptRecognized', {
      recognized: { recognized, translated, isSegmented, startMs: 0 },
    });
  return {
    ...page,
    view,
    root,
    send,
    init,
    status,
    said,
    lines: () =>
      [...view.container.querySelectorAll('.subtitle-item')].map((li) =>
        [...li.querySelectorAll('p')].map((p) => p.textContent),
      ),
    clicks: () => argsOf(page.shell, 'send_log_click').map((a) => (a as { area: string }).area),
    commands: () =>
      page.shell.emitted
        .filter((e) => e.event === 'onAudioTranscriptCommand')
        .map((e) => e.payload),
    message: () => screen.queryByRole('status'),
    button: (name: string) => screen.getByRole('button', { name }),
  };
}

beforeEach(() => {
  // jsdom draws nothing; the level bars have their own tests.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('subtitle window, start', () => {
  it.each<[string, Record<string, StoreValue>, string, boolean, string]>([
    ['an empty store', {}, 'text-size-md', true, '0%'],
    [
      'stored settings',
      {
        realtimeTranslatorViewType: 'trans',
        realtimeTranslatorTextSize: 'xl',
        realtimeTranslatorTransparentLevel: 30,
      },
      'text-size-xl',
      false,
      '70%',
    ],
    [
      'empty values as absent',
      {
        realtimeTranslatorViewType: '',
        realtimeTranslatorTextSize: false,
        realtimeTranslatorTransparentLevel: 0,
      },
      'text-size-md',
      true,
      '0%',
    ],
  ])('reads %s', async (_, stored, sizeClass, sourceLines, transparency) => {
    const page = await mount(stored);
    page.init();
    page.said('Hello', '안녕하세요', true);
    expect(page.view.container.querySelector('.subtitle-list')).toHaveClass(sizeClass);
    expect(page.lines()).toEqual([sourceLines ? ['Hello', '안녕하세요'] : ['안녕하세요']]);
    expect(page.root.style.getPropertyValue('--audio-translator-transparency')).toBe(transparency);
  });

  it('keeps the document clear only while it is shown', async () => {
    const page = await mount();
    expect(document.documentElement).toHaveClass('transparent-window');
    page.view.unmount();
    expect(document.documentElement).not.toHaveClass('transparent-window');
  });
});

describe('subtitle window, layout', () => {
  it('keeps the subtitles in place: margin and bar above 56 px, below 64 px', () => {
    for (const bands of [LAYOUT.hidden, LAYOUT.shown]) {
      expect(bands.spacerTop + bands.header).toBe(56);
      expect(bands.footer + bands.spacerBottom).toBe(64);
    }
    expect([245, 768, 150].map(contentHeight)).toEqual([125, 648, 60]);
  });

  it('grows the bars into the margins and allows resizing while the controls show', async () => {
    const page = await mount();
    const bands = () =>
      ['--spacer-top', '--header-height', '--footer-height', '--spacer-bottom'].map((v) =>
        page.root.style.getPropertyValue(v),
      );
    page.init();
    expect(page.root).toHaveClass('on');
    expect(bands()).toEqual(['0px', '56px', '64px', '0px']);
    page.send('onMouseLeaveRealtimeTranslator', null);
    await settle();
    expect(page.root).not.toHaveClass('on');
    expect(bands()).toEqual(['40px', '16px', '12px', '52px']);
    expect(screen.queryByRole('button', { name: 'close' })).toBeNull();
    page.send('onMouseEnterRealtimeTranslator', null);
    await settle();
    expect(argsOf(page.shell, 'plugin:window|set_resizable')).toEqual([
      { value: true },
      { value: false },
      { value: true },
    ]);
    expect(page.root.style.getPropertyValue('--content-height')).toBe(
      'max(60px, calc(100vh - 120px))',
    );
  });

  it.each(['idle', 'stopped'])('keeps the controls while the status is %s', async (end) => {
    const page = await mount();
    page.init();
    if (end === 'idle') {
      page.said('x', 'y', true);
      page.send('onAudioTranscriptError', { error: 2 });
      fireEvent.click(screen.getByText(D.DESKTOP_VOICE_EXIT));
    } else {
      page.status('stopped');
    }
    page.send('onMouseLeaveRealtimeTranslator', null);
    expect(page.root).toHaveClass('on');
  });

  it('holds the controls while the panel is pressed, until the window has moved', async () => {
    const page = await mount();
    page.init();
    const panel = page.view.container.querySelector('.inner')!;
    fireEvent.mouseDown(panel);
    page.send('onMouseLeaveRealtimeTranslator', null);
    expect(page.root).toHaveClass('on');
    page.send('window://moved', null);
    page.send('onMouseLeaveRealtimeTranslator', null);
    expect(page.root).not.toHaveClass('on');

    page.send('onMouseEnterRealtimeTranslator', null);
    fireEvent.mouseDown(panel);
    fireEvent.mouseLeave(panel);
    page.send('onMouseLeaveRealtimeTranslator', null);
    expect(page.root).not.toHaveClass('on');
  });

  it('moves the window from the bars, not from the controls on them', async () => {
    const page = await mount();
    page.init();
    fireEvent.mouseDown(page.view.container.querySelector('.footer')!);
    fireEvent.mouseDown(page.button('settings'));
    fireEvent.mouseDown(page.view.container.querySelector('.subtitle-list')!);
    await settle();
    expect(argsOf(page.shell, 'plugin:window|start_dragging')).toHaveLength(1);
  });
});

describe('subtitle window, subtitles', () => {
  it('marks the line in progress while translating, not while paused', async () => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    page.said('Tw', '두', false);
    expect(page.lines()).toEqual([
      ['One', '하나'],
      ['Tw...', '두...'],
    ]);
    expect(page.view.container.querySelectorAll('.subtitle-item.last')).toHaveLength(1);
    page.status('paused');
    expect(page.lines()[1]).toEqual(['Tw', '두']);
  });

  it('follows the settings the panel sends, on the lines already shown', async () => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    page.send('onRealtimeTranslatorSettingsSelect', { viewType: 'trans', textSize: 'lg' });
    expect(page.lines()).toEqual([['하나']]);
    expect(page.view.container.querySelector('.subtitle-list')).toHaveClass('text-size-lg');
  });

  it('keeps a long session bounded, the newest lines last', async () => {
    const page = await mount();
    page.init();
    // In one go: jsdom renders slowly, and the bound does not depend on the renders between.
    act(() => {
      for (let i = 1; i <= MAX_SUBTITLES + 50; i++) {
        page.shell.emit(
          'onAudioTranscriptRecognized',
          {
            recognized: {
              recognized: `line ${i}`,
              translated: `줄 ${i}`,
              isSegmented: true,
              startMs: 0,
            },
          },
          SITE,
        );
      }
    });
    const lines = page.lines();
    expect(lines).toHaveLength(MAX_SUBTITLES);
    expect(lines[lines.length - 1]).toEqual([
      `line ${MAX_SUBTITLES + 50}`,
      `줄 ${MAX_SUBTITLES + 50}`,
    ]);
  });

  it('keeps each line on its own element once the list is full', async () => {
    const page = await mount();
    page.init();
    const line = (i: number) => ({
      recognized: { recognized: `line ${i}`, translated: `줄 ${i}`, isSegmented: true, startMs: 0 },
    });
    act(() => {
      for (let i = 1; i <= MAX_SUBTITLES; i++) {
        page.shell.emit('onAudioTranscriptRecognized', line(i), SITE);
      }
    });
    const items = () => [...page.view.container.querySelectorAll('.subtitle-item')];
    const kept = items().slice(1);
    page.send('onAudioTranscriptRecognized', line(MAX_SUBTITLES + 1));
    // The oldest line goes; the others stay where they were, so a new line renders one line.
    expect(items().slice(0, -1)).toEqual(kept);
    expect(kept.map((li) => li.textContent)).toEqual(
      Array.from({ length: MAX_SUBTITLES - 1 }, (_, i) => `line ${i + 2}줄 ${i + 2}`),
    );
  });

  it('starts afresh with each opening and on "connected"', async () => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    page.send('onAudioTranscriptDisplayTime', { displayTime: '02:41' });
    expect(screen.getByText('02:41')).toBeInTheDocument();
    page.status('connected');
    expect(page.lines()).toEqual([]);
    expect(screen.getByText('00:00')).toBeInTheDocument();
    page.said('Two', '둘', true);
    page.init('paused');
    expect(page.lines()).toEqual([]);
    expect(page.button('resume')).toBeInTheDocument();
  });
});

describe('subtitle window, errors and messages', () => {
  it.each<[unknown, string, string | null, string[]]>([
    [2, D.DESKTOP_VOICE_ONGOING, D.DESKTOP_VOICE_EXIT, ['sbtm.inprogresserror']],
    ['2', D.DESKTOP_VOICE_ONGOING, D.DESKTOP_VOICE_EXIT, ['sbtm.inprogresserror']],
    [4, D.DESKTOP_VOICE_END_FAILED, D.DESKTOP_MOVE, []],
    ['7', D.DESKTOP_VOICE_END_FAILED, D.DESKTOP_MOVE, []],
  ])('error %j shows its message', async (error, text, button, clicks) => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    page.send('onAudioTranscriptError', { error });
    expect(page.message()).toHaveTextContent(text);
    expect(page.message()).toHaveTextContent(button!);
    expect(page.lines()).toHaveLength(1);
    expect(page.clicks()).toEqual(clicks);
    expect(page.button('pause')).toBeInTheDocument();
  });

  it.each([[9], ['x'], [-2]])(
    'error %j puts the temporary-error line in place of the subtitles',
    async (error) => {
      const page = await mount();
      page.init();
      page.said('One', '하나', true);
      page.send('onAudioTranscriptError', { error });
      expect(page.lines()).toEqual([]);
      expect(
        screen.getByText(`${D.DESKTOP_ERROR_TEMPORARY} ${D.DESKTOP_ERROR_TEMPORARY_RETRY}`),
      ).toBeInTheDocument();
      expect(page.clicks()).toEqual(['sbtm.temperror']);
      expect(page.button('pause')).toBeInTheDocument();
      page.status('connected');
      expect(screen.queryByText(D.DESKTOP_ERROR_TEMPORARY, { exact: false })).toBeNull();
    },
  );

  it('"Move" shows the recording in main and leaves the message and the window', async () => {
    const page = await mount();
    page.init();
    page.send('onAudioTranscriptError', { error: 4 });
    fireEvent.click(screen.getByText(D.DESKTOP_MOVE));
    await settle();
    expect(appCommands(page.shell)).toEqual([['realtime_translator_history', {}]]);
    expect(page.message()).toHaveTextContent(D.DESKTOP_VOICE_END_FAILED);
  });

  it('"Exit" stops the session elsewhere, clears the message and goes idle', async () => {
    const page = await mount();
    page.init();
    page.send('onAudioTranscriptError', { error: 2 });
    fireEvent.click(screen.getByText(D.DESKTOP_VOICE_EXIT));
    await settle();
    expect(page.commands()).toEqual([{ command: 'stop' }]);
    expect(page.clicks()).toEqual(['sbtm.inprogresserror', 'sbtm.contstop']);
    expect(page.message()).toBeNull();
    expect(page.button('open main window')).toBeDisabled();
  });

  it('an ended session offers its recording, which closes the window', async () => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    page.status('completed');
    expect(page.message()).toHaveTextContent(D.DESKTOP_VOICE_TRANS_END);
    fireEvent.click(screen.getByText(D.DESKTOP_VOICE_VIEW));
    await settle();
    expect(appCommands(page.shell)).toEqual([
      ['realtime_translator_history', {}],
      ['hide_realtime_translator', { isTranslating: false }],
      ['send_log_click', { area: 'sbtm.rst' }],
    ]);
    expect(page.lines()).toEqual([]);
    expect(page.message()).toBeNull();
    expect(page.button('open main window')).toBeEnabled();
  });
});

describe('subtitle window, controls', () => {
  it.each<[string, boolean]>([
    ['recording', true],
    ['paused', true],
    ['stopped', false],
  ])('closing while %s tells main whether a session goes on', async (s, isTranslating) => {
    const page = await mount();
    page.init(s);
    page.said('One', '하나', true);
    fireEvent.click(page.button('close'));
    await settle();
    expect(argsOf(page.shell, 'hide_realtime_translator')).toEqual([{ isTranslating }]);
    expect(page.lines()).toEqual([]);
  });

  it('sends pause, resume and stop, one at a time', async () => {
    const page = await mount();
    page.init();
    let finish: () => void = () => {};
    vi.spyOn(window.__SHELL__!.event, 'emit').mockImplementationOnce(
      () => new Promise<void>((resolve) => (finish = resolve)),
    );
    fireEvent.click(page.button('pause'));
    await settle();
    expect(page.button('pause')).toBeDisabled();
    fireEvent.click(page.button('stop'));
    expect(page.clicks()).toEqual([]);
    finish();
    await settle();
    expect(page.clicks()).toEqual(['sbtm.contpause']);
    expect(page.button('pause')).toBeEnabled();

    page.status('paused');
    fireEvent.click(page.button('resume'));
    await settle();
    fireEvent.click(page.button('stop'));
    await settle();
    expect(page.commands()).toEqual([{ command: 'resume' }, { command: 'stop' }]);
    expect(page.clicks()).toEqual(['sbtm.contpause', 'sbtm.contrcd', 'sbtm.contstop']);
  });

  it('opens main and the settings panel', async () => {
    const page = await mount();
    page.init('stopped');
    fireEvent.click(page.button('open main window'));
    fireEvent.click(page.button('settings'));
    await settle();
    expect(appCommands(page.shell)).toEqual([
      ['show_main', {}],
      ['realtime_translator_settings_open', {}],
    ]);
  });

  it('changes languages only while paused, telling the site with the glossary it last sent', async () => {
    vi.useFakeTimers();
    const page = await mount();
    page.init();
    fireEvent.click(page.view.container.querySelector('.language-selector-box')!);
    expect(page.message()).toHaveTextContent(D.DESKTOP_VOICE_LANG_CHANGE);
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(page.message()).toBeNull();

    page.status('paused');
    page.send('onAudioTranscriptConfigChanged', {
      sourceLanguage: 'en',
      targetLanguage: 'ko',
      glossaryOn: true,
    });
    fireEvent.click(page.view.container.querySelector('.language-btn')!);
    page.send('onRealtimeTranslatorLanguageSelect', 'ja');
    await settle();
    expect(page.commands()).toEqual([
      {
        command: 'changed-languages',
        options: { sourceLanguage: 'ja', targetLanguage: 'ko', glossaryOn: true },
      },
    ]);
    expect(page.message()).toHaveTextContent(D.DESKTOP_VOICE_LANG_CHANGED);
    expect(page.view.container.querySelector('.language-btn')).toHaveTextContent(/^Japanese/);
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(page.message()).toBeNull();
  });

  it('writes the opacity once the slider rests, with its last value', async () => {
    vi.useFakeTimers();
    const page = await mount();
    page.init();
    const slider = screen.getByRole('slider');
    for (const value of [90, 80, 70, 60, 55]) {
      fireEvent.change(slider, { target: { value: String(value) } });
      act(() => {
        vi.advanceTimersByTime(50);
      });
    }
    expect(page.root.style.getPropertyValue('--audio-translator-transparency')).toBe('45%');
    expect(argsOf(page.shell, 'plugin:store|set')).toEqual([]);
    act(() => {
      vi.advanceTimersByTime(OPACITY_WRITE_DELAY_MS);
    });
    await settle();
    expect(argsOf(page.shell, 'plugin:store|set')).toEqual([
      { path: 'zarevo-plus-store.bin', key: 'realtimeTranslatorTransparentLevel', value: 55 },
    ]);
    expect(page.store.saved.get('realtimeTranslatorTransparentLevel')).toBe(55);
  });

  it('writes a value still waiting when the page goes', async () => {
    const page = await mount();
    fireEvent.change(screen.getByRole('slider'), { target: { value: '40' } });
    page.view.unmount();
    await settle();
    expect(page.store.saved.get('realtimeTranslatorTransparentLevel')).toBe(40);
  });

  it('answers a click on the read-only glossary switch with its hint', async () => {
    const page = await mount();
    page.init('recording', { glossaryOn: true });
    const glossary = screen.getByRole('checkbox', { hidden: true });
    fireEvent.click(screen.getByText(en.common.GLOSSARY));
    expect(screen.getByRole('tooltip')).toHaveTextContent(D.DESKTOP_VOICE_NOT_CHANGE);
    expect(glossary).toBeChecked();
    fireEvent.click(page.view.container.querySelector('.subtitle-list')!);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });
});

describe('subtitle window, unreadable payloads', () => {
  it.each<[string, unknown]>([
    ['onRealtimeTranslatorInitData', { status: 'paused', supportedLanguageSet: '{' }],
    ['onRealtimeTranslatorInitData', null],
    ['onAudioTranscriptStatusChanged', { status: 7 }],
    ['onAudioTranscriptStatusChanged', 'paused'],
    ['onAudioTranscriptRecognized', { recognized: 'Hello' }],
    ['onAudioTranscriptRecognized', null],
    ['onAudioTranscriptDisplayTime', { displayTime: 12 }],
    ['onRealtimeTranslatorSettingsSelect', { viewType: 1, textSize: null }],
  ])('%s with %j leaves the page as it was', async (event, payload) => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    const before = page.view.container.innerHTML;
    page.send(event, payload);
    expect(page.view.container.innerHTML).toBe(before);
  });
});

describe('subtitle window, senders', () => {
  const own = (label: string) => fromPage(label, ownPageUrl(`/${label}`));

  it.each<[string, string, unknown, MockEmitOptions]>([
    ['a status from native code', 'onAudioTranscriptStatusChanged', { status: 'paused' }, {}],
    [
      'a status from the site in another window',
      'onAudioTranscriptStatusChanged',
      { status: 'paused' },
      fromPage('mini'),
    ],
    [
      'a status from an own page in main',
      'onAudioTranscriptStatusChanged',
      { status: 'paused' },
      own('main'),
    ],
    [
      'an error from the settings panel',
      'onAudioTranscriptError',
      { error: 9 },
      own('realtime-translator-settings'),
    ],
    [
      'a segment from native code',
      'onAudioTranscriptRecognized',
      { recognized: { recognized: 'x', translated: 'y', isSegmented: true, startMs: 0 } },
      {},
    ],
    [
      'initial data from the site',
      'onRealtimeTranslatorInitData',
      {
        status: 'paused',
        supportedLanguageSet: '{}',
        selectedSourceLanguage: 'ja',
        selectedTargetLanguage: 'en',
        glossaryOn: true,
      },
      SITE,
    ],
    [
      'settings from the settings panel page',
      'onRealtimeTranslatorSettingsSelect',
      { viewType: 'trans', textSize: 'xl' },
      own('realtime-translator-settings'),
    ],
    ['a pointer leave from the site', 'onMouseLeaveRealtimeTranslator', null, SITE],
  ])('ignores %s', async (_, event, payload, options) => {
    const page = await mount();
    page.init();
    page.said('One', '하나', true);
    const before = page.view.container.innerHTML;
    page.send(event, payload, options);
    await settle();
    expect(page.view.container.innerHTML).toBe(before);
    expect(page.clicks()).toEqual([]);
  });
});
