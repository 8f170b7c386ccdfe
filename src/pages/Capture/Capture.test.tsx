import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  argsOf,
  commandCalls,
  fromPage,
  ko,
  ownPageUrl,
  pageShell,
  renderPage,
  settle,
} from '../../test/pages';
import { Capture } from './Capture';

const OPTIONS = {
  base64: 'data:image/png;base64,iVBORw0KGgo=',
  languages: { source: 'en', target: 'ko' },
  supportedLanguageSet: { en: ['ko', 'ja'], ja: ['ko', 'en'] },
  supportedSourceLanguages: ['en', 'ja'],
};

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

interface MountOptions {
  monitor?: unknown;
}

async function mount({ monitor = { name: 'HDMI-1' } }: MountOptions = {}) {
  const page = pageShell({ windowLabel: 'capture-1' });
  page.shell.handle('plugin:window|current_monitor', () => monitor);
  const view = renderPage(<Capture />);
  await settle();
  return { ...page, view };
}

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const surface = (c: HTMLElement) => c.querySelector('.capture__surface')!;
const rectangle = (c: HTMLElement) => c.querySelector<HTMLElement>('.rectangle-selection__box');

type Pt = [number, number];

/** Press at `from`, two moves (the first draws the box, the second moves it), release at `to`. */
function drag(c: HTMLElement, from: Pt, to: Pt, end: 'up' | 'leave' = 'up') {
  const at = ([clientX, clientY]: Pt) => ({ clientX, clientY });
  fireEvent.mouseDown(surface(c), at(from));
  fireEvent.mouseMove(surface(c), at(from));
  fireEvent.mouseMove(surface(c), at(to));
  if (end === 'up') fireEvent.mouseUp(surface(c), at(to));
  else fireEvent.mouseLeave(c.querySelector('.rectangle-selection')!, at(to));
}

const sent = (shell: ReturnType<typeof pageShell>['shell']) =>
  argsOf(shell, 'screen_capture_area_selected');

