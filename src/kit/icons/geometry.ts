/**
 * Path builders for the icon artwork. Every icon is filled with the text colour (the kit's
 * "solid" rule), so a line is drawn as the outline of a stroke rather than with `stroke`.
 * Angles are in degrees, clockwise on screen from the positive x axis.
 */

const round = (n: number) => Math.round(n * 1000) / 1000;
const pt = (x: number, y: number) => `${round(x)} ${round(y)}`;
const polar = (cx: number, cy: number, r: number, deg: number): [number, number] => {
  const a = (deg * Math.PI) / 180;
  return [cx + r * Math.cos(a), cy + r * Math.sin(a)];
};

export function circle(cx: number, cy: number, r: number): string {
  return `M${pt(cx - r, cy)}A${r} ${r} 0 1 0 ${pt(cx + r, cy)}A${r} ${r} 0 1 0 ${pt(cx - r, cy)}Z`;
}

/** A circle of line width `w`; draw with the even-odd rule. */
export function ring(cx: number, cy: number, r: number, w: number): string {
  return circle(cx, cy, r + w / 2) + circle(cx, cy, r - w / 2);
}

/** A straight line of width `w` with round ends. */
export function line(x1: number, y1: number, x2: number, y2: number, w: number): string {
  const len = Math.hypot(x2 - x1, y2 - y1);
  const h = w / 2;
  const nx = (-(y2 - y1) / len) * h;
  const ny = ((x2 - x1) / len) * h;
  return (
    `M${pt(x1 + nx, y1 + ny)}L${pt(x2 + nx, y2 + ny)}` +
    `A${h} ${h} 0 0 0 ${pt(x2 - nx, y2 - ny)}L${pt(x1 - nx, y1 - ny)}` +
    `A${h} ${h} 0 0 0 ${pt(x1 + nx, y1 + ny)}Z`
  );
}

/** Joined lines through the points, with round ends and joins. */
export function polyline(points: [number, number][], w: number): string[] {
  return points.slice(1).map(([x, y], i) => line(points[i][0], points[i][1], x, y, w));
}

/** A circular arc of width `w` from angle `a0` to `a1` (a1 > a0), with round ends. */
export function arc(cx: number, cy: number, r: number, a0: number, a1: number, w: number): string {
  const h = w / 2;
  const large = a1 - a0 > 180 ? 1 : 0;
  const o0 = polar(cx, cy, r + h, a0);
  const o1 = polar(cx, cy, r + h, a1);
  const i1 = polar(cx, cy, r - h, a1);
  const i0 = polar(cx, cy, r - h, a0);
  return (
    `M${pt(...o0)}A${r + h} ${r + h} 0 ${large} 1 ${pt(...o1)}` +
    `A${h} ${h} 0 0 1 ${pt(...i1)}` +
    `A${r - h} ${r - h} 0 ${large} 0 ${pt(...i0)}` +
    `A${h} ${h} 0 0 1 ${pt(...o0)}Z`
  );
}

export function roundRect(x: number, y: number, w: number, h: number, r: number): string {
  const k = Math.min(r, w / 2, h / 2);
  if (k <= 0) {
    return `M${pt(x, y)}H${round(x + w)}V${round(y + h)}H${round(x)}Z`;
  }
  return (
    `M${pt(x + k, y)}H${round(x + w - k)}A${k} ${k} 0 0 1 ${pt(x + w, y + k)}` +
    `V${round(y + h - k)}A${k} ${k} 0 0 1 ${pt(x + w - k, y + h)}` +
    `H${round(x + k)}A${k} ${k} 0 0 1 ${pt(x, y + h - k)}` +
    `V${round(y + k)}A${k} ${k} 0 0 1 ${pt(x + k, y)}Z`
  );
}

/** The outline of a rounded rectangle drawn with line width `sw`; even-odd rule. */
export function roundRectOutline(
  x: number,
  y: number,
  w: number,
  h: number,
  r: number,
  sw: number,
): string {
  const s = sw / 2;
  return (
    roundRect(x - s, y - s, w + sw, h + sw, r + s) +
    roundRect(x + s, y + s, w - sw, h - sw, Math.max(r - s, 0))
  );
}

export function polygon(points: [number, number][]): string {
  return `M${points.map(([x, y]) => pt(x, y)).join('L')}Z`;
}

/** Where two circles cross, the first point clockwise from the line joining their centres. */
export function circleCrossing(
  c1: [number, number],
  r1: number,
  c2: [number, number],
  r2: number,
): [[number, number], [number, number]] {
  const d = Math.hypot(c2[0] - c1[0], c2[1] - c1[1]);
  const a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const h = Math.sqrt(Math.max(r1 * r1 - a * a, 0));
  const ux = (c2[0] - c1[0]) / d;
  const uy = (c2[1] - c1[1]) / d;
  const mx = c1[0] + a * ux;
  const my = c1[1] + a * uy;
  return [
    [mx - h * uy, my + h * ux],
    [mx + h * uy, my - h * ux],
  ];
}

/** Angle of a point seen from a centre, in degrees. */
export function angleOf(center: [number, number], p: [number, number]): number {
  return (Math.atan2(p[1] - center[1], p[0] - center[0]) * 180) / Math.PI;
}
