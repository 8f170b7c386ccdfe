import { useEffect, useRef } from 'react';
import { cx } from '../../kit/classes';
import {
  barColors,
  barGap,
  drawActive,
  drawResting,
  easeBars,
  frameKey,
  levelOf,
  pushLevel,
  restColor,
  restingBars,
  STEP_MS,
  type BarContext,
  type Bars,
  type GradientColors,
} from './equalizer';

export interface AudioEqualizerProps {
  audioData?: readonly number[];
  barCount?: number;
  className?: string;
  barWidth?: number;
  minSpacing?: number;
  gradientColors?: GradientColors;
}

const DEFAULT_COLORS: GradientColors = {
  light: { start: '--color-background-system', end: '--color-background-deep' },
  dark: { start: '--color-background-blue-300', end: '--color-background-skyblue' },
};

/**
 * Bars centred on a middle line showing the audio level of the last steps, the newest on the
 * right. Every new `audioData` restarts the 70 ms step timer with a step at once; with no values
 * the bars rest and no timer runs.
 */
export function AudioEqualizer({
  audioData,
  barCount = 50,
  className,
  barWidth = 2,
  minSpacing = 1,
  gradientColors = DEFAULT_COLORS,
}: AudioEqualizerProps) {
  const root = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const bars = useRef<Bars | null>(null);
  // The frame on the canvas now; a step that would draw it again leaves the canvas alone, so
  // an unchanging meter makes the window paint nothing.
  const drawn = useRef<string | null>(null);

  useEffect(() => {
    bars.current ??= restingBars(barCount);
    const box = root.current;
    const surface = canvas.current;
    const found = surface?.getContext('2d');
    if (!box || !surface || !found) {
      return;
    }
    const ctx: BarContext = found;
    const width = box.clientWidth;
    const height = box.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    const pixelWidth = Math.round(width * ratio);
    const pixelHeight = Math.round(height * ratio);
    // Setting a size clears the canvas even when it stays the same.
    if (surface.width !== pixelWidth || surface.height !== pixelHeight) {
      surface.width = pixelWidth;
      surface.height = pixelHeight;
      drawn.current = null;
    }
    found.setTransform(ratio, 0, 0, ratio, 0, 0);
    found.imageSmoothingEnabled = false;
    const geometry = {
      width,
      height,
      barCount,
      barWidth,
      gap: barGap(width, barCount, barWidth, minSpacing),
    };
    const held = bars.current;

    function once(key: string, draw: () => void) {
      if (key === drawn.current) return;
      draw();
      drawn.current = key;
    }

    function step() {
      if (!audioData || audioData.length === 0) {
        const color = restColor();
        once(frameKey(geometry, [], color), () => drawResting(ctx, geometry, color));
        return;
      }
      pushLevel(held, levelOf(audioData, height));
      const dark = document.documentElement.classList.contains('dark');
      const [start, end] = barColors(gradientColors, dark);
      const shown = easeBars(held);
      once(frameKey(geometry, shown, `${start}>${end}`), () =>
        drawActive(ctx, geometry, shown, start, end),
      );
    }

    step();
    if (!audioData || audioData.length === 0) {
      // At rest a step only redraws the same grey bars, so no timer wakes the page up; only
      // a change of theme (the document's class or style) can give them another colour.
      const theme = new MutationObserver(step);
      theme.observe(document.documentElement, {
        attributes: true,
        attributeFilter: ['class', 'style'],
      });
      return () => theme.disconnect();
    }
    const timer = setInterval(step, STEP_MS);
    return () => clearInterval(timer);
  }, [audioData, barCount, barWidth, minSpacing, gradientColors]);

  return (
    <div ref={root} className={cx('audio-equalizer', className)}>
      <canvas ref={canvas} className="canvas" />
    </div>
  );
}
