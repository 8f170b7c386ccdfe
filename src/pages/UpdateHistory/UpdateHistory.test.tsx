import { fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { ShellMock } from '../../shell/testing';
import {
  focusWindow,
  invokesOf,
  pageShell,
  renderInEnglish,
  serveHttp,
  settle,
} from '../../test/pages';
import { releaseDate, UpdateHistory } from './UpdateHistory';

const SERVER = 'http://127.0.0.1:47811';

let shell: ShellMock;
let answer: unknown;
let asked: string[];

beforeEach(() => {
  ({ shell } = pageShell({ windowLabel: 'history', locale: 'en-US' }));
  shell.handle('get_update_server', () => SERVER);
  answer = [];
  asked = serveHttp(shell, () => {
    if (answer instanceof Error) {
      throw answer;
    }
    return answer;
  });
});

const titles = () =>
  [...document.querySelectorAll('.history-release')].map((row) =>
    [...row.children].map((c) => c.textContent),
  );

function notesOf(index: number): HTMLElement {
  const items = screen
    .getAllByRole('listitem')
    .filter((li) => li.parentElement?.matches('.history-list'));
  const item = items[index];
  fireEvent.click(within(item).getAllByRole('button')[0]);
  return item.querySelector('.history-notes') as HTMLElement;
}

describe('UpdateHistory', () => {
  it('lists the releases in the order given, closed, with their dates', async () => {
    answer = [
      { version: '2.0.0', pub_date: '2025-03-04T12:00:00', notes: { en: 'Two' } },
      { version: '1.9.0', notes: { en: 'One' } },
    ];
    await renderInEnglish(<UpdateHistory />);
    expect(asked).toEqual([`${SERVER}/releases/history/v2`]);
    expect(screen.getByRole('heading', { level: 1, name: 'Update history' })).toBeInTheDocument();
    expect(titles()).toEqual([['[Update] v2.0.0', '2025.3.4'], ['[Update] v1.9.0']]);
    expect(screen.getByText('Two')).not.toBeVisible();
  });

  it.each([
    ['the current language', { en: 'Fixed', ko: '수정' }, 'Fixed'],
    ['another language only', { ko: '수정' }, '-'],
    ['no notes at all', undefined, '-'],
  ])('shows the notes of %s', async (_, notes, shown) => {
    answer = [{ version: '1.0.0', notes }];
    await renderInEnglish(<UpdateHistory />);
    expect(notesOf(0)).toHaveTextContent(new RegExp(`^${shown}$`));
  });

  it('drops headings, emphasis and raw tags, keeps lists and links', async () => {
    answer = [
      {
        version: '1.0.0',
        notes: {
          en: '# Big news\n\nPlain *hidden* and **strong**\n\n- see [the site](https://example.test/a)\n- <b>raw</b> gone\n\n[bad](javascript:alert(1))',
        },
      },
    ];
    await renderInEnglish(<UpdateHistory />);
    const notes = notesOf(0);
    expect(notes.querySelector('h1')).toBeNull();
    expect(notes).not.toHaveTextContent('Big news');
    expect(notes).not.toHaveTextContent('hidden');
    // Raw mark-up goes with the words inside it.
    expect(notes.querySelector('b')).toBeNull();
    expect(notes).not.toHaveTextContent('raw');
    expect(notes).toHaveTextContent('gone');
    expect(notes.querySelector('strong')).toHaveTextContent('strong');
    expect(within(notes).getAllByRole('listitem')).toHaveLength(2);

    fireEvent.click(within(notes).getByRole('link', { name: 'the site' }));
    fireEvent.click(within(notes).getByText('bad'));
    await settle();
    expect(invokesOf(shell, 'browser_open').map((c) => c.args)).toEqual([
      { url: 'https://example.test/a' },
    ]);
  });

  it('fetches the list again when its window gains the focus', async () => {
    answer = [{ version: '1.0.0' }];
    await renderInEnglish(<UpdateHistory />);
    answer = [{ version: '1.1.0' }, { version: '1.0.0' }];
    await focusWindow();
    expect(asked).toHaveLength(2);
    expect(titles()).toEqual([['[Update] v1.1.0'], ['[Update] v1.0.0']]);
  });

  it.each([
    ['an answer that is no list', { releases: [] }],
    ['a failed request', new Error('connection refused')],
  ])('keeps the list as it was after %s', async (_, next) => {
    answer = [{ version: '1.0.0' }];
    await renderInEnglish(<UpdateHistory />);
    answer = next;
    await focusWindow();
    expect(asked).toHaveLength(2);
    expect(titles()).toEqual([['[Update] v1.0.0']]);
  });

  it('shows text from the server as text', async () => {
    answer = [{ version: '<img src=x onerror=alert(1)>' }];
    await renderInEnglish(<UpdateHistory />);
    expect(document.querySelector('img')).toBeNull();
    expect(titles()).toEqual([['[Update] v<img src=x onerror=alert(1)>']]);
  });
});

describe('release dates', () => {
  it.each([
    ['2025-03-04T00:30:00', '2025.3.4'],
    ['2024-12-31T23:59:00', '2024.12.31'],
    ['not a date', null],
    [undefined, null],
  ])('%s shows as %s', (text, shown) => {
    expect(releaseDate(text)).toBe(shown);
  });
});
