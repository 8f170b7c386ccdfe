import { cx } from '../kit/classes';
import { polyline } from '../kit/icons/geometry';

export interface LogoWithTextProps {
  /** Forces one picture; otherwise the document's "color-theme" picks it, with no re-render. */
  resolvedTheme?: 'light' | 'dark';
}

// The mark: a "Z" stroke on an accent tile, on the same 24-unit grid as the icons.
const MARK = polyline(
  [
    [7, 7.5],
    [17, 7.5],
    [7, 16.5],
    [17, 16.5],
  ],
  2.6,
);

export function LogoWithText({ resolvedTheme }: LogoWithTextProps) {
  return (
    <div
      className={cx('zw-wordmark', resolvedTheme && `zw-wordmark--${resolvedTheme}`)}
      role="img"
      aria-label="Zarevo Didu"
    >
      <svg viewBox="0 0 152 28" aria-hidden="true">
        <g transform="translate(0 1) scale(1.0833)">
          <rect className="zw-wordmark__accent" width="24" height="24" rx="6.5" />
          {MARK.map((d) => (
            <path key={d} d={d} fill="#fff" />
          ))}
        </g>
        <text
          className="zw-wordmark__letters"
          x="34"
          y="21"
          fontSize="19"
          fontWeight="700"
          textLength="117"
          lengthAdjust="spacingAndGlyphs"
        >
          Zarevo Didu
        </text>
      </svg>
    </div>
  );
}
