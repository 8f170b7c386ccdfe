import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import {
  argsOf,
  commandCalls,
  fromPage,
  nextTask,
  ownPageUrl,
  pageShell,
  renderPage,
} from '../../test/pages';
import { WebsiteLanguage } from './WebsiteLanguage';

const LIST = [
  { id: 'ko', label: '한국어' },
  { id: 'en', label: 'English' },
  { id: 'ja', label: '日本語' },
];

async function mount() {
  const page = pageShell({ windowLabel: 'website-language' });
  const view = renderPage(<WebsiteLanguage />);
  await act(nextTask);
  const send = (items: unknown, selected: unknown = 'en') =>
    act(() => page.shell.emit('onWebsiteLanguageData', { items, selected }));
  return { ...page, view, send };
}

/** Each row as its label, with "*" for the marked one and "✓" for a check mark. */
function rows(container: HTMLElement) {
  return [...container.querySelectorAll('.language > .language-item')].map((row) => {
    const label = row.querySelector('.language-item-button');
    const mark = label?.classList.contains('active') ? '*' : '';
    const check = row.querySelector('.check-icon') ? '✓' : '';
    return `${label?.textContent ?? ''}${mark}${check}`;
  });
}

describe('WebsiteLanguage', () => {
  it('starts empty, then shows the list in its order with the selected entry marked', async () => {
    const { shell, view, send } = await mount();
    expect(view.container.querySelector('ul.language')).toBeInTheDocument();
    expect(rows(view.container)).toEqual([]);
    expect(shell.listenerCount('onWebsiteLanguageData')).toBe(1);

    send(JSON.stringify(LIST), 'en');
    expect(rows(view.container)).toEqual(['한국어', 'English*✓', '日本語']);
    // The check mark sits after the label, inside the same row.
    const marked = view.container.querySelectorAll('.language-item')[1];
    expect(marked.lastElementChild).toHaveClass('check-icon');
    expect(marked.lastElementChild).toBeEmptyDOMElement();
  });

  it('sends the id of the clicked row, the marked one too, and changes nothing itself', async () => {
    const { shell, view, send } = await mount();
    send(JSON.stringify(LIST), 'en');
    fireEvent.click(screen.getByText('日本語'));
    // Anywhere in the row counts, the check mark included.
    fireEvent.click(view.container.querySelector('.check-icon')!);
    fireEvent.click(screen.getByText('日本語'));
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([
      ['website_translation_language_select', { selected: 'ja' }],
      ['website_translation_language_select', { selected: 'en' }],
      ['website_translation_language_select', { selected: 'ja' }],
    ]);
    expect(rows(view.container)).toEqual(['한국어', 'English*✓', '日本語']);
    expect(shell.emitted).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['text that is no JSON', '[{"id": "ko",'],
    ['JSON that is no list', '{"id": "ko", "label": "한국어"}'],
    ['no text at all', LIST],
  ])('keeps the list and the mark when items is %s', async (_, items) => {
    const { view, send } = await mount();
    send(JSON.stringify(LIST), 'ko');
    send(items, 'en');
    expect(rows(view.container)).toEqual(['한국어*✓', 'English', '日本語']);
  });

  it('replaces the list and the mark with each new data event', async () => {
    const { view, send } = await mount();
    send(JSON.stringify(LIST), 'ko');
    send(JSON.stringify([{ id: 'vi', label: 'Tiếng Việt' }]), 'vi');
    expect(rows(view.container)).toEqual(['Tiếng Việt*✓']);
    send('[]', 'vi');
    expect(rows(view.container)).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['an id outside the list', 'fr'],
    ['an empty id', ''],
    ['the id in another case', 'EN'],
    ['no text', 1],
  ])('marks no row for %s, and every row can still be chosen', async (_, selected) => {
    const { shell, view, send } = await mount();
    send(JSON.stringify(LIST), selected);
    expect(rows(view.container)).toEqual(['한국어', 'English', '日本語']);
    fireEvent.click(screen.getByText('English'));
    await act(nextTask);
    expect(argsOf(shell, 'website_translation_language_select')).toEqual([{ selected: 'en' }]);
  });

  it('shows labels as text and never marks an id that is not a text', async () => {
    const { shell, view, send } = await mount();
    shell.fail('website_translation_language_select', 'invalid args `selected`');
    send(
      JSON.stringify([
        { id: 'x', label: '<img src=x onerror="alert(1)"><b>bold</b>' },
        { id: 3, label: 'Three' },
        'not an entry',
        { id: 'y' },
      ]),
      '3',
    );
    expect(rows(view.container)).toEqual([
      '<img src=x onerror="alert(1)"><b>bold</b>',
      'Three',
      '',
    ]);
    expect(view.container.querySelector('img, b')).toBeNull();
    // The native side refuses a number; the page stays as it is.
    fireEvent.click(screen.getByText('Three'));
    await act(nextTask);
    expect(argsOf(shell, 'website_translation_language_select')).toEqual([{ selected: 3 }]);
    expect(rows(view.container)).toHaveLength(3);
  });

  it.each([
    ['the site in main', fromPage('main')],
    ['a page of its own', fromPage('website-language', ownPageUrl('/website-language'))],
  ])('takes no list that %s sent', async (_, from) => {
    const { shell, view, send } = await mount();
    send(JSON.stringify(LIST), 'en');
    act(() =>
      shell.emit(
        'onWebsiteLanguageData',
        { items: '[{"id":"x","label":"Forged"}]', selected: 'x' },
        from,
      ),
    );
    expect(rows(view.container)).toEqual(['한국어', 'English*✓', '日本語']);
  });

  it('stops listening when it is taken down', async () => {
    const { shell, view } = await mount();
    view.unmount();
    await act(nextTask);
    expect(shell.listenerCount('onWebsiteLanguageData')).toBe(0);
  });
});
