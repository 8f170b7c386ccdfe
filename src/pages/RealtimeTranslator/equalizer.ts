/** The level bars' arithmetic and drawing, apart from the widget so each rule can be checked. */

/** Half-height of a bar at rest, and the smallest level, in CSS px. */
export const REST_HALF_HEIGHT = 3;
/** The mean audio value that fills a bar. */
export const FULL_MEAN = 80;
/** The part of the remaining distance a bar closes at each step. */
export const SMOOTHING = 0.3;
export const STEP_MS = 70;
export const MAX_RADIUS = 2;
export const REST_COLOR_VAR = '--core-color-grey-450';
export const REST_COLOR_FALLBACK = '#9CA3AF';
export const START_FALLBACK = '--color-background-system';
export const END_FALLBACK = '--color-background-blue-300';

export interface ColorRange {
  start?: string;
  end?: string;
}

export interface GradientColors {
  light?: ColorRange;
  dark?: ColorRange;
}

/** The space between bars: spread over the box, never below `minSpacing`. */
export function barGap(width: number, count: number, barWidth: number, minSpacing: number): number {
  const free = Math.max(0, width - count * barWidth);
  return Math.max(minSpacing, free / (count - 1));
}

/** The half-height the values ask for in a box `height` px high. */
export function levelOf(values: readonly number[], height: number): number {
  const mean = values.reduce((sum, v) => sum + v, 0) / values.length;
  if (!(mean > 0)) {
    return REST_HALF_HEIGHT;
  }
  return REST_HALF_HEIGHT + (height / 2 - REST_HALF_HEIGHT) * Math.min(mean / FULL_MEAN, 1);
}

export const ease = (shown: number, target: number) => shown + (target - shown) * SMOOTHING;

/** The last bar sits flush with the right edge; none runs past it. */
export const barX = (i: number, barWidth: number, gap: number, width: number) =>
  Math.min(i * (barWidth + gap), width - barWidth);

/** Whole pixels around the middle line; `Math.round` rounds halves up, as the bars want. */
export function barBox(height: number, half: number) {
  const top = Math.round(height / 2 - half);
  return { top, height: Math.round(height / 2 + half) - top };
}

export const cornerRadius = (barWidth: number, height: number) =>
  Math.min(Math.round(barWidth / 2), Math.round(height / 2), MAX_RADIUS);

/** The level history and the shown half-heights, kept across restarts. */
export interface Bars {
  history: number[];
  shown: number[];
}

export const restingBars = (count: number): Bars => ({
  history: new Array<number>(count).fill(REST_HALF_HEIGHT),
  shown: new Array<number>(count).fill(REST_HALF_HEIGHT),
});

export function pushLevel(bars: Bars, level: number): void {
  bars.history.shift();
  bars.history.push(level);
}

/** One easing step: each bar moves towards its own target, and the new half-heights are kept. */
export function easeBars(bars: Bars): number[] {
  for (let i = 0; i < bars.shown.length; i++) {
    const target = bars.history[i] || REST_HALF_HEIGHT;
    const shown = bars.shown[i] || REST_HALF_HEIGHT;
    bars.shown[i] = ease(shown, target);
  }
  return bars.shown;
}

/** What the drawing needs of a 2-D context; the widget passes the canvas's own. */
export type BarContext = Pick<
  CanvasRenderingContext2D,
  'clearRect' | 'beginPath' | 'roundRect' | 'fill' | 'createLinearGradient' | 'fillStyle'
>;

export interface Geometry {
  width: number;
  height: number;
  barCount: number;
  barWidth: number;
  gap: number;
}

function fillBar(ctx: BarContext, g: Geometry, i: number, half: number) {
  const box = barBox(g.height, half);
  ctx.beginPath();
  ctx.roundRect(
    barX(i, g.barWidth, g.gap, g.width),
    box.top,
    g.barWidth,
    box.height,
    cornerRadius(g.barWidth, box.height),
  );
  ctx.fill();
}

/**
 * What a frame puts on the canvas: each bar's whole-pixel box and the fill. Two steps with the
 * same key draw the same pixels, so the second one need not touch the canvas.
 */
export function frameKey(g: Geometry, shown: readonly number[], fill: string): string {
  const boxes = [];
  for (let i = 0; i < g.barCount; i++) {
    const box = barBox(g.height, shown[i] ?? REST_HALF_HEIGHT);
    boxes.push(`${box.top}:${box.height}`);
  }
  return `${g.width}x${g.height}|${fill}|${boxes.join(',')}`;
}

export function drawActive(
  ctx: BarContext,
  g: Geometry,
  shown: readonly number[],
  start: string,
  end: string,
) {
  ctx.clearRect(0, 0, g.width, g.height);
  const gradient = ctx.createLinearGradient(0, 0, g.width, 0);
  gradient.addColorStop(0, start);
  gradient.addColorStop(1, end);
  ctx.fillStyle = gradient;
  for (let i = 0; i < g.barCount; i++) {
    fillBar(ctx, g, i, shown[i]);
  }
}

export function drawResting(ctx: BarContext, g: Geometry, color: string) {
  ctx.clearRect(0, 0, g.width, g.height);
  ctx.fillStyle = color;
  for (let i = 0; i < g.barCount; i++) {
    fillBar(ctx, g, i, REST_HALF_HEIGHT);
  }
}

/** A colour, or the value of the theme variable it names; "" when that variable is unset. */
export function resolveColor(color: string): string {
  if (!color.startsWith('--')) {
    return color;
  }
  return getComputedStyle(document.documentElement).getPropertyValue(color).trim();
}

export function barColors(colors: GradientColors, dark: boolean): [string, string] {
  const range = (dark ? colors.dark : colors.light) ?? {};
  // A colour that resolves to nothing would stop the gradient; the resting grey stands in.
  const start = resolveColor(range.start ?? START_FALLBACK) || REST_COLOR_FALLBACK;
  const end = resolveColor(range.end ?? END_FALLBACK) || REST_COLOR_FALLBACK;
  return [start, end];
}

export const restColor = () => resolveColor(REST_COLOR_VAR) || REST_COLOR_FALLBACK;
