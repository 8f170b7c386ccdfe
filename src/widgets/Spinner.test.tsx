import { render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DOT, SPINNER } from './animations';
import { Spinner } from './Spinner';

const player = vi.hoisted(() => ({ loadAnimation: vi.fn(), destroy: vi.fn() }));

// The real player draws into SVG through browser APIs jsdom lacks; what matters here is
// how the widget drives it.
vi.mock('./lottiePlayer', () => ({
  default: { loadAnimation: player.loadAnimation },
}));

beforeEach(() => {
  player.loadAnimation.mockReset().mockReturnValue({ destroy: player.destroy });
  player.destroy.mockReset();
});

interface LoadOptions {
  container: HTMLElement;
  renderer: string;
  loop: boolean;
  autoplay: boolean;
  animationData: unknown;
}

const loaded = () => player.loadAnimation.mock.calls.map(([options]) => options as LoadOptions);

describe('Spinner', () => {
  it.each([
    ['spinner', SPINNER],
    ['dot', DOT],
  ] as const)(
    'plays the %s animation with the SVG renderer, looping, from a copy',
    (variant, data) => {
      render(<Spinner variant={variant} />);
      const [options] = loaded();
      expect(options).toMatchObject({ renderer: 'svg', loop: true, autoplay: true });
      expect(options.animationData).toEqual(data);
      expect(options.animationData).not.toBe(data);
      expect(options.container).toHaveAttribute('role', 'presentation');
    },
  );

  it('loads once, keeps playing when the variant changes, and is destroyed on unmount', () => {
    const { rerender, unmount } = render(<Spinner />);
    rerender(<Spinner variant="dot" />);
    expect(player.loadAnimation).toHaveBeenCalledTimes(1);
    expect(loaded()[0].animationData).toEqual(SPINNER);
    expect(player.destroy).not.toHaveBeenCalled();
    unmount();
    expect(player.destroy).toHaveBeenCalledTimes(1);
  });

  it('shows its text as a heading, then its children', () => {
    render(
      <Spinner text="Loading">
        <span>more</span>
      </Spinner>,
    );
    expect(screen.getByRole('heading', { level: 3, name: 'Loading' })).toBeInTheDocument();
    expect(screen.getByText('more')).toBeInTheDocument();
  });
});

describe('animation data', () => {
  it.each([
    ['spinner', SPINNER, 128, 128, 30],
    ['dot', DOT, 96, 24, 24],
  ] as const)('%s is a %ix%i composition of %i frames at 29.97 fps', (_, data, w, h, frames) => {
    expect({ w: data.w, h: data.h, op: data.op, fr: data.fr }).toEqual({
      w,
      h,
      op: frames,
      fr: 29.97,
    });
  });

  it('places the three dots at 12.5, 48 and 83.5', () => {
    expect(DOT.layers.map((l) => (l.ks as { p: { k: number[] } }).p.k[0])).toEqual([
      12.5, 48, 83.5,
    ]);
  });
});
