import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it } from 'vitest';
import { PERMISSION_NOTICE_URL } from '../constants';
import en from '../langs/en.json';
import ja from '../langs/ja.json';
import { commandCalls, ko, nextTask, pageShell, renderPage } from '../test/pages';
import { CaptureAuth } from './CaptureAuth/CaptureAuth';
import { MicrophoneAuth } from './MicrophoneAuth/MicrophoneAuth';

interface Guide {
  name: string;
  Page: ComponentType;
  label: string;
  command: string;
  subtitle: 'DESKTOP_GRANT_SUBTITLE' | 'DESKTOP_MIC_PERMISSION_SUB';
  steps:
    | ['DESKTOP_GRANT_STEP_1', 'DESKTOP_GRANT_STEP_2']
    | ['DESKTOP_MIC_PERMISSION_1', 'DESKTOP_MIC_PERMISSION_2'];
}

const GUIDES: Guide[] = [
  {
    name: 'CaptureAuth',
    Page: CaptureAuth,
    label: 'screen-capture-auth',
    command: 'security_screen_recording_open',
    subtitle: 'DESKTOP_GRANT_SUBTITLE',
    steps: ['DESKTOP_GRANT_STEP_1', 'DESKTOP_GRANT_STEP_2'],
  },
  {
    name: 'MicrophoneAuth',
    Page: MicrophoneAuth,
    label: 'microphone-auth',
    command: 'security_microphone_open',
    subtitle: 'DESKTOP_MIC_PERMISSION_SUB',
    steps: ['DESKTOP_MIC_PERMISSION_1', 'DESKTOP_MIC_PERMISSION_2'],
  },
];

const TEXTS = { ko, en, ja };

async function mount(guide: Guide, locale = 'ko-KR') {
  const { shell } = pageShell({ windowLabel: guide.label, locale });
  const view = renderPage(<guide.Page />);
  const lang = locale.slice(0, 2);
  await waitFor(() => expect(document.documentElement.lang).toBe(lang));
  await act(nextTask);
  return { shell, view };
}

const plain = (text: string) => text.replace(/<\/?0>/g, '').replace(/<br ?\/>/g, '');

describe.each(GUIDES)('$name', (guide) => {
  it.each<[string, keyof typeof TEXTS, boolean]>([
    ['ko-KR', 'ko', false],
    ['en-US', 'en', true],
    ['ja-JP', 'ja', true],
  ])('in %s shows its texts and the %s picture', async (locale, lang, english) => {
    const { view } = await mount(guide, locale);
    const d = TEXTS[lang].desktop;
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent(d[guide.subtitle]);
    const steps = view.container.querySelectorAll('.description');
    guide.steps.forEach((key, i) => {
      expect(steps[i]).toHaveTextContent(plain(d[key]));
      // The step number stands in bold.
      expect(steps[i].querySelector('strong')).toHaveTextContent(`${i + 1}.`);
    });
    expect(view.container.querySelector('.bg-image')!.classList.contains('en')).toBe(english);
    expect(screen.getByRole('button', { name: d.DESKTOP_GRANT_MOVE })).toHaveClass(
      'zk-button--variant-filled',
    );
    expect(screen.getByRole('button', { name: TEXTS[lang].common.CANCEL })).toHaveClass(
      'zk-button--variant-outlined',
    );
  });

  it('the move button asks for the settings each time and leaves the page shown', async () => {
    const { shell } = await mount(guide);
    const move = screen.getByRole('button', { name: ko.desktop.DESKTOP_GRANT_MOVE });
    fireEvent.click(move);
    fireEvent.click(move);
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([
      [guide.command, {}],
      [guide.command, {}],
    ]);
  });

  it('cancel hides its own window and calls no application command', async () => {
    const { shell } = await mount(guide);
    fireEvent.click(screen.getByRole('button', { name: ko.common.CANCEL }));
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([['plugin:window|hide', {}]]);
  });

  it.each<[string, string]>([
    ['ko-KR', PERMISSION_NOTICE_URL.KO],
    ['en-US', PERMISSION_NOTICE_URL.EN],
    ['ja-JP', PERMISSION_NOTICE_URL.EN],
  ])('in %s the help link opens %s', async (locale, url) => {
    const { shell } = await mount(guide, locale);
    const link = screen.getByRole('link');
    expect(link).toHaveAttribute('href', '#');
    fireEvent.click(link);
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([['plugin:shell|open', { path: url }]]);
  });
});

describe('the guides’ headlines', () => {
  it.each<[string, Guide, string, number]>([
    ['Korean capture', GUIDES[0], 'ko-KR', 1],
    ['English capture', GUIDES[0], 'en-US', 0],
    ['Korean microphone', GUIDES[1], 'ko-KR', 1],
    ['English microphone', GUIDES[1], 'en-US', 2],
  ])('the %s headline has its line breaks', async (_, guide, locale, breaks) => {
    await mount(guide, locale);
    const headline = screen.getByRole('heading', { level: 1 });
    expect(headline.querySelectorAll('br')).toHaveLength(breaks);
    expect(headline.innerHTML).not.toMatch(/&lt;|<0>/);
  });
});
