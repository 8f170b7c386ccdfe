import type { ButtonHTMLAttributes } from 'react';
import { cx, variation } from './classes';
import { iconPixels, type IconComponent, type IconSize } from './icons/makeIcon';

const PADDINGS = ['none', 'xs', 'sm'] as const;
const SIZES = ['xs', 'sm', 'md', 'md1', 'ml', 'lg'] as const;

export interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  Icon: IconComponent;
  size?: IconSize;
  customSize?: number;
  padding?: (typeof PADDINGS)[number];
}

export function IconButton({
  Icon,
  size = 'md',
  customSize,
  padding = 'none',
  className,
  style,
  children,
  type = 'button',
  ...rest
}: IconButtonProps) {
  const px = iconPixels(size, customSize);
  return (
    <button
      type={type}
      className={cx(
        'zk-icon-button',
        variation('zk-icon-button', 'size', size, SIZES),
        variation('zk-icon-button', 'padding', padding, PADDINGS),
        className,
      )}
      style={{
        ...(customSize === undefined ? {} : { width: `${px}px`, height: `${px}px` }),
        ...style,
      }}
      {...rest}
    >
      <Icon size={size} customSize={customSize} />
      {children}
    </button>
  );
}
