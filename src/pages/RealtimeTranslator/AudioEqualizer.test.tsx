import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEqualizer } from './AudioEqualizer';
import {
  barBox,
  barGap,
  barX,
  cornerRadius,
  easeBars,
  levelOf,
  pushLevel,
  restingBars,
  STEP_MS,
} from './equalizer';

describe('level bars, arithmetic', () => {
  it('spreads five 2.14 px bars over the 24 px box', () => {
    const gap = barGap(24, 5, 2.14, 2.14);
    expect(gap).toBeCloseTo(3.325, 10);
    expect([0, 1, 2, 3, 4].map((i) => barX(i, 2.14, gap, 24))).toEqual([
      0,
      expect.closeTo(5.465, 10),
      expect.closeTo(10.93, 10),
      expect.closeTo(16.395, 10),
      expect.closeTo(21.86, 10),
    ]);
  });

  it('keeps the smallest spacing in a narrow box, stopping bars at the right edge', () => {
    expect(barGap(10, 5, 2.14, 2.14)).toBe(2.14);
    expect(barX(4, 2.14, 2.14, 10)).toBeCloseTo(10 - 2.14, 10);
  });

  it.each<[string, number[], number]>([
    ['no sound', [0, 0, 0], 3],
    ['a negative mean', [-5, 1], 3],
    ['a mean of 40', [20, 60], 7.5],
    ['a mean of 80', [80], 12],
    ['a mean above 80', [200, 255], 12],
  ])('%s gives the level %d in a 24 px box', (_, values, level) => {
    expect(levelOf(values, 24)).toBe(level);
  });

  it('draws a bar at level 7.5 from y 5, 15 px tall, with a 1 px radius', () => {
    expect(barBox(24, 7.5)).toEqual({ top: 5, height: 15 });
    expect(cornerRadius(2.14, 15)).toBe(1);
    expect(barBox(24, 3)).toEqual({ top: 9, height: 6 });
  });

  it('eases each bar towards its own target, 30 % of the way a step', () => {
    const bars = restingBars(5);
    const drawn: number[] = [];
    const shown: number[] = [];
    for (let step = 0; step < 3; step++) {
      pushLevel(bars, 12);
      const half = easeBars(bars)[4];
      shown.push(half);
      drawn.push(barBox(24, half).height);
    }
    expect(shown).toEqual([
      expect.closeTo(5.7, 10),
      expect.closeTo(7.59, 10),
      expect.closeTo(8.913, 10),
    ]);
    expect(drawn).toEqual([12, 16, 18]);
    // The older levels moved left; the leftmost bar still eases from its own rest height.
    expect(bars.history).toEqual([3, 3, 12, 12, 12]);
    expect(bars.shown[0]).toBe(3);
    expect(bars.shown[2]).toBeCloseTo(5.7, 10);
  });
});

interface Drawn {
  x: number;
  y: number;
  w: number;
  h: number;
  r: number;
  fill: unknown;
}

/** A 2-D context that records the frames drawn, one list of bars per frame. */
function fakeContext() {
  const frames: Drawn[][] = [];
  const gradients: { from: number[]; stops: [number, string][] }[] = [];
  const ctx = {
    fillStyle: '' as unknown,
    imageSmoothingEnabled: true,
    setTransform: vi.fn(),
    clearRect: () => frames.push([]),
    beginPath: () => {},
    roundRect(x: number, y: number, w: number, h: number, r: number) {
      frames[frames.length - 1].push({ x, y, w, h, r, fill: ctx.fillStyle });
    },
    fill: () => {},
    createLinearGradient(...from: number[]) {
      const gradient = { from, stops: [] as [number, string][] };
      gradients.push(gradient);
      return { addColorStop: (at: number, color: string) => gradient.stops.push([at, color]) };
    },
  };
  return { ctx, frames, gradients };
}

const COLORS = {
  light: { start: '#0065FD', end: '#00ADFF' },
  dark: { start: '#111', end: '#222' },
};