describe('Capture: the drag', () => {
  it.each<[string, Pt, Pt, unknown[]]>([
    ['10 × 10 sends nothing', [100, 100], [110, 110], []],
    ['11 × 10 sends nothing', [100, 100], [111, 110], []],
    ['10 × 11 sends nothing', [100, 100], [110, 111], []],
    [
      '11 × 11 is sent',
      [100, 100],
      [111, 111],
      [
        {
          webview: 'capture-1',
          area: { x: 100, y: 100, width: 11, height: 11 },
          monitor: 'HDMI-1',
        },
      ],
    ],
    [
      'up and to the left puts x and y at the pointer',
      [200, 200],
      [150, 160],
      [
        {
          webview: 'capture-1',
          area: { x: 150, y: 160, width: 50, height: 40 },
          monitor: 'HDMI-1',
        },
      ],
    ],
    [
      'fractional pointer positions as whole pixels',
      [10.4, 20.6],
      [40.5, 50.2],
      [{ webview: 'capture-1', area: { x: 10, y: 21, width: 31, height: 29 }, monitor: 'HDMI-1' }],
    ],
  ])('%s, 300 ms after the release', async (_, from, to, expected) => {
    const { shell, view } = await mount();
    drag(view.container, from, to);
    await wait(299);
    expect(sent(shell)).toEqual([]);
    await wait(1);
    expect(sent(shell)).toEqual(expected);
  });

  it('draws the box from the press point towards the pointer, mirrored when it goes back', async () => {
    const { view } = await mount();
    const c = view.container;
    fireEvent.mouseDown(surface(c), { clientX: 200, clientY: 200 });
    expect(rectangle(c)).toBeNull();
    fireEvent.mouseMove(surface(c), { clientX: 260, clientY: 240 });
    // Drawn at the first move, moved from the second on.
    expect(rectangle(c)).toHaveStyle({ left: '200px', top: '200px', width: '1px', height: '1px' });
    fireEvent.mouseMove(surface(c), { clientX: 260, clientY: 240 });
    expect(rectangle(c)).toHaveStyle({ width: '59px', height: '39px' });
    expect(rectangle(c)!.style.transform).toBe('');
    expect(rectangle(c)).toHaveStyle({ backgroundColor: 'rgba(17,141,255,0.2)' });
    fireEvent.mouseMove(surface(c), { clientX: 150, clientY: 240 });
    expect(rectangle(c)!.style.transform).toBe('scaleX(-1)');
    fireEvent.mouseMove(surface(c), { clientX: 150, clientY: 160 });
    expect(rectangle(c)!.style.transform).toBe('scaleY(-1) scaleX(-1)');
    fireEvent.mouseUp(surface(c), { clientX: 150, clientY: 160 });
    expect(rectangle(c)).toHaveClass('rectangle-selection__box--fade-out');
  });

  it('sends nothing for a click without a move', async () => {
    const { shell, view } = await mount();
    fireEvent.mouseDown(surface(view.container), { clientX: 50, clientY: 50 });
    fireEvent.mouseUp(surface(view.container), { clientX: 50, clientY: 50 });
    expect(rectangle(view.container)).toBeNull();
    await wait(1000);
    expect(sent(shell)).toEqual([]);
  });

  it('drops a drag when a new press comes within 300 ms of its release', async () => {
    const { shell, view } = await mount();
    drag(view.container, [0, 0], [100, 100]);
    await wait(200);
    fireEvent.mouseDown(surface(view.container), { clientX: 5, clientY: 5 });
    await wait(1000);
    expect(sent(shell)).toEqual([]);
    expect(screen.getByText(ko.desktop.DESKTOP_CAPTURE_GUIDE_MOUSE)).toBeInTheDocument();
  });

  it('ends a drag when the pointer leaves the window, and sends it once with a release', async () => {
    const { shell, view } = await mount();
    drag(view.container, [0, 0], [100, 50], 'leave');
    await wait(300);
    expect(sent(shell)).toHaveLength(1);

    const second = await mount();
    const c = second.view.container;
    drag(c, [0, 0], [100, 50], 'up');
    await wait(100);
    fireEvent.mouseLeave(c.querySelector('.rectangle-selection')!);
    await wait(1000);
    expect(sent(second.shell)).toHaveLength(1);
  });

  it('never sends from a check that a later press should have cancelled', async () => {
    const { shell, view } = await mount();
    const c = view.container;
    drag(c, [0, 0], [100, 100]);
    await wait(100);
    fireEvent.mouseLeave(c.querySelector('.rectangle-selection')!);
    await wait(50);
    // A new drag in progress when the first release's 300 ms are up.
    fireEvent.mouseDown(surface(c), { clientX: 0, clientY: 0 });
    fireEvent.mouseMove(surface(c), { clientX: 0, clientY: 0 });
    fireEvent.mouseMove(surface(c), { clientX: 80, clientY: 80 });
    await wait(500);
    expect(sent(shell)).toEqual([]);
    fireEvent.mouseUp(surface(c), { clientX: 80, clientY: 80 });
    await wait(300);
    expect(sent(shell)).toHaveLength(1);
  });

  it('ignores presses of other mouse buttons', async () => {
    const { shell, view } = await mount();
    const c = view.container;
    fireEvent.mouseDown(surface(c), { clientX: 0, clientY: 0, button: 2 });
    fireEvent.mouseMove(surface(c), { clientX: 50, clientY: 50 });
    fireEvent.mouseMove(surface(c), { clientX: 90, clientY: 90 });
    fireEvent.mouseUp(surface(c), { clientX: 90, clientY: 90, button: 2 });
    await wait(300);
    expect(rectangle(c)).toBeNull();
    expect(sent(shell)).toEqual([]);
  });

  it('lets the guide pass pointer events through while the button is down', async () => {
    const { view } = await mount();
    const guide = view.container.querySelector('.capture__guide')!;
    fireEvent.mouseDown(surface(view.container), { clientX: 0, clientY: 0 });
    expect(guide).toHaveClass('capture__guide--through');
    fireEvent.mouseUp(surface(view.container), { clientX: 0, clientY: 0 });
    expect(guide).not.toHaveClass('capture__guide--through');
  });

  it('sends an empty monitor name when the shell knows none', async () => {
    const { shell, view } = await mount({ monitor: null });
    drag(view.container, [0, 0], [20, 20]);
    await wait(300);
    expect(sent(shell)).toEqual([
      { webview: 'capture-1', area: { x: 0, y: 0, width: 20, height: 20 }, monitor: '' },
    ]);
  });
});

