import type { ButtonHTMLAttributes } from 'react';
import { cx, variation } from './classes';
import type { IconComponent, IconSize } from './icons/makeIcon';

const VARIANTS = ['outlined', 'filled', 'ghost'] as const;
const SIZES = ['xl', 'lg', 'md', 'sm', 'xs'] as const;
const TONES = ['default', 'system', 'accent', 'deep', 'invariant-light', 'subtle'] as const;
const RADII = ['sm', 'md', 'lg', 'full'] as const;
const WEIGHTS = ['bold', 'regular'] as const;

export type ButtonVariant = (typeof VARIANTS)[number];
export type ButtonSize = (typeof SIZES)[number];
export type ButtonTone = (typeof TONES)[number] | 'invariantLight';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  tone?: ButtonTone;
  radius?: (typeof RADII)[number];
  fontWeight?: (typeof WEIGHTS)[number];
  /** Pixels, or "full" for the container's width. */
  width?: number | 'full';
  Icon?: IconComponent;
  iconOnly?: boolean;
}

export function Button({
  variant = 'outlined',
  size = 'lg',
  tone = 'default',
  radius = 'md',
  fontWeight = 'bold',
  width,
  Icon,
  iconOnly = false,
  className,
  style,
  children,
  type = 'button',
  ...rest
}: ButtonProps) {
  // At "xs" the icon is drawn, but the button keeps its plain text layout.
  const iconLayout = Icon && size !== 'xs';
  const iconSize: IconSize = iconOnly && size === 'xl' ? 'md' : 'sm';
  return (
    <button
      type={type}
      className={cx(
        'zk-button',
        variation('zk-button', 'variant', variant, VARIANTS),
        variation('zk-button', 'size', size, SIZES),
        variation('zk-button', 'tone', tone, TONES),
        variation('zk-button', 'radius', radius, RADII),
        variation('zk-button', 'weight', fontWeight, WEIGHTS),
        iconLayout && (iconOnly ? 'zk-button--icon-only' : 'zk-button--with-icon'),
        className,
      )}
      style={{
        ...(width === undefined ? {} : { width: width === 'full' ? '100%' : `${width}px` }),
        ...style,
      }}
      {...rest}
    >
      {Icon && <Icon size={iconSize} />}
      {!iconOnly && children}
    </button>
  );
}
