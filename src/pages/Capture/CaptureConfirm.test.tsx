import { act, fireEvent, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { argsOf, ko, nextTask, pageShell, renderPage } from '../../test/pages';
import { CaptureConfirm } from './CaptureConfirm';
import { readCaptureOptions } from './options';

const C = ko.common;

function options(overrides: Record<string, unknown> = {}) {
  const read = readCaptureOptions({
    base64: 'data:image/png;base64,AA==',
    languages: { source: 'en', target: 'ko' },
    supportedLanguageSet: { en: ['ko', 'ja', 'en'], ja: ['ko', 'en'], auto: ['ko', 'en'] },
    supportedSourceLanguages: ['auto', 'en', 'ja'],
    ...overrides,
  });
  if (!read) throw new Error('unreadable options');
  return read;
}

type Options = ReturnType<typeof options>;

async function mount(first = options()) {
  const { shell } = pageShell({ windowLabel: 'capture-0' });
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  let replace: (next: Options) => void = () => {};
  // Holds the options the way the capture page does, so new ones reach the same dialog.
  function Holder() {
    const [current, setCurrent] = useState(first);
    replace = setCurrent;
    return <CaptureConfirm options={current} onConfirm={onConfirm} onCancel={onCancel} />;
  }
  const view = renderPage(<Holder />);
  await act(nextTask);
  return {
    shell,
    view,
    onConfirm,
    onCancel,
    rerender: (next: Options) => act(() => replace(next)),
  };
}

/** The two language buttons' labels. */
const pair = () => screen.getAllByRole('button', { expanded: false }).map((b) => b.textContent);

/** Opens the list of dropdown `n` (0 source, 1 target) and gives its items' labels. */
function openList(n: number) {
  fireEvent.click(screen.getAllByRole('button', { expanded: false })[n]);
  const list = screen.getByRole('list');
  return {
    labels: within(list)
      .queryAllByRole('button')
      .map((b) => b.textContent),
    choose: (label: string) => fireEvent.click(within(list).getByRole('button', { name: label })),
  };
}

const swap = () => screen.getByRole('button', { name: '바꾸기' });
const title = () => screen.getByRole('dialog').querySelector('.capture-confirm__title')!;

describe('CaptureConfirm', () => {
  it('proposes the pair of the options and offers their lists', async () => {
    await mount();
    expect(title()).toHaveTextContent(`${C.LANG_KO}로 번역을 진행하시겠습니까?`);
    expect(pair()).toEqual([C.LANG_EN, C.LANG_KO]);
    expect(openList(0).labels).toEqual([C.LANG_AUTO, C.LANG_EN, `${C.LANG_JA}`]);
    fireEvent.mouseDown(document.body);
    // The source itself is never a target.
    expect(openList(1).labels).toEqual([C.LANG_KO, C.LANG_JA]);
  });

  it('marks the chosen item of a list, and a press outside closes it', async () => {
    await mount();
    openList(0);
    const marked = screen.getByRole('img', { name: '선택됨' }).closest('button')!;
    expect(marked).toHaveTextContent(C.LANG_EN);
    expect(marked).toHaveClass('capture-dropdown__item--selected');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('list')).toBeNull();
  });

  it('opening one list closes the other', async () => {
    await mount();
    openList(0);
    const target = screen.getAllByRole('button', { expanded: false })[0];
    fireEvent.mouseDown(target);
    fireEvent.click(target);
    expect(screen.getAllByRole('list')).toHaveLength(1);
    expect(within(screen.getByRole('list')).getAllByRole('button')).toHaveLength(2);
  });

  it('takes the first offered target when the proposed one is not offered', async () => {
    await mount(options({ languages: { source: 'ja', target: 'vi' } }));
    expect(pair()).toEqual([C.LANG_JA, C.LANG_KO]);
    // The title names what the site proposed.
    expect(title()).toHaveTextContent(`${C.LANG_VI}로`);
  });

  it.each<[string, string, string[]]>([
    ['keeps a target the new source offers', C.LANG_JA, [C.LANG_JA, C.LANG_KO]],
    ['takes the first target otherwise', C.LANG_AUTO, [C.LANG_AUTO, C.LANG_KO]],
  ])('choosing a source %s', async (_, source, expected) => {
    await mount(options({ languages: { source: 'en', target: 'ko' } }));
    openList(0).choose(source);
    expect(screen.queryByRole('list')).toBeNull();
    expect(pair()).toEqual(expected);
  });

  it('a chosen target leaves the title naming the proposed one', async () => {
    const { onConfirm } = await mount();
    openList(1).choose(C.LANG_JA);
    expect(pair()).toEqual([C.LANG_EN, C.LANG_JA]);
    expect(title()).toHaveTextContent(`${C.LANG_KO}로`);
    fireEvent.click(screen.getByRole('button', { name: ko.desktop.DESKTOP_CAPTURE_OK }));
    expect(onConfirm).toHaveBeenCalledWith('en', 'ja');
  });

  it('swaps the pair, fixing the target for the new source, and not from "auto"', async () => {
    await mount(options({ languages: { source: 'en', target: 'ja' } }));
    fireEvent.click(swap());
    // ja offers en.
    expect(pair()).toEqual([C.LANG_JA, C.LANG_EN]);
    openList(0).choose(C.LANG_AUTO);
    expect(swap()).toBeDisabled();
    fireEvent.click(swap());
    expect(pair()).toEqual([C.LANG_AUTO, C.LANG_EN]);
  });

  it('new options reset the pair; with the same source the target list stays', async () => {
    const { rerender } = await mount();
    openList(1).choose(C.LANG_JA);
    rerender(
      options({
        languages: { source: 'en', target: 'ko' },
        supportedLanguageSet: { en: ['vi'] },
      }),
    );
    expect(pair()).toEqual([C.LANG_EN, C.LANG_KO]);
    expect(openList(1).labels).toEqual([C.LANG_KO, C.LANG_JA]);
    fireEvent.mouseDown(document.body);
    rerender(options({ languages: { source: 'ja', target: 'en' } }));
    expect(openList(1).labels).toEqual([C.LANG_KO, C.LANG_EN]);
  });

  it('logs OK and Cancel before it hands them over', async () => {
    const { shell, onConfirm, onCancel } = await mount();
    const logged = () => argsOf(shell, 'send_log_click').map((a) => (a as { area: string }).area);
    onConfirm.mockImplementation(() => expect(logged()).toEqual(['pop.capturetargetok']));
    fireEvent.click(screen.getByRole('button', { name: ko.desktop.DESKTOP_CAPTURE_OK }));
    onCancel.mockImplementation(() =>
      expect(logged()).toEqual(['pop.capturetargetok', 'pop.capturetargetclose']),
    );
    fireEvent.click(screen.getByRole('button', { name: ko.desktop.DESKTOP_CAPTURE_CANCLE }));
    expect(onConfirm).toHaveBeenCalledWith('en', 'ko');
    expect(onCancel).toHaveBeenCalledOnce();
  });

  it('shows unknown and unusual ids by their key, and a source without targets keeps its target', async () => {
    await mount(
      options({
        languages: { source: 'constructor', target: '__proto__' },
        supportedSourceLanguages: ['constructor', 'xx'],
        supportedLanguageSet: { xx: 'not a list' },
      }),
    );
    expect(pair()).toEqual(['LANG_CONSTRUCTOR', 'LANG___PROTO__']);
    openList(0).choose('LANG_XX');
    expect(pair()).toEqual(['LANG_XX', 'LANG___PROTO__']);
    expect(openList(1).labels).toEqual([]);
  });
});