describe('AudioEqualizer', () => {
  let fake: ReturnType<typeof fakeContext>;
  let withContext: boolean;

  beforeEach(() => {
    vi.useFakeTimers();
    fake = fakeContext();
    withContext = true;
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(((): unknown =>
      withContext ? fake.ctx : null) as HTMLCanvasElement['getContext']);
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(24);
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(24);
  });

  afterEach(() => {
    vi.useRealTimers();
    document.documentElement.classList.remove('dark');
  });

  const bars = (props: Partial<Parameters<typeof AudioEqualizer>[0]>) => (
    <AudioEqualizer
      barCount={5}
      barWidth={2.14}
      minSpacing={2.14}
      gradientColors={COLORS}
      {...props}
    />
  );

  it('rests in grey, 6 px tall on the middle line, drawn once while nothing changes', () => {
    render(bars({ audioData: [] }));
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 3);
    });
    expect(fake.frames).toHaveLength(1);
    expect(fake.frames[0].map(({ y, h }) => [y, h])).toEqual(Array(5).fill([9, 6]));
    expect(fake.frames[0].every(({ fill }) => fill === '#9CA3AF')).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('redraws the resting bars when the theme gives them another grey', async () => {
    render(bars({ audioData: [] }));
    document.documentElement.style.setProperty('--core-color-grey-450', '#123456');
    await act(async () => {
      await Promise.resolve();
    });
    expect(fake.frames).toHaveLength(2);
    expect(fake.frames[1].every(({ fill }) => fill === '#123456')).toBe(true);
    document.documentElement.style.removeProperty('--core-color-grey-450');
  });

  it('stops drawing once a steady level has settled, and draws again when it moves', () => {
    const view = render(bars({ audioData: [80] }));
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 40);
    });
    const settled = fake.frames.length;
    // Each step still moves the bars until every one of them rounds to the full 24 px.
    expect(settled).toBeGreaterThan(5);
    expect(settled).toBeLessThan(41);
    expect(fake.frames[settled - 1].map(({ h }) => h)).toEqual(Array(5).fill(24));
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 10);
    });
    expect(fake.frames).toHaveLength(settled);
    view.rerender(bars({ audioData: [] }));
    expect(fake.frames).toHaveLength(settled + 1);
    expect(fake.frames[settled].map(({ h }) => h)).toEqual(Array(5).fill(6));
  });

  it('steps at once for each new set of values and every 70 ms with the last ones', () => {
    const view = render(bars({ audioData: [80] }));
    const newest = () => fake.frames[fake.frames.length - 1][4].h;
    expect(newest()).toBe(12);
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 2);
    });
    expect(fake.frames.map((f) => f[4].h)).toEqual([12, 16, 18]);

    // The same numbers again count as new values: a step at once, and the period starts over.
    view.rerender(bars({ audioData: [80] }));
    expect(fake.frames).toHaveLength(4);
    act(() => {
      vi.advanceTimersByTime(STEP_MS - 1);
    });
    expect(fake.frames).toHaveLength(4);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(fake.frames).toHaveLength(5);
  });

  it('continues from the heights it had when values come back after a pause', () => {
    const view = render(bars({ audioData: [80] }));
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 2);
    });
    view.rerender(bars({ audioData: [] }));
    expect(fake.frames[fake.frames.length - 1][4].h).toBe(6);
    view.rerender(bars({ audioData: [80] }));
    // 8.913 eased once more towards 12, not started again from rest.
    expect(fake.frames[fake.frames.length - 1][4].h).toBe(20);
  });

  it('stops its timer when taken down', () => {
    const view = render(bars({ audioData: [40] }));
    view.unmount();
    const drawn = fake.frames.length;
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 5);
    });
    expect(fake.frames).toHaveLength(drawn);
  });

  it('fills with a gradient over the whole width, in the theme the document shows', () => {
    render(bars({ audioData: [40] }));
    expect(fake.gradients[0]).toEqual({
      from: [0, 0, 24, 0],
      stops: [
        [0, '#0065FD'],
        [1, '#00ADFF'],
      ],
    });
    document.documentElement.classList.add('dark');
    act(() => {
      vi.advanceTimersByTime(STEP_MS);
    });
    expect(fake.gradients[1].stops).toEqual([
      [0, '#111'],
      [1, '#222'],
    ]);
  });

  it('sizes its drawing surface in device pixels', () => {
    vi.spyOn(window, 'devicePixelRatio', 'get').mockReturnValue(1.5);
    const view = render(bars({ audioData: [] }));
    const canvas = view.container.querySelector('canvas')!;
    expect([canvas.width, canvas.height]).toEqual([36, 36]);
    expect(fake.ctx.setTransform).toHaveBeenCalledWith(1.5, 0, 0, 1.5, 0, 0);
  });

  it('draws nothing and starts no timer without a drawing context', () => {
    withContext = false;
    render(bars({ audioData: [40] }));
    act(() => {
      vi.advanceTimersByTime(STEP_MS * 3);
    });
    expect(fake.frames).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
