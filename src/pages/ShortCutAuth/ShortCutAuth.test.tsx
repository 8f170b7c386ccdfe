import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { PERMISSION_NOTICE_URL } from '../../constants';
import { argsOf, commandCalls, ko, nextTask, pageShell, renderPage } from '../../test/pages';
import { ShortCutAuth } from './ShortCutAuth';

const D = ko.desktop;

describe('ShortCutAuth', () => {
  it('opens the system settings from its paragraph and hides on OK', async () => {
    const { shell } = pageShell({ windowLabel: 'global-shortcut-auth' });
    renderPage(<ShortCutAuth />);
    await act(nextTask);
    const paragraph = screen.getByText((_, el) => el?.className === 'shortcut-auth__text');
    expect(paragraph.querySelectorAll('br')).toHaveLength(1);
    fireEvent.click(screen.getByRole('link', { name: '시스템 설정' }));
    fireEvent.click(screen.getByRole('button', { name: ko.common.OK }));
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([
      ['security_accessibility_open', {}],
      ['plugin:window|hide', {}],
    ]);
  });

  it.each<[string, string, string]>([
    ['ko-KR', 'ko', PERMISSION_NOTICE_URL.KO],
    ['ja-JP', 'ja', PERMISSION_NOTICE_URL.EN],
    ['en-US', 'en', PERMISSION_NOTICE_URL.EN],
  ])('with the system locale %s (%s) opens %s', async (locale, lang, url) => {
    const { shell } = pageShell({ locale });
    renderPage(<ShortCutAuth />);
    await waitFor(() => expect(document.documentElement.lang).toBe(lang));
    fireEvent.click(screen.getAllByRole('link')[1]);
    await act(nextTask);
    expect(argsOf(shell, 'plugin:shell|open')).toEqual([{ path: url }]);
    expect(url).toMatch(/^https:\/\/[^/]+\/notices\/direriviza\/3112[89]$/);
  });

  it('names its help line in the page language', async () => {
    pageShell({ locale: 'ko-KR' });
    renderPage(<ShortCutAuth />);
    await act(nextTask);
    expect(
      screen.getByRole('link', {
        name: D.DESKTOP_ALERT_PERMISSION_STILL_VISIBLE.replace(/<\/?0>/g, ''),
      }),
    ).toBeInTheDocument();
  });
});
