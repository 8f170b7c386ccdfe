import type { i18n as TextLibrary } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { App } from './App';
import { ThemeProvider } from './kit/ThemeProvider';
import { NetworkProvider } from './platform/NetworkProvider';
import { RootProvider } from './platform/RootProvider';
import { ScrollContainer } from './platform/ScrollContainer';

interface PageRootProps {
  texts: TextLibrary;
  /** The page's path instead of the window's address (tests). */
  path?: string;
}

/** Everything around a page, outermost first. */
export function PageRoot({ texts, path }: PageRootProps) {
  return (
    <ScrollContainer>
      <RootProvider i18n={texts}>
        <ThemeProvider theme="blue">
          <I18nextProvider i18n={texts}>
            <NetworkProvider>
              <App path={path} />
            </NetworkProvider>
          </I18nextProvider>
        </ThemeProvider>
      </RootProvider>
    </ScrollContainer>
  );
}
