import { createContext, useContext, useLayoutEffect, type ReactNode } from 'react';

const ThemeContext = createContext('blue');

/** The kit theme the enclosing ThemeProvider applies. */
export function useKitTheme(): string {
  return useContext(ThemeContext);
}

interface ThemeProviderProps {
  children?: ReactNode;
  theme?: string;
  isDark?: boolean;
}

/**
 * Selects the kit's token set on the document and on its own root element. It removes the
 * class "dark" on mount when `isDark` is off, so in the application the native theme script,
 * which runs after the page's theme hand-over, is what puts it back in dark mode; on unmount
 * it leaves that class alone unless it set it itself.
 */
export function ThemeProvider({ children, theme = 'blue', isDark = false }: ThemeProviderProps) {
  // Before paint, so the first frame already has the tokens.
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-zarevo-ui-theme', theme);
    root.classList.toggle('dark', isDark);
    return () => {
      root.removeAttribute('data-zarevo-ui-theme');
      if (isDark) {
        root.classList.remove('dark');
      }
    };
  }, [theme, isDark]);

  return (
    <ThemeContext.Provider value={theme}>
      <div className={isDark ? 'Zarevo dark' : 'Zarevo'} data-zarevo-ui-theme={theme}>
        {children}
      </div>
    </ThemeContext.Provider>
  );
}
