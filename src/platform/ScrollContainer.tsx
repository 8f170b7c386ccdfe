import 'overlayscrollbars/overlayscrollbars.css';
import './scroll.css';
import { OverlayScrollbarsComponent } from 'overlayscrollbars-react';
import type { ReactNode } from 'react';

const OPTIONS = {
  overflow: { x: 'scroll', y: 'scroll' },
  scrollbars: { theme: 'os-theme-zarevo', autoHide: 'scroll', autoHideDelay: 1300 },
} as const;

/** The whole page scrolls in here; the scrollbars start once the browser is idle. */
export function ScrollContainer({ children }: { children?: ReactNode }) {
  return (
    <OverlayScrollbarsComponent
      element="div"
      className="page-scroll"
      options={OPTIONS}
      defer
      data-page-scroll=""
    >
      {children}
    </OverlayScrollbarsComponent>
  );
}
