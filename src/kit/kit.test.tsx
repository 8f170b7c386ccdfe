import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Button } from './Button';
import { Checkbox } from './Checkbox';
import { IconButton } from './IconButton';
import * as Filled from './icons/filled';
import * as Outline from './icons/outline';
import { KeyCap } from './KeyCap';
import { Progress } from './Progress';
import { Radio, RadioGroup } from './Radio';
import { Switch } from './Switch';
import { Tooltip } from './Tooltip';

const icon = (root: HTMLElement) => root.querySelector('svg[data-zarevo-icons="solid"]');

describe('Button', () => {
  it('runs its handler by pointer, Enter and Space, and never while disabled', async () => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    const { rerender } = render(<Button onClick={onClick}>Update</Button>);
    const button = screen.getByRole('button', { name: 'Update' });
    await user.click(button);
    await user.keyboard('{Enter}');
    await user.keyboard(' ');
    expect(onClick).toHaveBeenCalledTimes(3);
    expect(button).toHaveAttribute('type', 'button');

    rerender(
      <Button onClick={onClick} disabled>
        Update
      </Button>,
    );
    await user.click(button);
    expect(onClick).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['invariantLight', 'zk-button--tone-invariant-light'],
    ['invariant-light', 'zk-button--tone-invariant-light'],
    ['system', 'zk-button--tone-system'],
  ])('takes the tone %s as %s', (tone, cls) => {
    render(<Button tone={tone as 'system'}>x</Button>);
    expect(screen.getByRole('button')).toHaveClass(cls);
  });

  it('adds no style for a value outside the listed ones', () => {
    render(
      <Button tone={'neon' as 'system'} size={'huge' as 'lg'}>
        x
      </Button>,
    );
    const classes = [...screen.getByRole('button').classList];
    expect(classes.some((c) => c.startsWith('zk-button--tone-'))).toBe(false);
    expect(classes.some((c) => c.startsWith('zk-button--size-'))).toBe(false);
  });

  it.each<[string, Parameters<typeof Button>[0], number, string | null, boolean]>([
    ['beside the text', { size: 'lg' }, 16, 'zk-button--with-icon', true],
    ['alone and square', { size: 'lg', iconOnly: true }, 16, 'zk-button--icon-only', false],
    ['alone at "xl"', { size: 'xl', iconOnly: true }, 20, 'zk-button--icon-only', false],
    ['alone at "xs", without the square layout', { size: 'xs', iconOnly: true }, 16, null, false],
  ])('draws an icon %s', (_, props, px, layout, withText) => {
    render(
      <Button Icon={Outline.CloseIcon} aria-label="close" {...props}>
        Close
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'close' });
    expect(icon(button)).toHaveAttribute('width', String(px));
    expect(button.textContent).toBe(withText ? 'Close' : '');
    const layouts = [...button.classList].filter((c) => /with-icon|icon-only/.test(c));
    expect(layouts).toEqual(layout ? [layout] : []);
  });

  it('appends its class name and merges its style and width', () => {
    render(
      <Button className="mine" width="full" style={{ color: 'red' }}>
        x
      </Button>,
    );
    const button = screen.getByRole('button');
    expect(button.className.split(' ').at(-1)).toBe('mine');
    expect(button).toHaveStyle({ width: '100%', color: 'rgb(255, 0, 0)' });
  });
});

describe('Checkbox', () => {
  it('keeps its own state, toggled by pointer on the label and by Space', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    const onLabelClick = vi.fn();
    render(<Checkbox label="Don't show again" onChange={onChange} onLabelClick={onLabelClick} />);
    const box = screen.getByRole('checkbox', { name: "Don't show again" });
    expect(box).not.toBeChecked();

    await user.click(screen.getByText("Don't show again"));
    expect(box).toBeChecked();
    expect(onLabelClick).toHaveBeenCalledTimes(1);

    box.focus();
    await user.keyboard(' ');
    expect(box).not.toBeChecked();
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(onChange.mock.calls[0][0]).toHaveProperty('target', box);
  });

  it('shows a given value and leaves changing it to its owner', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Checkbox id="noDisplay" label="x" checked={false} onChange={onChange} />);
    const box = screen.getByRole('checkbox');
    await user.click(box);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(box).not.toBeChecked();
    expect(box).toHaveAttribute('id', 'noDisplay');
  });

  it('does not change while disabled', async () => {
    const user = userEvent.setup();
    render(<Checkbox label="x" disabled />);
    await user.click(screen.getByRole('checkbox'));
    expect(screen.getByRole('checkbox')).not.toBeChecked();
  });
});

