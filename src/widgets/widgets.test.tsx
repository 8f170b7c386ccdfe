import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ThemeProvider } from '../kit/ThemeProvider';
import { Collapse } from './Collapse';
import { Markdown } from './Markdown';
import { ProgressBar } from './ProgressBar';
import { Toast } from './Toast';

/** Moves the fake clock on, inside act so that effects of the timers run. */
function tick(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

describe('Toast', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('renders nothing while hidden', () => {
    const { container } = render(<Toast text="offline" />);
    expect(container).toBeEmptyDOMElement();
  });

  it('calls onClose exactly once, 3000 ms after it was shown', () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Toast show text="offline" onClose={onClose} />);
    tick(2999);
    expect(onClose).not.toHaveBeenCalled();
    tick(1);
    expect(onClose).toHaveBeenCalledTimes(1);
    tick(10_000);
    expect(onClose).toHaveBeenCalledTimes(1);
    // It never hides itself: that is its owner's job.
    expect(screen.getByText('offline')).toBeInTheDocument();
  });

  it('with duration 0 stays until its owner hides it', () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Toast show duration={0} text="stays" onClose={onClose} />);
    tick(60_000);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('cancels its timer when hidden earlier', () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    const { rerender } = render(<Toast show text="x" onClose={onClose} />);
    tick(1000);
    rerender(<Toast show={false} text="x" onClose={onClose} />);
    tick(10_000);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('keeps its timer when its owner re-renders with a new handler', () => {
    vi.useFakeTimers();
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = render(<Toast show text="x" onClose={first} />);
    tick(2000);
    rerender(<Toast show text="x" onClose={second} />);
    tick(1000);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });

  it('offers an action and a close control, or no control at all', async () => {
    const user = userEvent.setup();
    const onAction = vi.fn();
    const onClose = vi.fn();
    const { rerender } = render(
      <Toast
        show
        duration={0}
        iconName="offline"
        text="ended"
        button={{ text: 'View', onClick: onAction }}
        onClose={onClose}
      />,
    );
    await user.click(screen.getByText('View'));
    await user.click(screen.getByRole('button', { name: 'close' }));
    expect(onAction).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('status').querySelector('.zw-toast__icon')).toBeInTheDocument();

    rerender(<Toast show duration={0} text="plain" showCloseButton={false} />);
    expect(screen.queryByRole('button')).not.toBeInTheDocument();
    expect(screen.queryByRole('link')).not.toBeInTheDocument();
  });
});

describe('Collapse', () => {
  it('opens and closes by its toggle, keeping the content mounted', async () => {
    const user = userEvent.setup();
    render(
      <Collapse>
        <Collapse.Title text="Launch at startup" />
        <Collapse.Content>
          <input aria-label="inside" />
        </Collapse.Content>
      </Collapse>,
    );
    const toggle = screen.getByRole('button', { name: 'Launch at startup' });
    const inside = screen.getByLabelText('inside');
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    expect(inside).not.toBeVisible();

    await user.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(inside).toBeVisible();
    await user.type(inside, 'kept');

    await user.keyboard('{Shift>}{Tab}{/Shift}{Enter}');
    expect(inside).not.toBeVisible();
    expect(screen.getByLabelText('inside')).toHaveValue('kept');
  });

  it('starts open with defaultOpen', () => {
    render(
      <Collapse defaultOpen>
        <Collapse.Title text="t" />
        <Collapse.Content>body</Collapse.Content>
      </Collapse>,
    );
    expect(screen.getByText('body')).toBeVisible();
  });

  it('when controlled only reports, so an owner that ignores it keeps it closed', async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(
      <Collapse isOpen={false} onOpenChange={onOpenChange}>
        <Collapse.Title text="t" />
        <Collapse.Content>body</Collapse.Content>
      </Collapse>,
    );
    await user.click(screen.getByRole('button'));
    expect(onOpenChange).toHaveBeenCalledWith(true);
    expect(screen.getByText('body')).not.toBeVisible();
  });

  it('renders its parts closed outside a Collapse', async () => {
    const user = userEvent.setup();
    render(
      <>
        <Collapse.Title text="t" />
        <Collapse.Content>body</Collapse.Content>
      </>,
    );
    await user.click(screen.getByRole('button'));
    expect(screen.getByText('body')).not.toBeVisible();
  });
});

describe('ProgressBar', () => {
  it.each([
    [0, 0, '0%'],
    [40, 100, '40%'],
    [100, 100, '100%'],
  ])('fills %i of %i as %s', (value, max, width) => {
    const { container } = render(<ProgressBar value={value} max={max} />);
    expect(container.querySelector('.zw-progress-bar__fill')).toHaveStyle({ width });
  });
});

describe('ThemeProvider', () => {
  afterEach(() => {
    document.documentElement.className = '';
    document.documentElement.removeAttribute('data-zarevo-ui-theme');
  });

  const root = () => document.documentElement;

  it('names its theme on the document and on its own root element', () => {
    const { container, unmount } = render(<ThemeProvider>page</ThemeProvider>);
    expect(root()).toHaveAttribute('data-zarevo-ui-theme', 'blue');
    expect(container.firstElementChild).toHaveClass('Zarevo');
    expect(container.firstElementChild).toHaveAttribute('data-zarevo-ui-theme', 'blue');
    unmount();
    expect(root()).not.toHaveAttribute('data-zarevo-ui-theme');
  });

  it('clears "dark" on mount but leaves a later native "dark" on unmount', () => {
    root().classList.add('dark');
    const { unmount } = render(<ThemeProvider />);
    expect(root()).not.toHaveClass('dark');
    // The native theme script runs after the hand-over and sets it again.
    root().classList.add('dark');
    unmount();
    expect(root()).toHaveClass('dark');
  });

  it('with isDark sets "dark" and takes it away again', () => {
    const { container, unmount } = render(<ThemeProvider isDark theme="green" />);
    expect(root()).toHaveClass('dark');
    expect(container.firstElementChild).toHaveClass('Zarevo', 'dark');
    unmount();
    expect(root()).not.toHaveClass('dark');
  });
});

