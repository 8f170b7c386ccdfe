import {
  createContext,
  useContext,
  useId,
  type ChangeEvent,
  type InputHTMLAttributes,
  type ReactNode,
} from 'react';
import { cx, variation } from './classes';

const SIZES = ['sm', 'md'] as const;

export type RadioSize = (typeof SIZES)[number];

interface GroupState {
  name?: string;
  value?: string;
  size?: RadioSize;
  onChange?: (value: string) => void;
}

const GroupContext = createContext<GroupState | null>(null);

export interface RadioGroupProps extends GroupState {
  children?: ReactNode;
}

/** Renders nothing of its own: it hands its name, value, size and handler to its radios. */
export function RadioGroup({ name, value, size, onChange, children }: RadioGroupProps) {
  return (
    <GroupContext.Provider value={{ name, value, size, onChange }}>
      {children}
    </GroupContext.Provider>
  );
}

export interface RadioProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'type' | 'onChange' | 'size' | 'value'
> {
  value: string;
  label?: ReactNode;
  size?: RadioSize;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
}

export function Radio({
  value,
  label,
  size,
  checked,
  onChange,
  id,
  name,
  className,
  style,
  ...rest
}: RadioProps) {
  const group = useContext(GroupContext);
  const generated = useId();
  const inputId = id ?? generated;
  const inGroup = group !== null;

  function handleChange(event: ChangeEvent<HTMLInputElement>) {
    if (inGroup) {
      group.onChange?.(value);
    } else {
      onChange?.(event);
    }
  }

  const input = (
    <input
      type="radio"
      className="zk-radio__input"
      id={inputId}
      name={inGroup ? group.name : name}
      value={value}
      checked={inGroup ? group.value === value : checked}
      onChange={handleChange}
      {...rest}
    />
  );
  if (label === undefined) {
    return input;
  }
  return (
    <span
      className={cx(
        'zk-radio',
        variation('zk-radio', 'size', size ?? group?.size ?? 'sm', SIZES),
        className,
      )}
      style={style}
    >
      {input}
      <label className="zk-radio__label" htmlFor={inputId}>
        {label}
      </label>
    </span>
  );
}
