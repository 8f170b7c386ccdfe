import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import en from '../../langs/en.json';
import type { StoreValue } from '../../shell/store';
import {
  argsOf,
  appCommands,
  focusWindow,
  fromPage,
  pageShell,
  renderInEnglish,
  settle,
} from '../../test/pages';
import { RealtimeTranslatorSettings } from './RealtimeTranslatorSettings';

const D = en.desktop;

async function mount(options: { stored?: Record<string, StoreValue>; family?: string } = {}) {
  const page = pageShell({
    windowLabel: 'realtime-translator-settings',
    locale: 'en-US',
    stored: options.stored,
    osFamily: options.family,
  });
  for (const cmd of ['realtime_translator_settings_select', 'realtime_translator_settings_close']) {
    page.shell.handle(cmd, () => null);
  }
  page.shell.handle('plugin:app|default_window_icon', () => null);
  const view = await renderInEnglish(<RealtimeTranslatorSettings />);
  const rows = () =>
    [...view.container.querySelectorAll('.content-item')].map((li) => [
      li.querySelector('.content-item-label')?.textContent,
      li.querySelector('.content-item-value')?.textContent,
    ]);
  return {
    ...page,
    view,
    rows,
    title: () => view.container.querySelector('.header-title')!,
    marked: () => view.container.querySelector('.content-item-button.active')?.textContent ?? null,
    row: (text: string) => screen.getByText(text).closest('li')!,
    // What a choice sent, apart from the store's own steps.
    sent: () => appCommands(page.shell),
  };
}

describe('settings panel, the values shown', () => {
  it('shows the defaults with an empty store and writes nothing', async () => {
    const page = await mount();
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_TRANS_SETTING);
    expect(page.rows()).toEqual([
      [D.DESKTOP_VOICE_VIEWMODE, D.DESKTOP_VOICE_ORI_TRANSVIEW],
      [D.DESKTOP_VOICE_SETTING_TEXT, D.DESKTOP_VOICE_VIEW_M],
    ]);
    expect(argsOf(page.shell, 'plugin:store|set')).toEqual([]);
  });

  it('shows stored values, and marks them in their lists', async () => {
    const page = await mount({
      stored: { realtimeTranslatorViewType: 'trans', realtimeTranslatorTextSize: 'xl' },
    });
    expect(page.rows().map((r) => r[1])).toEqual([
      D.DESKTOP_VOICE_TRANSVIEW,
      D.DESKTOP_VOICE_VIEW_LT,
    ]);
    fireEvent.click(page.row(D.DESKTOP_VOICE_SETTING_TEXT));
    expect(page.marked()).toBe(D.DESKTOP_VOICE_VIEW_LT);
  });

  it('shows no value for a stored one outside the lists, and marks nothing', async () => {
    const page = await mount({ stored: { realtimeTranslatorTextSize: 'huge' } });
    expect(page.rows()[1]).toEqual([D.DESKTOP_VOICE_SETTING_TEXT, '']);
    fireEvent.click(page.row(D.DESKTOP_VOICE_SETTING_TEXT));
    expect(page.marked()).toBeNull();
  });

  it('reads the store again when its window gains focus, keeping the screen', async () => {
    const page = await mount();
    fireEvent.click(page.row(D.DESKTOP_VOICE_VIEWMODE));
    page.store.data.set('realtimeTranslatorViewType', 'trans');
    await focusWindow();
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_VIEWMODE);
    expect(page.marked()).toBe(D.DESKTOP_VOICE_TRANSVIEW);
  });

  it('goes back to the top menu with each opening', async () => {
    const page = await mount();
    fireEvent.click(page.row(D.DESKTOP_VOICE_SETTING_TEXT));
    // Only an opening by native code counts; a page sending the event changes nothing.
    act(() => page.shell.emit('onRealtimeTranslatorSettingsData', null, fromPage('main')));
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_SETTING_TEXT);
    act(() => page.shell.emit('onRealtimeTranslatorSettingsData', null));
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_TRANS_SETTING);
    fireEvent.click(page.title());
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_TRANS_SETTING);
  });
});

