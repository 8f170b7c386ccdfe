import type { HTMLAttributes } from 'react';
import { cx, variation } from './classes';

const VARIANTS = ['theme-badge', 'primary'] as const;
const SIZES = ['sm', 'md', 'lg'] as const;
const WEIGHTS = ['bold', 'regular'] as const;

export interface KeyCapProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: (typeof VARIANTS)[number];
  size?: (typeof SIZES)[number];
  fontWeight?: (typeof WEIGHTS)[number];
}

export function KeyCap({
  variant = 'theme-badge',
  size = 'md',
  fontWeight = 'bold',
  className,
  ...rest
}: KeyCapProps) {
  return (
    <span
      className={cx(
        'zk-keycap',
        variation('zk-keycap', 'variant', variant, VARIANTS),
        variation('zk-keycap', 'size', size, SIZES),
        variation('zk-keycap', 'weight', fontWeight, WEIGHTS),
        className,
      )}
      {...rest}
    />
  );
}
