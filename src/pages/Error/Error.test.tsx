import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { argsOf, fromPage, ko, nextTask, pageShell, renderPage } from '../../test/pages';
import { Error } from './Error';

async function mount() {
  const page = pageShell({ windowLabel: 'error' });
  const view = renderPage(<Error />);
  await act(nextTask);
  return { ...page, view };
}

const buttons = () =>
  screen
    .getAllByRole('button')
    .map((b) => [b.textContent, b.className.includes('filled') ? 'filled' : 'outlined']);

describe('Error', () => {
  it.each<[string, { title: string; button_label: string; body: string }, unknown[], boolean]>([
    [
      'a body: heading, paragraph, cancel and the given button',
      { title: 'Upload failed', button_label: 'Retry', body: 'The file is too large.' },
      [
        [ko.common.CANCEL, 'outlined'],
        ['Retry', 'filled'],
      ],
      false,
    ],
    [
      'no body: the warning icon and one button',
      { title: 'Signed out', button_label: 'Close', body: '' },
      [['Close', 'outlined']],
      true,
    ],
  ])('shows %s', async (_, data, expected, warning) => {
    const { shell, view } = await mount();
    act(() => shell.emit('onErrorData', data));
    expect(screen.getByRole('heading', { name: data.title })).toBeInTheDocument();
    if (data.body) expect(screen.getByText(data.body).tagName).toBe('P');
    expect(buttons()).toEqual(expected);
    expect(view.container.querySelector('svg[data-icon="WarningIcon"]') !== null).toBe(warning);
  });

  it("shows the site's mark-up literally", async () => {
    const { shell, view } = await mount();
    act(() =>
      shell.emit('onErrorData', {
        title: '<b>Bold</b> title',
        button_label: '<i>OK</i>',
        body: '<img src=x onerror="alert(1)"><b>body</b>',
      }),
    );
    expect(screen.getByRole('heading', { name: '<b>Bold</b> title' })).toBeInTheDocument();
    expect(screen.getByText('<img src=x onerror="alert(1)"><b>body</b>')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '<i>OK</i>' })).toBeInTheDocument();
    expect(view.container.querySelector('b, i, img')).toBeNull();
  });

  it('shows no data a page sent', async () => {
    const { shell } = await mount();
    act(() => shell.emit('onErrorData', { title: 'First', button_label: 'A', body: '' }));
    act(() =>
      shell.emit('onErrorData', { title: 'Forged', button_label: 'B', body: '' }, fromPage('main')),
    );
    expect(screen.getByRole('heading', { name: 'First' })).toBeInTheDocument();
    expect(screen.queryByText('Forged')).toBeNull();
  });

  it('shows an empty heading and a button without text before any data', async () => {
    await mount();
    expect(screen.getByRole('heading')).toHaveTextContent('');
    expect(buttons()).toEqual([['', 'outlined']]);
  });

  it('replaces the data with the next payload, and every button hides the window', async () => {
    const { shell } = await mount();
    act(() => shell.emit('onErrorData', { title: 'First', button_label: 'A', body: 'one' }));
    act(() => shell.emit('onErrorData', { title: 'Second', button_label: 'B', body: 'two' }));
    expect(screen.queryByText('First')).toBeNull();
    for (const button of screen.getAllByRole('button')) {
      fireEvent.click(button);
    }
    await act(nextTask);
    expect(argsOf(shell, 'plugin:window|hide')).toEqual([{}, {}]);
    expect(shell.emitted).toEqual([]);
  });
});
