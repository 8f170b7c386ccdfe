import type { ComponentType, SVGProps } from 'react';
import { GLYPHS, type IconName, type Shape } from './glyphs';

/** Box sizes of the icon-size tokens, in pixels. */
export const ICON_SIZES = { xs: 12, sm: 16, md: 20, md1: 24, ml: 28, lg: 32 } as const;

export type IconSize = keyof typeof ICON_SIZES;

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'ref'> {
  size?: IconSize;
  /** Width and height in pixels; wins over `size`. */
  customSize?: number;
}

export type IconComponent = ComponentType<IconProps>;

export function iconPixels(size: IconSize | undefined, customSize?: number): number {
  return customSize ?? ICON_SIZES[size ?? 'md'] ?? ICON_SIZES.md;
}

export function makeIcon(name: IconName, style: 'outline' | 'filled'): IconComponent {
  let shapes: Shape[] | undefined;
  function Icon({ size, customSize, ...rest }: IconProps) {
    shapes ??= GLYPHS[name]()[style];
    const px = iconPixels(size, customSize);
    return (
      <svg
        viewBox="0 0 24 24"
        width={px}
        height={px}
        aria-hidden="true"
        focusable="false"
        data-zarevo-icons="solid"
        data-icon={name}
        data-icon-style={style}
        {...rest}
      >
        {shapes.map((shape, i) => (
          <path key={i} d={shape.d} fillRule={shape.evenOdd ? 'evenodd' : undefined} />
        ))}
      </svg>
    );
  }
  Icon.displayName = `${name}(${style})`;
  return Icon;
}
