import { createContext, useContext, useState, type ReactNode } from 'react';

interface CollapseState {
  open: boolean;
  toggle: () => void;
}

// Outside a Collapse the parts render closed and the toggle does nothing.
const CollapseContext = createContext<CollapseState>({ open: false, toggle: () => {} });

export interface CollapseProps {
  children?: ReactNode;
  defaultOpen?: boolean;
  /** Makes the widget controlled: a toggle then only reports through `onOpenChange`. */
  isOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
}

function CollapseRoot({ children, defaultOpen = false, isOpen, onOpenChange }: CollapseProps) {
  const [own, setOwn] = useState(defaultOpen);
  const open = isOpen ?? own;
  const toggle = () => {
    if (isOpen === undefined) {
      setOwn(!open);
    }
    onOpenChange?.(!open);
  };
  return (
    <CollapseContext.Provider value={{ open, toggle }}>
      <div className="zw-collapse">{children}</div>
    </CollapseContext.Provider>
  );
}

function Title({ text, children }: { text?: ReactNode; children?: ReactNode }) {
  const { open, toggle } = useContext(CollapseContext);
  return (
    <div className="zw-collapse__title">
      {text !== undefined ? <p>{text}</p> : children}
      <button
        type="button"
        className={open ? 'zw-collapse__toggle zw-collapse__toggle--open' : 'zw-collapse__toggle'}
        aria-expanded={open}
        aria-label={typeof text === 'string' ? text : undefined}
        onClick={toggle}
      >
        <span className="zw-collapse__chevron" aria-hidden="true" />
      </button>
    </div>
  );
}

function Content({ children }: { children?: ReactNode }) {
  const { open } = useContext(CollapseContext);
  // Hidden rather than removed, so the content keeps its state while closed.
  return (
    <div className="zw-collapse__content" hidden={!open}>
      {children}
    </div>
  );
}

export const Collapse = Object.assign(CollapseRoot, { Title, Content });