describe('Markdown', () => {
  const NOTES = [
    '# Heading',
    '',
    'Some *emphasis* and **bold** text.',
    '',
    '- first with [a link](https://zarevo.test/notes)',
    '- second',
    '  1. nested',
    '',
    '<script>alert(1)</script><b>raw</b>',
    '',
    '[bad](javascript:alert(1)) [relative](/docs) [mail](mailto:help@zarevo.test)',
    '',
    '> quoted',
    '',
    '`code`',
  ].join('\n');

  function renderNotes() {
    return render(<Markdown>{NOTES}</Markdown>).container;
  }

  it('drops elements outside the allowed set together with their content', () => {
    const container = renderNotes();
    expect(container.querySelector('h1, em, blockquote, code, script')).toBeNull();
    for (const gone of ['Heading', 'emphasis', 'quoted', 'code', 'alert', 'raw']) {
      expect(container.textContent).not.toContain(gone);
    }
    expect(container.querySelector('strong')).toHaveTextContent('bold');
    expect(container.querySelectorAll('ul > li')).toHaveLength(2);
    expect(container.querySelector('li ol li')).toHaveTextContent('nested');
  });

  it('opens links in a new window and empties unsafe addresses', () => {
    renderNotes();
    const link = (name: string) => screen.getByText(name).closest('a');
    expect(link('a link')).toHaveAttribute('href', 'https://zarevo.test/notes');
    expect(link('a link')).toHaveAttribute('target', '_blank');
    expect(link('a link')).toHaveAttribute('rel', 'noreferrer');
    expect(link('bad')).toHaveAttribute('href', '');
    expect(link('relative')).toHaveAttribute('href', '/docs');
    expect(link('mail')).toHaveAttribute('href', 'mailto:help@zarevo.test');
  });

  const A = (href: string, text: string) =>
    `<a href="${href}" target="_blank" rel="noreferrer">${text}</a>`;

  // Whole output for the cases where a markdown renderer's choices differ: raw HTML goes with
  // the words inside it, a dropped element takes its children, a break keeps its line ending.
  it.each([
    ['a raw HTML block', '<div>block *x*</div>\n\nafter', '<p>after</p>'],
    ['raw inline HTML, words and all', 'say <b>raw</b> and <span>more</span>', '<p>say  and </p>'],
    ['an unclosed raw tag', 'x <b>open and on', '<p>x open and on</p>'],
    ['an HTML comment', 'a <!-- note --> b', '<p>a  b</p>'],
    ['raw HTML inside strong', '**keep <i>raw</i> this**', '<p><strong>keep  this</strong></p>'],
    ['emphasis inside strong', '**bold *em* tail**', '<p><strong>bold  tail</strong></p>'],
    ['code inside a list item', '- run `code` now', '<ul><li>run  now</li></ul>'],
    [
      'emphasis inside a link',
      '[see *this*](https://zarevo.test)',
      `<p>${A('https://zarevo.test', 'see ')}</p>`,
    ],
    [
      'emphasis and strong',
      '*a* **b** _c_ __d__',
      '<p> <strong>b</strong>  <strong>d</strong></p>',
    ],
    ['a hard break of two spaces', 'one  \ntwo', '<p>one\ntwo</p>'],
    ['a hard break of a backslash', 'one\\\ntwo', '<p>one\ntwo</p>'],
    ['a thematic break', 'a\n\n---\n\nb', '<p>a</p><p>b</p>'],
    ['an image', 'see ![pic](https://zarevo.test/a.png)', '<p>see </p>'],
    ['strikethrough and highlight', 'a ~~b~~ ==c== d', '<p>a   d</p>'],
    ['a table', '| a | b |\n|---|---|\n| 1 | 2 |', ''],
    ['a task box', '- [x] done', '<ul><li> done</li></ul>'],
    ['a footnote', 'text[^1]\n\n[^1]: the note', '<p>text</p>'],
    ['a bare address', 'see https://zarevo.test', '<p>see https://zarevo.test</p>'],
    [
      'an autolink',
      '<https://zarevo.test>',
      `<p>${A('https://zarevo.test', 'https://zarevo.test')}</p>`,
    ],
  ])('renders %s', (_, notes, html) => {
    expect(render(<Markdown>{notes}</Markdown>).container.innerHTML).toBe(html);
  });

  it.each([
    ['javascript:alert(1)', ''],
    ['JavaScript:alert(1)', ''],
    ['data:text/html,x', ''],
    ['tel:123', ''],
    ['ftp://zarevo.test', ''],
    ['HTTPS://zarevo.test', 'HTTPS://zarevo.test'],
    ['irc://zarevo.test', 'irc://zarevo.test'],
    ['xmpp:help@zarevo.test', 'xmpp:help@zarevo.test'],
    ['/docs', '/docs'],
    ['docs/a:b', 'docs/a:b'],
    ['?q=a:b', '?q=a:b'],
    ['#top:1', '#top:1'],
  ])('gives the link address %s as "%s"', (address, href) => {
    render(<Markdown>{`[go](${address})`}</Markdown>);
    expect(screen.getByText('go')).toHaveAttribute('href', href);
  });
});
