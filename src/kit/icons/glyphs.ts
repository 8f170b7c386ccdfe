/** The artwork of both icon sets on a 24-unit grid: outline glyphs and filled glyphs. */
import {
  angleOf,
  arc,
  circle,
  circleCrossing,
  line,
  polygon,
  polyline,
  ring,
  roundRect,
  roundRectOutline,
} from './geometry';

export interface Shape {
  d: string;
  /** Inner sub-paths cut holes. */
  evenOdd?: boolean;
}

export interface Glyph {
  outline: Shape[];
  filled: Shape[];
}

const W = 1.8;

const plain = (...ds: string[]): Shape[] => ds.map((d) => ({ d }));
const holed = (d: string): Shape => ({ d, evenOdd: true });

function sunRays(): string[] {
  return Array.from({ length: 8 }, (_, k) => {
    const a = (k * Math.PI) / 4;
    return line(
      12 + 7.6 * Math.cos(a),
      12 + 7.6 * Math.sin(a),
      12 + 9.6 * Math.cos(a),
      12 + 9.6 * Math.sin(a),
      W,
    );
  });
}

/** Angles [a0, a1] (a0 < a1) of the arc between two points whose middle faces `towards`. */
function arcSpan(
  center: [number, number],
  p: [number, number],
  q: [number, number],
  towards: number,
): [number, number] {
  let a0 = angleOf(center, p);
  let a1 = angleOf(center, q);
  if (a1 < a0) {
    [a0, a1] = [a1, a0];
  }
  const mid = (a0 + a1) / 2;
  const gap = Math.abs(((mid - towards + 540) % 360) - 180);
  // The short way faces away: take the other way round.
  return gap > 90 ? [a1, a0 + 360] : [a0, a1];
}

// The moon: a large disc with a smaller one taken out towards the upper right.
const MOON_OUTER: [number, number] = [11.5, 12.5];
const MOON_INNER: [number, number] = [16.2, 7.8];
const MOON_R = 8.6;
const MOON_CUT = 7.2;
const AWAY = angleOf(MOON_INNER, MOON_OUTER);

function moonOutline(): string[] {
  const [p, q] = circleCrossing(MOON_OUTER, MOON_R, MOON_INNER, MOON_CUT);
  const [o0, o1] = arcSpan(MOON_OUTER, p, q, AWAY);
  const [i0, i1] = arcSpan(MOON_INNER, p, q, AWAY);
  return [arc(...MOON_OUTER, MOON_R, o0, o1, W), arc(...MOON_INNER, MOON_CUT, i0, i1, W)];
}

function moonFilled(): string {
  const [p, q] = circleCrossing(MOON_OUTER, MOON_R, MOON_INNER, MOON_CUT);
  const [o0, o1] = arcSpan(MOON_OUTER, p, q, AWAY);
  const [i0, i1] = arcSpan(MOON_INNER, p, q, AWAY);
  const at = (c: [number, number], r: number, a: number): [number, number] => [
    c[0] + r * Math.cos((a * Math.PI) / 180),
    c[1] + r * Math.sin((a * Math.PI) / 180),
  ];
  const start = at(MOON_OUTER, MOON_R, o0);
  const end = at(MOON_OUTER, MOON_R, o1);
  const innerEnd = at(MOON_INNER, MOON_CUT, i1);
  // Back along the cut from `end` to `start`: counter-clockwise when `end` is the cut's far end.
  const backwards = Math.hypot(innerEnd[0] - end[0], innerEnd[1] - end[1]) < 0.01;
  const f = (n: number) => Math.round(n * 1000) / 1000;
  return (
    `M${f(start[0])} ${f(start[1])}` +
    `A${MOON_R} ${MOON_R} 0 ${o1 - o0 > 180 ? 1 : 0} 1 ${f(end[0])} ${f(end[1])}` +
    `A${MOON_CUT} ${MOON_CUT} 0 ${i1 - i0 > 180 ? 1 : 0} ${backwards ? 0 : 1} ${f(start[0])} ${f(start[1])}Z`
  );
}

function cross(cx: number, cy: number, reach: number, half: number): string {
  const arm: [number, number][] = [
    [-half, -reach],
    [half, -reach],
    [half, -half],
    [reach, -half],
    [reach, half],
    [half, half],
    [half, reach],
    [-half, reach],
    [-half, half],
    [-reach, half],
    [-reach, -half],
    [-half, -half],
  ];
  const c = Math.SQRT1_2;
  return polygon(arm.map(([x, y]) => [cx + c * (x - y), cy + c * (x + y)]));
}

const SLIDERS: [y: number, knob: number][] = [
  [6.5, 15],
  [12, 8.5],
  [17.5, 13.5],
];
const TRIANGLE: [number, number][] = [
  [12, 3.8],
  [21, 19.6],
  [3, 19.6],
];

