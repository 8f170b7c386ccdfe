import { percentOf } from '../kit/Progress';

export interface ProgressBarProps {
  value?: number;
  /** Below 1 counts as 1; the caller keeps `value` within 0..max. */
  max?: number;
}

export function ProgressBar({ value = 0, max = 100 }: ProgressBarProps) {
  return (
    <div
      className="zw-progress-bar"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={max}
      aria-valuenow={value}
    >
      <div className="zw-progress-bar__fill" style={{ width: percentOf(value, max) }} />
    </div>
  );
}
