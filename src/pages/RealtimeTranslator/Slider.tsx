import { useState, type MouseEvent } from 'react';
import { cx } from '../../kit/classes';

export interface SliderProps {
  min?: number;
  max?: number;
  step?: number;
  value: number;
  suffix?: string;
  onChange?: (value: number) => void;
}

/** The track is 68 px and the thumb 8 px, so the thumb's centre runs from 4 px to 64 px. */
const TRACK_START = 4;
const TRACK_RUN = 60;
/** How near the thumb's centre the pointer shows the value. */
export const NEAR_PX = 8;

/** The thumb's centre for `value`, in px from the track's left edge. */
export function sliderPosition(value: number, min: number, max: number): number {
  if (!(max > min)) {
    return TRACK_START;
  }
  const part = Math.min(Math.max((value - min) / (max - min), 0), 1);
  return TRACK_START + TRACK_RUN * part;
}

/** The platform's range control, restyled, with a fill up to the thumb and a value tooltip. */
export function Slider({ min = 0, max = 100, step = 1, value, suffix, onChange }: SliderProps) {
  const [near, setNear] = useState(false);
  const [pressed, setPressed] = useState(false);
  const pos = sliderPosition(value, min, max);

  function onMouseMove(event: MouseEvent<HTMLInputElement>) {
    const x = event.clientX - event.currentTarget.getBoundingClientRect().left;
    setNear(Math.abs(x - pos) <= NEAR_PX);
  }

  return (
    <div className="slider-wrapper">
      <input
        type="range"
        className="slider"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => onChange?.(Number(event.target.value))}
        onMouseMove={onMouseMove}
        onMouseLeave={() => setNear(false)}
        onMouseDown={() => setPressed(true)}
        onMouseUp={() => setPressed(false)}
      />
      <div className="fill-track" style={{ width: `${pos}px` }} />
      <div className={cx('tooltip-num', (near || pressed) && 'show')} style={{ left: `${pos}px` }}>
        {`${value}${suffix ?? ''}`}
        <span className="tail-icon">
          <span />
        </span>
      </div>
    </div>
  );
}
