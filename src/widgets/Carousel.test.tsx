import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { Carousel } from './Carousel';

const SLIDES = ['one', 'two', 'three'].map((name) => <p key={name}>{name}</p>);

describe('Carousel', () => {
  it('has one dot a slide, the first one current', () => {
    render(<Carousel slides={SLIDES} />);
    const dots = screen.getAllByRole('button');
    expect(dots).toHaveLength(3);
    expect(dots.map((d) => d.getAttribute('aria-current'))).toEqual(['true', 'false', 'false']);
  });

  it('moves to the slide of a dot clicked or pressed', async () => {
    const user = userEvent.setup();
    render(<Carousel slides={SLIDES} />);
    await user.click(screen.getByRole('button', { name: '3 / 3' }));
    expect(screen.getByRole('button', { name: '3 / 3' })).toHaveAttribute('aria-current', 'true');
    expect(screen.getByRole('button', { name: '1 / 3' })).toHaveAttribute('aria-current', 'false');

    screen.getByRole('button', { name: '2 / 3' }).focus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: '2 / 3' })).toHaveAttribute('aria-current', 'true');
  });
});
