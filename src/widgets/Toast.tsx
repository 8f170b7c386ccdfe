import { useEffect, useId, useRef, type CSSProperties } from 'react';
import { circle, line } from '../kit/icons/geometry';
import { cx } from '../kit/classes';

export interface ToastButton {
  text: string;
  onClick: () => void;
}

export interface ToastProps {
  show?: boolean;
  align?: 'top-right' | 'bottom-center';
  iconName?: 'offline';
  text?: string;
  textAlign?: 'left' | 'center';
  /** Milliseconds until `onClose`; 0 keeps the toast until its owner hides it. */
  duration?: number;
  minWidth?: CSSProperties['minWidth'];
  button?: ToastButton;
  showCloseButton?: boolean;
  onClose?: () => void;
}

// A cloud made of three discs and a base, crossed by a slash.
const CLOUD = [circle(8.5, 13, 4.5), circle(13.5, 10.5, 5.5), circle(17.5, 14.5, 3.5)];

function OfflineIcon() {
  const cut = useId();
  return (
    <svg className="zw-toast__icon" viewBox="0 0 24 24" width={16} height={16} aria-hidden="true">
      <mask id={cut}>
        <rect width="24" height="24" fill="#fff" />
        <path d={line(4, 4, 20, 20, 4.2)} fill="#000" />
      </mask>
      <g fill="#fff" mask={`url(#${cut})`}>
        {CLOUD.map((d) => (
          <path key={d} d={d} />
        ))}
        <rect x="4" y="13" width="17" height="5" rx="2.5" />
      </g>
      <path d={line(4, 4, 20, 20, 1.8)} fill="#fff" />
    </svg>
  );
}

function CloseIcon() {
  return (
    <svg viewBox="0 0 24 24" width={16} height={16} aria-hidden="true">
      <path d={line(6, 6, 18, 18, 2)} fill="#fff" />
      <path d={line(18, 6, 6, 18, 2)} fill="#fff" />
    </svg>
  );
}

/** A bar of white text on the toast colour; it never hides itself, its owner does in `onClose`. */
export function Toast({
  show = false,
  align = 'top-right',
  iconName,
  text,
  textAlign = 'left',
  duration = 3000,
  minWidth,
  button,
  showCloseButton = true,
  onClose,
}: ToastProps) {
  // The latest handler, so a re-render with a new function does not restart the timer.
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  }, [onClose]);

  useEffect(() => {
    if (!show || duration <= 0) {
      return;
    }
    const timer = setTimeout(() => close.current?.(), duration);
    return () => clearTimeout(timer);
  }, [show, duration]);

  if (!show) {
    return null;
  }
  const closeButton = showCloseButton && (
    <button
      type="button"
      className="zw-toast__close"
      aria-label="close"
      onClick={() => onClose?.()}
    >
      <CloseIcon />
    </button>
  );
  return (
    <div
      role="status"
      className={cx('zw-toast', `zw-toast--${align}`, textAlign === 'center' && 'zw-toast--center')}
      style={minWidth === undefined ? undefined : { minWidth }}
    >
      {iconName === 'offline' && <OfflineIcon />}
      <p className="zw-toast__text">{text}</p>
      {button ? (
        <div className="zw-toast__actions">
          <a
            className="zw-toast__action"
            href="#"
            onClick={(event) => {
              event.preventDefault();
              button.onClick();
            }}
          >
            {button.text}
          </a>
          {closeButton}
        </div>
      ) : (
        closeButton
      )}
    </div>
  );
}
