import { useEffect } from 'react';
import { RouterProvider, type RouterProviderProps } from 'react-router-dom';
import { handOverTheme } from './platform/theme';

interface AppProps {
  router: RouterProviderProps['router'];
}

/** The full-size container around the router; it hands the page's theme over once on mount. */
export function App({ router }: AppProps) {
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
      <RouterProvider router={router} future={{ v7_startTransition: true }} />
    </div>
  );
}