describe('RadioGroup', () => {
  function Choice({ initial }: { initial: string }) {
    const [value, setValue] = useState(initial);
    return (
      <RadioGroup name="quitType" value={value} onChange={setValue}>
        <Radio value="background" label="Background" />
        <Radio value="terminate" label="Exit" />
        <Radio value="answer" label="Ask" size="md" />
      </RadioGroup>
    );
  }

  it('checks the item whose value the group holds and reports choices by value', async () => {
    const user = userEvent.setup();
    render(<Choice initial="answer" />);
    expect(screen.getByRole('radio', { name: 'Ask' })).toBeChecked();

    await user.click(screen.getByText('Exit'));
    expect(screen.getByRole('radio', { name: 'Exit' })).toBeChecked();
    expect(screen.getByRole('radio', { name: 'Ask' })).not.toBeChecked();

    for (const radio of screen.getAllByRole('radio')) {
      expect(radio).toHaveAttribute('name', 'quitType');
    }
  });

  it('moves the choice with the arrow keys', async () => {
    const user = userEvent.setup();
    render(<Choice initial="background" />);
    screen.getByRole('radio', { name: 'Background' }).focus();
    await user.keyboard('{ArrowDown}');
    expect(screen.getByRole('radio', { name: 'Exit' })).toBeChecked();
    expect(screen.getByRole('radio', { name: 'Background' })).not.toBeChecked();
  });

  it('leaves every item unchecked when no value matches', () => {
    render(<Choice initial="elsewhere" />);
    for (const radio of screen.getAllByRole('radio')) {
      expect(radio).not.toBeChecked();
    }
  });

  it('sizes each item by its own size, else the group size, else "sm"', () => {
    const { container } = render(
      <>
        <RadioGroup name="a" size="md">
          <Radio value="1" label="one" />
          <Radio value="2" label="two" size="sm" />
        </RadioGroup>
        <Radio value="3" label="three" />
      </>,
    );
    const sizes = [...container.querySelectorAll('.zk-radio')].map((el) =>
      [...el.classList].find((c) => c.startsWith('zk-radio--size-')),
    );
    expect(sizes).toEqual(['zk-radio--size-md', 'zk-radio--size-sm', 'zk-radio--size-sm']);
  });

  it('outside a group uses its own checked value and handler', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Radio value="x" label="alone" checked={false} onChange={onChange} />);
    await user.click(screen.getByRole('radio'));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.calls[0][0]).toHaveProperty('target', screen.getByRole('radio'));
  });

  it('renders only the hidden input without a label', () => {
    const { container } = render(<Radio value="x" />);
    expect(container.children).toHaveLength(1);
    expect(container.firstElementChild).toHaveAttribute('type', 'radio');
  });
});

describe('Tooltip', () => {
  it('shows on hover and on keyboard focus, and hides again', async () => {
    const user = userEvent.setup();
    render(
      <Tooltip label="Dark mode">
        <button type="button">theme</button>
      </Tooltip>,
    );
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    await user.hover(screen.getByRole('button'));
    expect(screen.getByRole('tooltip')).toHaveTextContent('Dark mode');
    expect(screen.getByRole('button').parentElement).toHaveAttribute(
      'aria-describedby',
      screen.getByRole('tooltip').id,
    );
    await user.unhover(screen.getByRole('button'));
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();

    await user.tab();
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
    await user.tab();
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
  });

  it('starts open with `on` and closes on a click outside', async () => {
    const user = userEvent.setup();
    const onToggle = vi.fn();
    render(
      <>
        <Tooltip label="hint" on onTooltipToggle={onToggle}>
          <span>target</span>
        </Tooltip>
        <p>elsewhere</p>
      </>,
    );
    await user.click(screen.getByText('target'));
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
    expect(onToggle).not.toHaveBeenCalled();
    await user.click(screen.getByText('elsewhere'));
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    expect(onToggle).toHaveBeenCalledWith(false);
  });

  it('when controlled ignores hovering, follows `on`, and still reports an outside click', async () => {
    const user = userEvent.setup();
    const onToggle = vi.fn();
    const { rerender } = render(
      <Tooltip label="hint" controlled on={false} onTooltipToggle={onToggle}>
        <span>target</span>
      </Tooltip>,
    );
    await user.hover(screen.getByText('target'));
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    rerender(
      <Tooltip label="hint" controlled on onTooltipToggle={onToggle}>
        <span>target</span>
      </Tooltip>,
    );
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
    await user.click(document.body);
    expect(onToggle).toHaveBeenCalledWith(false);
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
  });

  it('does nothing while disabled', async () => {
    const user = userEvent.setup();
    const onToggle = vi.fn();
    render(
      <Tooltip label="hint" on disabled onTooltipToggle={onToggle}>
        <span>target</span>
      </Tooltip>,
    );
    await user.hover(screen.getByText('target'));
    await user.click(document.body);
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    expect(onToggle).not.toHaveBeenCalled();
  });

  it('can carry the info icon and a hidden copy of its label', () => {
    render(
      <Tooltip label="hint" on contentIcon hasBlindLabel>
        <span>target</span>
      </Tooltip>,
    );
    expect(icon(screen.getByRole('tooltip'))).toHaveAttribute('data-icon', 'InfoIcon');
    expect(document.querySelector('.blind')).toHaveTextContent('hint');
  });
});

