import { useEffect } from 'react';
import { handOverTheme } from './platform/theme';
import { PageRouter } from './router';

interface AppProps {
  /** The page's path instead of the window's address (tests). */
  path?: string;
}

/** The full-size container around the router; it hands the page's theme over once on mount. */
export function App({ path }: AppProps) {
  useEffect(() => {
    // A failed hand-over leaves the windows as they were; the page itself is not affected.
    // The mark tells a watcher (the end-to-end tests) that this page's hand-over is behind it.
    handOverTheme()
      .catch(() => {})
      .finally(() => {
        document.documentElement.dataset.themeHandedOver = 'true';
      });
  }, []);

  return (
    <div className="app">
      <PageRouter path={path} />
    </div>
  );
}
