/** The small drawings of the capture page and its dialog, in our own line style. */
import type { SVGProps } from 'react';
import { line, polyline } from '../../kit/icons/geometry';

type SvgProps = Omit<SVGProps<SVGSVGElement>, 'ref'>;

const stroke = {
  fill: 'none',
  stroke: 'currentColor',
  strokeLinecap: 'round',
  strokeLinejoin: 'round',
} as const;

/** Two interlocking right angles: the crop mark of the guide toast. */
export function CropIcon({ label, ...rest }: SvgProps & { label: string }) {
  return (
    <svg viewBox="0 0 16 16" width={16} height={16} role="img" aria-label={label} {...rest}>
      <path d="M4.5 1.5v10h10M1.5 4.5h10v10" strokeWidth={1.5} {...stroke} />
    </svg>
  );
}

/** A downward chevron. */
export function ChevronDownIcon({ label, ...rest }: SvgProps & { label: string }) {
  return (
    <svg viewBox="0 0 16 16" width={16} height={16} role="img" aria-label={label} {...rest}>
      <path d="M4 6l4 4 4-4" strokeWidth={1.5} {...stroke} />
    </svg>
  );
}

/** The check mark of a selected list item, always the accent blue. */
export function CheckIcon({ label, ...rest }: SvgProps & { label: string }) {
  return (
    <svg viewBox="0 0 16 16" width={16} height={16} role="img" aria-label={label} {...rest}>
      <path d="M2 7.33l4.5 4.5L14 4.33" strokeWidth={1.33} {...stroke} stroke="#118DFF" />
    </svg>
  );
}

// Upper half-arrow to the right with its barb above; lower one to the left with its barb below.
const SWITCH = [
  line(6, 10.5, 22, 10.5, 1.6),
  line(22, 10.5, 17, 5.5, 1.6),
  ...polyline(
    [
      [22, 17.5],
      [6, 17.5],
      [11, 22.5],
    ],
    1.6,
  ),
];

export interface SvgIconSwitchProps extends SvgProps {
  title?: string;
  titleId?: string;
}

/** The swap mark; its paths take the text colour (the kit's "solid" rule). */
export function SvgIconSwitch({ title, titleId, ...rest }: SvgIconSwitchProps) {
  return (
    <svg
      viewBox="0 0 28 28"
      width={28}
      height={28}
      data-zarevo-icons="solid"
      aria-labelledby={title === undefined ? undefined : titleId}
      {...rest}
    >
      {title !== undefined && <title id={titleId}>{title}</title>}
      {SWITCH.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}
