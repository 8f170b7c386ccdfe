import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import {
  appCommands,
  argsOf,
  fromPage,
  ownPageUrl,
  pageShell,
  renderInEnglish,
  settle,
} from '../../test/pages';
import { RealtimeTranslatorLanguage } from './RealtimeTranslatorLanguage';

const ITEMS = [
  { id: 'ko', label: 'Korean' },
  { id: 'ja', label: 'Japanese' },
  { id: 'zh-CN', label: 'Chinese (Simplified)' },
];

async function mount(family = 'linux') {
  const page = pageShell({
    windowLabel: 'realtime-translator-language',
    locale: 'en-US',
    osFamily: family,
  });
  for (const cmd of ['realtime_translator_language_select', 'realtime_translator_language_close']) {
    page.shell.handle(cmd, () => null);
  }
  page.shell.handle('plugin:app|default_window_icon', () => null);
  const view = await renderInEnglish(<RealtimeTranslatorLanguage />);
  const data = (title: string, items: unknown, selected: string) =>
    act(() =>
      page.shell.emit('onRealtimeTranslatorLanguageData', {
        title,
        items: typeof items === 'string' ? items : JSON.stringify(items),
        selected,
      }),
    );
  return {
    ...page,
    view,
    data,
    title: () => view.container.querySelector('.title-bar-title')?.textContent,
    entries: () =>
      [...view.container.querySelectorAll('.language-item')].map((li) => {
        const label = li.querySelector('.language-item-button')!;
        const marked = label.classList.contains('active');
        expect(li.querySelector('.check-icon') !== null).toBe(marked);
        return marked ? `[${label.textContent}]` : label.textContent;
      }),
    sent: () => appCommands(page.shell),
  };
}

describe('language list', () => {
  it('shows the title and the entries in their order, the current one marked', async () => {
    const page = await mount();
    page.data('Select target language', ITEMS, 'ja');
    expect(page.title()).toBe('Select target language');
    expect(page.entries()).toEqual(['Korean', '[Japanese]', 'Chinese (Simplified)']);
  });

  it('replaces everything with the next opening', async () => {
    const page = await mount();
    page.data('Select target language', ITEMS, 'ja');
    page.data('Select source language', [{ id: 'en', label: 'English' }], 'en');
    expect(page.title()).toBe('Select source language');
    expect(page.entries()).toEqual(['[English]']);
  });

  it('sends the clicked id, even the marked one, and leaves its mark alone', async () => {
    const page = await mount();
    page.data('t', ITEMS, 'ja');
    fireEvent.click(screen.getByText('Chinese (Simplified)').closest('li')!);
    fireEvent.click(screen.getByText('Japanese'));
    await settle();
    expect(argsOf(page.shell, 'realtime_translator_language_select')).toEqual([
      { selected: 'zh-CN' },
      { selected: 'ja' },
    ]);
    expect(page.entries()).toEqual(['Korean', '[Japanese]', 'Chinese (Simplified)']);
  });

  it.each<[string, unknown, string, string[]]>([
    ['an empty list', [], 'ko', []],
    ['no entry with the selected id', ITEMS, 'fr', ['Korean', 'Japanese', 'Chinese (Simplified)']],
    [
      'repeated ids and entries without texts',
      [...ITEMS.slice(0, 1), { id: 'ko', label: 'Korean' }, { id: 3, label: 'x' }],
      'ko',
      ['[Korean]', '[Korean]'],
    ],
  ])('shows %s', async (_, items, selected, expected) => {
    const page = await mount();
    page.data('t', items, selected);
    expect(page.entries()).toEqual(expected);
  });

  it('keeps the list when its text is unreadable, taking only the title', async () => {
    const page = await mount();
    page.data('First', ITEMS, 'ko');
    page.data('Second', '[{"id":', 'ja');
    page.data('Third', '{"id":"ko"}', 'ja');
    expect(page.title()).toBe('Third');
    expect(page.entries()).toEqual(['[Korean]', 'Japanese', 'Chinese (Simplified)']);
  });

  it.each([
    ['the site in main', fromPage('main')],
    ['the subtitle page', fromPage('realtime-translator', ownPageUrl('/realtime-translator'))],
  ])('takes no list from %s, only from native code', async (_, options) => {
    const page = await mount();
    page.data('Mine', ITEMS, 'ko');
    act(() =>
      page.shell.emit(
        'onRealtimeTranslatorLanguageData',
        { title: 'Theirs', items: JSON.stringify([{ id: 'x', label: 'X' }]), selected: 'x' },
        options,
      ),
    );
    expect(page.title()).toBe('Mine');
    expect(page.entries()).toEqual(['[Korean]', 'Japanese', 'Chinese (Simplified)']);
  });

  it('shows labels and titles as plain text', async () => {
    const page = await mount();
    page.data('<b>T</b>', [{ id: 'x', label: '<img src=x onerror=alert(1)>' }], 'x');
    expect(page.title()).toBe('<b>T</b>');
    expect(page.view.container.querySelector('b, img')).toBeNull();
  });
});

describe('language list, title bar', () => {
  it('has a close control that hides the list without a choice', async () => {
    const page = await mount('linux');
    expect(page.view.container.querySelector('.title-bar')).toHaveClass('windows');
    fireEvent.click(page.view.container.querySelector('.title-bar-close')!);
    await settle();
    expect(page.sent()).toEqual([['realtime_translator_language_close', {}]]);
  });

  it('holds the title alone on a system whose windows keep their own bar', async () => {
    const page = await mount('macos');
    page.data('Select target language', ITEMS, 'ko');
    const bar = page.view.container.querySelector('.title-bar')!;
    expect(bar).not.toHaveClass('windows');
    expect([...bar.children].map((c) => c.className)).toEqual(['title-bar-title']);
  });
});
