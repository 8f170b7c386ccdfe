import { useState, type ChangeEvent, type MouseEvent } from 'react';
import { cx } from './classes';
import * as Filled from './icons/filled';

export type FilledIconName = keyof typeof Filled;

export interface SwitchProps {
  labelText?: string;
  checked?: boolean;
  defaultChecked?: boolean;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  onClick?: (event: MouseEvent<HTMLLabelElement>) => void;
  iconName?: FilledIconName;
  disabled?: boolean;
  readonly?: boolean;
  labelPosition?: 'left' | 'right';
  name?: string;
  className?: string;
}

export function Switch({
  labelText,
  checked,
  defaultChecked,
  onChange,
  onClick,
  iconName,
  disabled = false,
  readonly = false,
  labelPosition = 'left',
  name,
  className,
}: SwitchProps) {
  const [own, setOwn] = useState(checked ?? defaultChecked ?? false);
  const on = checked ?? own;
  const KnobIcon = iconName ? Filled[iconName] : undefined;

  function handleChange(event: ChangeEvent<HTMLInputElement>) {
    onChange?.(event);
    setOwn((value) => !value);
  }

  const text = labelText && <span className="zk-switch__text">{labelText}</span>;
  return (
    <label
      className={cx(
        'zk-switch',
        on && 'zk-switch--on',
        disabled && 'zk-switch--disabled',
        readonly && 'zk-switch--readonly',
        className,
      )}
      onClick={onClick}
    >
      {labelPosition === 'left' && text}
      <input
        type="checkbox"
        className="zk-switch__input"
        id={labelText}
        name={name}
        checked={on}
        disabled={disabled}
        aria-pressed={on}
        onChange={handleChange}
      />
      <span className="zk-switch__track" aria-hidden="true">
        <span className="zk-switch__knob">{KnobIcon && <KnobIcon customSize={10} />}</span>
      </span>
      <span className="blind">on/off</span>
      {labelPosition === 'right' && text}
    </label>
  );
}
