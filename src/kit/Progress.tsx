import { cx, variation } from './classes';

const SHAPES = ['round', 'square'] as const;
const SIZES = ['sm', 'lg'] as const;

export interface ProgressProps {
  variant?: (typeof SHAPES)[number];
  innerVariant?: (typeof SHAPES)[number];
  size?: (typeof SIZES)[number];
  value?: number;
  max?: number;
}

/** The share of `value` in `max`, as a CSS percentage; a `max` below 1 counts as 1. */
export function percentOf(value: number, max: number): string {
  return `${(value / Math.max(max, 1)) * 100}%`;
}

export function Progress({
  variant = 'round',
  innerVariant = 'round',
  size = 'sm',
  value = 0,
  max = 100,
}: ProgressProps) {
  return (
    <div
      className={cx(
        'zk-progress',
        variation('zk-progress', 'shape', variant, SHAPES),
        variation('zk-progress', 'inner', innerVariant, SHAPES),
        variation('zk-progress', 'size', size, SIZES),
      )}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={max}
      aria-valuenow={value}
    >
      <div className="zk-progress__bar" style={{ width: percentOf(value, max) }} />
    </div>
  );
}
