/** The two vector animations of the Spinner, as player data (29.97 frames per second). */

interface Key {
  t: number;
  s: number[];
}

const FPS = 29.97;

// Ease in and out between keys; a key with the same value as the next holds.
const eased = (keys: Key[]) =>
  keys.map((key, i) =>
    i < keys.length - 1
      ? { ...key, i: { x: [0.4], y: [1] }, o: { x: [0.6], y: [0] } }
      : { t: key.t, s: key.s },
  );

const still = (k: number | number[]) => ({ a: 0, k });
const moving = (keys: Key[]) => ({ a: 1, k: eased(keys) });

const transform = (x: number, y: number, extra: Record<string, unknown> = {}) => ({
  o: still(100),
  r: still(0),
  p: still([x, y, 0]),
  a: still([0, 0, 0]),
  s: still([100, 100, 100]),
  ...extra,
});

const groupTransform = {
  ty: 'tr',
  p: still([0, 0]),
  a: still([0, 0]),
  s: still([100, 100]),
  r: still(0),
  o: still(100),
};

const BLUE = [0, 0x87 / 255, 1, 1];

function layer(ind: number, name: string, op: number, ks: object, shapes: object[]) {
  return { ddd: 0, ind, ty: 4, nm: name, sr: 1, ks, ao: 0, shapes, ip: 0, op, st: 0, bm: 0 };
}

function circleStroke(diameter: number, width: number, opacity: number) {
  return {
    ty: 'gr',
    it: [
      { ty: 'el', d: 1, p: still([0, 0]), s: still([diameter, diameter]) },
      { ty: 'st', c: still(BLUE), o: still(opacity), w: still(width), lc: 2, lj: 1 },
      groupTransform,
    ],
  };
}

/** A faint ring under an arc that grows, shrinks and turns once a second. */
export const SPINNER = {
  v: '5.7.4',
  fr: FPS,
  ip: 0,
  op: 30,
  w: 128,
  h: 128,
  nm: 'spinner',
  ddd: 0,
  assets: [],
  layers: [
    layer(
      1,
      'arc',
      30,
      transform(64, 64, {
        r: moving([
          { t: 0, s: [-90] },
          { t: 30, s: [270] },
        ]),
      }),
      [
        circleStroke(106, 22, 50),
        {
          ty: 'tm',
          m: 1,
          o: still(0),
          s: moving([
            { t: 10, s: [0] },
            { t: 30, s: [100] },
          ]),
          e: moving([
            { t: 0, s: [10] },
            { t: 20, s: [100] },
          ]),
        },
      ],
    ),
    // Inner radius 41.6, outer 64: a 22.4-wide stroke on a radius of 52.8.
    layer(2, 'ring', 30, transform(64, 64), [circleStroke(105.6, 22.4, 10)]),
  ],
};

function dot(ind: number, x: number, keys: Key[]) {
  return layer(ind, `dot-${ind}`, 24, transform(x, 12, { s: moving(keys) }), [
    {
      ty: 'gr',
      it: [
        { ty: 'el', d: 1, p: still([0, 0]), s: still([24, 24]) },
        { ty: 'fl', c: still([1, 1, 1, 1]), o: still(100), r: 1 },
        groupTransform,
      ],
    },
  ]);
}

const scale = (t: number, percent: number): Key => ({ t, s: [percent, percent, 100] });

/** Three white dots that shrink away and come back one after another. */
export const DOT = {
  v: '5.7.4',
  fr: FPS,
  ip: 0,
  op: 24,
  w: 96,
  h: 24,
  nm: 'dot',
  ddd: 0,
  assets: [],
  layers: [
    dot(1, 12.5, [scale(0, 80), scale(6, 0), scale(12, 0), scale(18, 100)]),
    dot(2, 48, [scale(2, 100), scale(9, 0), scale(15, 0), scale(21, 100)]),
    dot(3, 83.5, [scale(5, 100), scale(12, 0), scale(18, 0), scale(24, 100)]),
  ],
};

export const ANIMATIONS = { spinner: SPINNER, dot: DOT } as const;