describe('Capture: the stages', () => {
  async function selected() {
    const page = await mount();
    drag(page.view.container, [10, 10], [300, 200]);
    await wait(300);
    return page;
  }

  const dialog = () => screen.queryByRole('dialog');

  it('shows the guide, then the spinner, then the dialog with the options that arrive', async () => {
    const { shell, view } = await mount();
    expect(screen.getByRole('img', { name: '캡쳐' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '닫기' })).toBeInTheDocument();
    drag(view.container, [10, 10], [300, 200]);
    await wait(300);
    expect(screen.queryByText(ko.desktop.DESKTOP_CAPTURE_GUIDE_MOUSE)).toBeNull();
    expect(view.container.querySelector('.zw-spinner')).toBeInTheDocument();
    expect(dialog()).toBeNull();
    act(() => shell.emit('onReceiveCaptureOptions', OPTIONS));
    expect(dialog()).toHaveTextContent('한국어로 번역을 진행하시겠습니까?');
    expect(view.container.querySelector('.zw-spinner')).toBeNull();
  });

  it('does not keep options that reach it before its own area was sent', async () => {
    const { shell, view } = await mount();
    act(() => shell.emit('onReceiveCaptureOptions', OPTIONS));
    drag(view.container, [10, 10], [300, 200]);
    await wait(300);
    expect(dialog()).toBeNull();
    expect(view.container.querySelector('.zw-spinner')).toBeInTheDocument();
  });

  it.each([
    ['the site in main', fromPage('main')],
    ['another capture window', fromPage('capture-0', ownPageUrl('/capture'))],
  ])('takes no options that %s sent', async (_, from) => {
    const { shell, view } = await selected();
    act(() => shell.emit('onReceiveCaptureOptions', OPTIONS, from));
    expect(dialog()).toBeNull();
    expect(view.container.querySelector('.zw-spinner')).toBeInTheDocument();
  });

  it.each<[string, unknown]>([
    ['no payload', null],
    ['no picture', { ...OPTIONS, base64: 5 }],
    ['no proposed pair', { ...OPTIONS, languages: ['en', 'ko'] }],
  ])('keeps waiting on options with %s', async (_, payload) => {
    const { shell, view } = await selected();
    act(() => shell.emit('onReceiveCaptureOptions', payload));
    expect(dialog()).toBeNull();
    expect(view.container.querySelector('.zw-spinner')).toBeInTheDocument();
  });

  it('OK logs, completes with the picture of the options and goes back to selecting', async () => {
    const { shell } = await selected();
    act(() => shell.emit('onReceiveCaptureOptions', OPTIONS));
    fireEvent.click(screen.getByRole('button', { name: ko.desktop.DESKTOP_CAPTURE_OK }));
    await settle();
    expect(commandCalls(shell).slice(-2)).toEqual([
      ['send_log_click', { area: 'pop.capturetargetok' }],
      [
        'screen_capture_complete',
        { languages: { source: 'en', target: 'ko' }, base64: OPTIONS.base64 },
      ],
    ]);
    expect(screen.getByText(ko.desktop.DESKTOP_CAPTURE_GUIDE_MOUSE)).toBeInTheDocument();
  });

  it('Cancel logs, clears and asks for a new selection', async () => {
    const { shell, view } = await selected();
    act(() => shell.emit('onReceiveCaptureOptions', OPTIONS));
    fireEvent.click(screen.getByRole('button', { name: ko.desktop.DESKTOP_CAPTURE_CANCLE }));
    await settle();
    expect(commandCalls(shell).slice(-2)).toEqual([
      ['send_log_click', { area: 'pop.capturetargetclose' }],
      ['screen_capture_retry', {}],
    ]);
    expect(dialog()).toBeNull();
    // A fresh drag area: the next drag is sent again.
    drag(view.container, [0, 0], [50, 50]);
    await wait(300);
    expect(sent(shell)).toHaveLength(2);
  });

  it.each(['selection', 'waiting', 'confirmation', 'an open language list'])(
    'Escape ends the capture in %s',
    async (stage) => {
      const { shell } = stage === 'selection' ? await mount() : await selected();
      if (stage !== 'selection' && stage !== 'waiting') {
        act(() => shell.emit('onReceiveCaptureOptions', OPTIONS));
      }
      if (stage === 'an open language list') {
        fireEvent.click(screen.getAllByRole('button', { expanded: false })[0]);
        expect(screen.getAllByRole('listitem').length).toBeGreaterThan(0);
      }
      fireEvent.keyDown(document.body, { key: 'Escape' });
      fireEvent.keyDown(document.body, { key: 'Escape', repeat: true });
      await settle();
      expect(argsOf(shell, 'capture_close')).toEqual([{}]);
      expect(screen.getByText(ko.desktop.DESKTOP_CAPTURE_GUIDE_MOUSE)).toBeInTheDocument();
    },
  );

  it("the guide's close button ends the capture; other keys do nothing", async () => {
    const { shell } = await mount();
    fireEvent.keyDown(document.body, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: '닫기' }));
    await settle();
    expect(argsOf(shell, 'capture_close')).toEqual([{}]);
  });
});
