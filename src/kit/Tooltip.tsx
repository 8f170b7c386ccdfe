import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { cx, variation } from './classes';
import { InfoIcon } from './icons/outline';

const PLACEMENTS = [
  'top-left',
  'top-center',
  'top-right',
  'bottom-left',
  'bottom-center',
  'bottom-right',
  'left',
  'right',
] as const;

export type TooltipPlacement = (typeof PLACEMENTS)[number];

export interface TooltipProps {
  label: ReactNode;
  placement?: TooltipPlacement;
  hasTail?: boolean;
  hoverOn?: boolean;
  on?: boolean;
  controlled?: boolean;
  onTooltipToggle?: (open: boolean) => void;
  contentIcon?: boolean;
  hasBlindLabel?: boolean;
  disabled?: boolean;
  className?: string;
  children?: ReactNode;
}

export function Tooltip({
  label,
  placement = 'top-center',
  hasTail = true,
  hoverOn = true,
  on = false,
  controlled = false,
  onTooltipToggle,
  contentIcon = false,
  hasBlindLabel = false,
  disabled = false,
  className,
  children,
}: TooltipProps) {
  const wrapper = useRef<HTMLSpanElement>(null);
  const bubbleId = useId();
  const [ownOpen, setOwnOpen] = useState(on);
  // Keyboard focus counts as hovering, so the bubble is reachable without a pointer.
  const [pointedAt, setPointedAt] = useState(false);
  const open = controlled ? on : ownOpen;
  const shown = !disabled && (open || (hoverOn && !controlled && pointedAt));

  const latest = useRef({ disabled, controlled, onTooltipToggle });
  latest.current = { disabled, controlled, onTooltipToggle };

  useEffect(() => {
    function onDocumentClick(event: MouseEvent) {
      const { disabled: off, controlled: owned, onTooltipToggle: toggle } = latest.current;
      if (off || wrapper.current?.contains(event.target as Node)) {
        return;
      }
      if (!owned) {
        setOwnOpen(false);
      }
      toggle?.(false);
    }
    document.addEventListener('click', onDocumentClick);
    return () => document.removeEventListener('click', onDocumentClick);
  }, []);

  return (
    <span
      ref={wrapper}
      className={cx('zk-tooltip', className)}
      onMouseEnter={() => setPointedAt(true)}
      onMouseLeave={() => setPointedAt(false)}
      onFocus={() => setPointedAt(true)}
      onBlur={() => setPointedAt(false)}
      aria-describedby={shown ? bubbleId : undefined}
    >
      {children}
      {hasBlindLabel && <span className="blind">{label}</span>}
      {shown && (
        <span
          id={bubbleId}
          role="tooltip"
          className={cx(
            'zk-tooltip__bubble',
            variation('zk-tooltip__bubble', 'placement', placement, PLACEMENTS),
            hasTail && 'zk-tooltip__bubble--tail',
          )}
        >
          {contentIcon && <InfoIcon size="sm" className="zk-tooltip__icon" />}
          <span className="zk-tooltip__text">{label}</span>
        </span>
      )}
    </span>
  );
}
