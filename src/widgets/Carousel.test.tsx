import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { Carousel } from './Carousel';

const SLIDES = ['one', 'two', 'three'].map((name) => <p key={name}>{name}</p>);

function track(container: HTMLElement): HTMLElement {
  const element = container.querySelector<HTMLElement>('.zw-carousel__track');
  if (!element) throw new Error('no track');
  return element;
}

/** The carousel positions the track once it has started. */
async function started(container: HTMLElement) {
  await waitFor(() => expect(track(container).style.transform).not.toBe(''));
}

function current(): (string | null)[] {
  return screen.getAllByRole('button').map((d) => d.getAttribute('aria-current'));
}

describe('Carousel', () => {
  it('has one dot a slide, the first one current', () => {
    render(<Carousel slides={SLIDES} />);
    expect(current()).toEqual(['true', 'false', 'false']);
  });

  it('leaves the slides as the stylesheet lays them out until a frame has been drawn', async () => {
    const { container } = render(<Carousel slides={SLIDES} />);
    expect(track(container).getAttribute('style')).toBeNull();
    await started(container);
    expect(current()).toEqual(['true', 'false', 'false']);
  });

  it('moves to the slide of a dot clicked or pressed', async () => {
    const user = userEvent.setup();
    const { container } = render(<Carousel slides={SLIDES} />);
    await started(container);
    await user.click(screen.getByRole('button', { name: '3 / 3' }));
    expect(current()).toEqual(['false', 'false', 'true']);

    screen.getByRole('button', { name: '2 / 3' }).focus();
    await user.keyboard('{Enter}');
    expect(current()).toEqual(['false', 'true', 'false']);
  });

  it('moves to a dot clicked before it started, once it starts', async () => {
    const { container } = render(<Carousel slides={SLIDES} />);
    screen.getByRole('button', { name: '3 / 3' }).click();
    await started(container);
    await waitFor(() => expect(current()).toEqual(['false', 'false', 'true']));
  });
});