// Worked out when an icon is first drawn: all of them at once took each page's start some
// milliseconds, and a page draws a few.
export const GLYPHS = {
  LightmodeIcon: () => ({
    outline: [holed(ring(12, 12, 3.9, W)), ...plain(...sunRays())],
    filled: plain(circle(12, 12, 4.8), ...sunRays()),
  }),
  DarkmodeIcon: () => ({
    outline: plain(...moonOutline()),
    filled: plain(moonFilled()),
  }),
  DesktopIcon: () => ({
    outline: [
      holed(roundRectOutline(3, 4, 18, 12.5, 2.2, W)),
      ...plain(line(12, 17.4, 12, 20, W), line(8.5, 20, 15.5, 20, W)),
    ],
    filled: plain(
      roundRect(2.1, 3.1, 19.8, 14.3, 3),
      line(12, 17, 12, 20, W),
      line(8.5, 20, 15.5, 20, W),
    ),
  }),
  NewWindowIcon: () => ({
    outline: plain(
      ...polyline(
        [
          [10.5, 5],
          [5, 5],
          [5, 19],
          [19, 19],
          [19, 13.5],
        ],
        W,
      ),
      line(12.5, 11.5, 19, 5, W),
      ...polyline(
        [
          [14, 5],
          [19, 5],
          [19, 10],
        ],
        W,
      ),
    ),
    filled: plain(
      roundRect(4, 8, 12, 12, 2.5),
      line(11.5, 12.5, 19.5, 4.5, 2.2),
      ...polyline(
        [
          [14, 4.5],
          [19.5, 4.5],
          [19.5, 10],
        ],
        2.2,
      ),
    ),
  }),
  LogoutIcon: () => ({
    outline: plain(
      ...polyline(
        [
          [10, 4.5],
          [5, 4.5],
          [5, 19.5],
          [10, 19.5],
        ],
        W,
      ),
      line(10, 12, 20, 12, W),
      ...polyline(
        [
          [16.5, 8.5],
          [20, 12],
          [16.5, 15.5],
        ],
        W,
      ),
    ),
    filled: plain(
      roundRect(3.5, 3.5, 8.5, 17, 2),
      line(9, 12, 20, 12, 2.2),
      ...polyline(
        [
          [16.5, 8.5],
          [20, 12],
          [16.5, 15.5],
        ],
        2.2,
      ),
    ),
  }),
  WarningIcon: () => ({
    outline: plain(
      ...polyline([...TRIANGLE, TRIANGLE[0]], W),
      line(12, 9.6, 12, 13.8, W),
      circle(12, 16.6, 1.15),
    ),
    filled: [
      ...plain(...polyline([...TRIANGLE, TRIANGLE[0]], W)),
      holed(polygon(TRIANGLE) + line(12, 9.6, 12, 13.6, 2) + circle(12, 16.6, 1.25)),
    ],
  }),
  CloseIcon: () => ({
    outline: plain(line(6.5, 6.5, 17.5, 17.5, W), line(17.5, 6.5, 6.5, 17.5, W)),
    filled: [holed(circle(12, 12, 10) + cross(12, 12, 4.6, 0.95))],
  }),
  SettingIcon: () => ({
    outline: SLIDERS.flatMap(([y, x]) => [
      holed(ring(x, y, 2.2, W)),
      ...plain(line(4, y, x - 3.1, y, W), line(x + 3.1, y, 20, y, W)),
    ]),
    filled: SLIDERS.flatMap(([y, x]) => plain(line(4, y, 20, y, W), circle(x, y, 3))),
  }),
  MicIcon: () => ({
    outline: [
      holed(roundRectOutline(9, 3.5, 6, 10.5, 3, W)),
      ...plain(
        arc(12, 11, 6, 0, 180, W),
        line(12, 17, 12, 20.5, W),
        line(8.5, 20.5, 15.5, 20.5, W),
      ),
    ],
    filled: plain(
      roundRect(8.1, 2.6, 7.8, 12.3, 3.9),
      arc(12, 11, 6, 0, 180, W),
      line(12, 17, 12, 20.5, W),
      line(8.5, 20.5, 15.5, 20.5, W),
    ),
  }),
  PauseIcon: () => ({
    outline: [
      holed(roundRectOutline(6.5, 5, 3.5, 14, 1.2, W)),
      holed(roundRectOutline(14, 5, 3.5, 14, 1.2, W)),
    ],
    filled: plain(roundRect(5.5, 4.5, 5, 15, 1.5), roundRect(13.5, 4.5, 5, 15, 1.5)),
  }),
  StopRecordingIcon: () => ({
    outline: [holed(ring(12, 12, 9, W)), holed(roundRectOutline(9, 9, 6, 6, 1, W))],
    filled: [holed(circle(12, 12, 10) + roundRect(8.5, 8.5, 7, 7, 1.5))],
  }),
  GlossaryIcon: () => ({
    outline: [
      holed(roundRectOutline(5, 3.5, 14, 17, 2, W)),
      ...plain(line(9, 3.5, 9, 20.5, W), line(12, 8.5, 16, 8.5, W), line(12, 12, 16, 12, W)),
    ],
    filled: [
      holed(
        roundRect(4.1, 2.6, 15.8, 18.8, 2.5) +
          line(8.6, 5, 8.6, 19, 1.2) +
          line(11.6, 8.5, 16.4, 8.5, 1.8) +
          line(11.6, 12, 16.4, 12, 1.8),
      ),
    ],
  }),
  InfoIcon: () => ({
    outline: [
      holed(ring(12, 12, 9, W)),
      ...plain(line(12, 11, 12, 16.5, W), circle(12, 7.8, 1.15)),
    ],
    filled: [holed(circle(12, 12, 10) + line(12, 11, 12, 16.5, 2) + circle(12, 7.6, 1.3))],
  }),
} satisfies Record<string, () => Glyph>;

export type IconName = keyof typeof GLYPHS;
