import { useId, useState, type ChangeEvent, type InputHTMLAttributes, type ReactNode } from 'react';
import { cx } from './classes';

export interface CheckboxProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'type' | 'onChange'
> {
  label?: ReactNode;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  onLabelClick?: () => void;
  indeterminate?: boolean;
}

/** A check box drawn over a hidden native one, which keeps keyboard use and form semantics. */
export function Checkbox({
  id,
  label,
  checked,
  onChange,
  onLabelClick,
  indeterminate = false,
  className,
  style,
  ...rest
}: CheckboxProps) {
  const generated = useId();
  const inputId = id ?? generated;
  const [own, setOwn] = useState(false);
  const ticked = checked ?? own;

  function handleChange(event: ChangeEvent<HTMLInputElement>) {
    if (checked === undefined) {
      setOwn((value) => !value);
    }
    onChange?.(event);
  }

  return (
    <span
      className={cx('zk-checkbox', indeterminate && 'zk-checkbox--indeterminate', className)}
      style={style}
    >
      <input
        type="checkbox"
        className="zk-checkbox__input"
        id={inputId}
        checked={ticked}
        onChange={handleChange}
        {...rest}
      />
      <label className="zk-checkbox__label" htmlFor={inputId} onClick={onLabelClick}>
        {label}
      </label>
    </span>
  );
}