describe('Switch', () => {
  it('flips by pointer and by Space, reporting each change', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Switch labelText="Glossary" onChange={onChange} iconName="GlossaryIcon" />);
    const box = screen.getByRole('checkbox', { name: /Glossary/ });
    expect(box).toHaveAttribute('id', 'Glossary');
    expect(box).toHaveAttribute('aria-pressed', 'false');

    await user.click(screen.getByText('Glossary'));
    expect(box).toBeChecked();
    expect(box).toHaveAttribute('aria-pressed', 'true');
    await user.keyboard(' ');
    expect(box).not.toBeChecked();
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(document.querySelector('.zk-switch__knob svg')).toHaveAttribute(
      'data-icon',
      'GlossaryIcon',
    );
  });

  it('starts from defaultChecked', () => {
    render(<Switch labelText="a" defaultChecked />);
    expect(screen.getByRole('checkbox')).toBeChecked();
  });

  it('when disabled does not change on a click but still calls onClick', async () => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    const onChange = vi.fn();
    render(<Switch labelText="Glossary" checked disabled onClick={onClick} onChange={onChange} />);
    await user.click(screen.getByText('Glossary'));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole('checkbox')).toBeChecked();
  });
});

describe('IconButton', () => {
  it('is a button showing its icon at its size, or at a custom size', async () => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    const { rerender } = render(
      <IconButton Icon={Outline.SettingIcon} aria-label="settings" size="lg" onClick={onClick} />,
    );
    const button = screen.getByRole('button', { name: 'settings' });
    expect(icon(button)).toHaveAttribute('width', '32');
    await user.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);

    rerender(<IconButton Icon={Outline.SettingIcon} aria-label="settings" customSize={18} />);
    expect(icon(button)).toHaveAttribute('width', '18');
    expect(button).toHaveStyle({ width: '18px', height: '18px' });
  });
});

describe('KeyCap and Progress', () => {
  it('draws a key cap of the primary variant', () => {
    render(<KeyCap variant="primary">Ctrl + C + C</KeyCap>);
    expect(screen.getByText('Ctrl + C + C')).toHaveClass('zk-keycap--variant-primary');
  });

  it.each([
    [40, 100, '40%'],
    [41, 200, '20.5%'],
    [0, 0, '0%'],
    [1, 0, '100%'],
  ])('fills %i of %i as %s, dividing by at least 1', (value, max, width) => {
    const { container } = render(<Progress value={value} max={max} size="lg" />);
    expect(container.querySelector('.zk-progress__bar')).toHaveStyle({ width });
  });
});

describe('icon sets', () => {
  it('offer the same names, filled and outline', () => {
    expect(Object.keys(Filled).sort()).toEqual(Object.keys(Outline).sort());
  });

  it.each(Object.keys(Outline))('%s draws a 24-unit solid picture in both sets', (name) => {
    for (const set of [Filled, Outline] as Record<string, typeof Outline.InfoIcon>[]) {
      const Icon = set[name];
      const { container, unmount } = render(<Icon size="ml" className="x" />);
      const svg = icon(container);
      expect(svg).toHaveAttribute('viewBox', '0 0 24 24');
      expect(svg).toHaveAttribute('width', '28');
      expect(svg).toHaveClass('x');
      expect(svg?.querySelectorAll('path').length).toBeGreaterThan(0);
      unmount();
    }
    expect(Filled[name as keyof typeof Filled]).not.toBe(Outline[name as keyof typeof Outline]);
  });

  it.each([
    ['xs', 12],
    ['sm', 16],
    ['md', 20],
    ['md1', 24],
    ['ml', 28],
    ['lg', 32],
  ] as const)('sizes %s as %i px', (size, px) => {
    const { container } = render(<Outline.InfoIcon size={size} />);
    expect(icon(container)).toHaveAttribute('height', String(px));
  });

  it('lets a custom size win over the size', () => {
    const { container } = render(<Filled.WarningIcon size="xs" customSize={40} />);
    expect(icon(container)).toHaveAttribute('width', '40');
  });
});
