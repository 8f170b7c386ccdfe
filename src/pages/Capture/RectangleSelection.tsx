import {
  useEffect,
  useReducer,
  useRef,
  type CSSProperties,
  type MouseEvent,
  type ReactNode,
} from 'react';
import { cx } from '../../kit/classes';

export interface Point {
  x: number;
  y: number;
}

export interface SelectionMove {
  origin: Point;
  target: Point;
}

export interface RectangleSelectionProps {
  /** Each move of a drag once the rectangle is drawn. */
  onSelect: (event: MouseEvent, move: SelectionMove) => void;
  /** Once per drag, when the rectangle is first drawn. */
  onMouseDown?: () => void;
  /** At a release, and when the pointer leaves the drag area. */
  onMouseUp?: () => void;
  disabled?: boolean;
  /** Laid over the rectangle's own style (transparent, 1 px dashed white border). */
  style?: CSSProperties;
  children?: ReactNode;
}

/** How long the rectangle takes to fade out after a release, in milliseconds. */
const FADE_OUT_MS = 300;

// Whole pixels: the native side takes the area as integers.
const pointOf = (event: MouseEvent): Point => ({
  x: Math.round(event.clientX),
  y: Math.round(event.clientY),
});

function mirror(origin: Point, target: Point): string | undefined {
  const up = origin.y > target.y;
  const left = origin.x > target.x;
  if (up && left) return 'scaleY(-1) scaleX(-1)';
  if (up) return 'scaleY(-1)';
  if (left) return 'scaleX(-1)';
  return undefined;
}

/**
 * A drag area that draws the rectangle from the press point towards the pointer. The drag
 * lives in a ref, so events that arrive between two renders see each other's changes.
 */
export function RectangleSelection({
  onSelect,
  onMouseDown,
  onMouseUp,
  disabled = false,
  style,
  children,
}: RectangleSelectionProps) {
  const drag = useRef({
    pressed: false,
    boxShown: false,
    fading: false,
    origin: { x: 0, y: 0 },
    target: { x: 0, y: 0 },
  });
  const fadeTimer = useRef<number | undefined>(undefined);
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  const stopFade = () => {
    window.clearTimeout(fadeTimer.current);
    fadeTimer.current = undefined;
  };
  useEffect(() => stopFade, []);

  function press(event: MouseEvent) {
    if (disabled || event.button !== 0) {
      return;
    }
    stopFade();
    const point = pointOf(event);
    drag.current = { pressed: true, boxShown: false, fading: false, origin: point, target: point };
    redraw();
  }

  function move(event: MouseEvent) {
    const d = drag.current;
    const wasShown = d.boxShown;
    if (d.pressed && !d.boxShown) {
      onMouseDown?.();
      d.boxShown = true;
      redraw();
    }
    if (wasShown && fadeTimer.current === undefined) {
      d.target = pointOf(event);
      onSelect(event, { origin: d.origin, target: d.target });
      redraw();
    }
  }

  function end() {
    onMouseUp?.();
    drag.current.pressed = false;
    drag.current.fading = true;
    stopFade();
    fadeTimer.current = window.setTimeout(() => {
      fadeTimer.current = undefined;
      drag.current.fading = false;
      drag.current.boxShown = false;
      redraw();
    }, FADE_OUT_MS);
    redraw();
  }

  const { boxShown, fading, origin, target } = drag.current;
  return (
    <div
      className="rectangle-selection"
      onMouseDown={press}
      onMouseMove={move}
      onMouseUp={end}
      onMouseLeave={end}
    >
      {boxShown && (
        <div
          className={cx('rectangle-selection__box', fading && 'rectangle-selection__box--fade-out')}
          style={{
            left: origin.x,
            top: origin.y,
            width: Math.abs(target.x - origin.x - 1),
            height: Math.abs(target.y - origin.y - 1),
            transformOrigin: 'top left',
            transform: mirror(origin, target),
            ...style,
          }}
        />
      )}
      {children}
    </div>
  );
}