describe('settings panel, choices', () => {
  const VIEW = D.DESKTOP_VOICE_VIEWMODE;
  const SIZE = D.DESKTOP_VOICE_SETTING_TEXT;
  const TOP = D.DESKTOP_VOICE_TRANS_SETTING;
  const TRANS = { realtimeTranslatorViewType: 'trans' };

  // The other setting goes along as the page holds it; a view mode leads back to the menu.
  it.each<[string, Record<string, StoreValue>, string, [string, string], string, string]>([
    [D.DESKTOP_VOICE_TRANSVIEW, {}, VIEW, ['trans', 'md'], 'sbtm.setviewtrs', TOP],
    [D.DESKTOP_VOICE_ORI_TRANSVIEW, {}, VIEW, ['all', 'md'], 'sbtm.setviewsrtrs', TOP],
    [D.DESKTOP_VOICE_ORI_TRANSVIEW, TRANS, VIEW, ['all', 'md'], 'sbtm.setviewsrtrs', TOP],
    [D.DESKTOP_VOICE_VIEW_ST, TRANS, SIZE, ['trans', 'xs'], 'sbtm.settxtsizemin', SIZE],
    [D.DESKTOP_VOICE_VIEW_S, TRANS, SIZE, ['trans', 'sm'], 'sbtm.settxtsizesm', SIZE],
    [D.DESKTOP_VOICE_VIEW_M, {}, SIZE, ['all', 'md'], 'sbtm.settxtsizem', SIZE],
    [D.DESKTOP_VOICE_VIEW_L, TRANS, SIZE, ['trans', 'lg'], 'sbtm.settxtsizel', SIZE],
    [D.DESKTOP_VOICE_VIEW_LT, {}, SIZE, ['all', 'xl'], 'sbtm.settxtsizemax', SIZE],
  ])(
    '"%s" (store %j) is kept, relayed and logged',
    async (option, stored, list, [viewType, textSize], code, after) => {
      const page = await mount({ stored });
      fireEvent.click(page.row(list));
      fireEvent.click(page.row(option));
      await settle();
      const key = list === VIEW ? 'realtimeTranslatorViewType' : 'realtimeTranslatorTextSize';
      expect(page.store.saved.get(key)).toBe(list === VIEW ? viewType : textSize);
      expect(page.sent()).toEqual([
        ['realtime_translator_settings_select', { viewType, textSize }],
        ['send_log_click', { area: code }],
      ]);
      expect(page.title()).toHaveTextContent(after);
      if (after === SIZE) expect(page.marked()).toBe(option);
    },
  );

  it('sends nothing for a choice the store could not keep, though it shows it', async () => {
    const page = await mount();
    page.shell.fail('plugin:store|save', 'disk full');
    fireEvent.click(page.row(D.DESKTOP_VOICE_VIEWMODE));
    fireEvent.click(page.row(D.DESKTOP_VOICE_TRANSVIEW));
    await settle();
    expect(page.sent()).toEqual([]);
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_VIEWMODE);
    expect(page.marked()).toBe(D.DESKTOP_VOICE_TRANSVIEW);
  });

  it('does nothing on a key press', async () => {
    const page = await mount();
    fireEvent.keyDown(page.row(D.DESKTOP_VOICE_VIEWMODE), { key: 'Enter' });
    fireEvent.keyDown(document.body, { key: 'Escape' });
    await settle();
    expect(page.sent()).toEqual([]);
    expect(page.title()).toHaveTextContent(D.DESKTOP_VOICE_TRANS_SETTING);
  });
});

describe('settings panel, title bar', () => {
  beforeEach(() => {
    // jsdom has no canvas: one that keeps the pixels and answers with a fixed address.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      createImageData: (w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      putImageData: () => {},
    } as unknown as CanvasRenderingContext2D);
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,AA');
  });

  async function withIcon(family: string) {
    const page = pageShell({
      windowLabel: 'realtime-translator-settings',
      locale: 'en-US',
      osFamily: family,
    });
    page.shell.handle('plugin:app|default_window_icon', () => ({
      width: 1,
      height: 1,
      rgba: [1, 2, 3, 4],
    }));
    page.shell.handle('realtime_translator_settings_close', () => null);
    const view = await renderInEnglish(<RealtimeTranslatorSettings />);
    return { ...page, view, bar: view.container.querySelector('.title-bar')! };
  }

  it('draws the icon and a close control, as the window has no title bar of its own', async () => {
    const { shell, bar } = await withIcon('linux');
    const img = bar.querySelector('.title-bar-icon img');
    expect(img).toHaveAttribute('src', 'data:image/png;base64,AA');
    expect(img).toHaveAttribute('alt', 'app icon');
    fireEvent.click(bar.querySelector('.title-bar-close')!);
    await settle();
    expect(appCommands(shell)).toEqual([['realtime_translator_settings_close', {}]]);
  });

  it('is an empty band on a system whose windows keep their own bar', async () => {
    const { shell, bar } = await withIcon('macos');
    expect(bar.childElementCount).toBe(0);
    expect(argsOf(shell, 'plugin:app|default_window_icon')).toEqual([]);
  });

  it('moves the window from the bar, not from its controls', async () => {
    const { shell, bar } = await withIcon('linux');
    fireEvent.mouseDown(bar);
    fireEvent.mouseDown(bar.querySelector('.title-bar-close')!);
    await settle();
    expect(argsOf(shell, 'plugin:window|start_dragging')).toEqual([{}]);
  });
});
