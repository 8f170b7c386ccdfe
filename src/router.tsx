import { Component, type ComponentType, type ErrorInfo, type ReactNode } from 'react';
import { BrowserRouter, MemoryRouter, useRoutes, type RouteObject } from 'react-router-dom';
import { Account } from './pages/Account/Account';
import { AutoStartAlert } from './pages/AutoStartAlert/AutoStartAlert';
import { Capture } from './pages/Capture/Capture';
import { CaptureAuth } from './pages/CaptureAuth/CaptureAuth';
import { Error } from './pages/Error/Error';
import { Info } from './pages/Info/Info';
import { MicrophoneAuth } from './pages/MicrophoneAuth/MicrophoneAuth';
import { PageFrame } from './pages/PageFrame';
import { QuitAlert } from './pages/QuitAlert/QuitAlert';
import { RealtimeTranslator } from './pages/RealtimeTranslator/RealtimeTranslator';
import { RealtimeTranslatorLanguage } from './pages/RealtimeTranslatorLanguage/RealtimeTranslatorLanguage';
import { RealtimeTranslatorSettings } from './pages/RealtimeTranslatorSettings/RealtimeTranslatorSettings';
import { Setting } from './pages/Setting/Setting';
import { ShortCutAuth } from './pages/ShortCutAuth/ShortCutAuth';
import { UpdateHistory } from './pages/UpdateHistory/UpdateHistory';
import { Welcome } from './pages/Welcome/Welcome';
import { WebsiteLanguage } from './pages/WebsiteLanguage/WebsiteLanguage';

/**
 * Every local page, by path. Windows load these paths directly (the shell answers any
 * unknown file path with index.html), so there is no base path and no catch-all: a
 * path outside the table gets the router's own not-found view.
 */
export const PAGES = [
  { path: '/welcome', page: 'Welcome' },
  { path: '/website-language', page: 'WebsiteLanguage' },
  { path: '/info', page: 'Info' },
  { path: '/account', page: 'Account' },
  { path: '/exit', page: 'QuitAlert' },
  { path: '/auto-start-alert', page: 'AutoStartAlert' },
  { path: '/setting', page: 'Setting' },
  { path: '/capture', page: 'Capture' },
  { path: '/capture-auth', page: 'CaptureAuth' },
  { path: '/update-history', page: 'UpdateHistory' },
  { path: '/error', page: 'Error' },
  { path: '/shortcut-auth', page: 'ShortCutAuth' },
  { path: '/microphone-auth', page: 'MicrophoneAuth' },
  { path: '/realtime-translator', page: 'RealtimeTranslator' },
  { path: '/realtime-translator-language', page: 'RealtimeTranslatorLanguage' },
  { path: '/realtime-translator-settings', page: 'RealtimeTranslatorSettings' },
] as const;

// Each page's component; a page of the table missing here shows its bare frame.
const BUILT: Partial<Record<(typeof PAGES)[number]['page'], ComponentType>> = {
  Welcome,
  Info,
  UpdateHistory,
  Account,
  QuitAlert,
  AutoStartAlert,
  Setting,
  Error,
  ShortCutAuth,
  RealtimeTranslator,
  RealtimeTranslatorLanguage,
  RealtimeTranslatorSettings,
  WebsiteLanguage,
  Capture,
  CaptureAuth,
  MicrophoneAuth,
};

/**
 * What a path outside the table, or a page that failed to render, shows: the message the
 * router's data router printed in a production build, kept as it was.
 */
function RouteFailure({ message, stack }: { message: string; stack?: string }) {
  return (
    <>
      <h2>Unexpected Application Error!</h2>
      <h3 style={{ fontStyle: 'italic' }}>{message}</h3>
      {stack ? (
        <pre style={{ padding: '0.5rem', backgroundColor: 'rgba(200,200,200, 0.5)' }}>{stack}</pre>
      ) : null}
    </>
  );
}

/** Keeps a page's render error inside the page, as the data router's own boundary did. */
class RouteBoundary extends Component<{ children: ReactNode }, { error?: unknown }> {
  override state: { error?: unknown } = {};

  static getDerivedStateFromError(error: unknown) {
    return { error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('A page failed to render', error, info);
  }

  override render() {
    const { error } = this.state;
    if (error === undefined) {
      return this.props.children;
    }
    // `Error` here is the error page; the built-in is the global one.
    return error instanceof globalThis.Error ? (
      <RouteFailure message={error.message} stack={error.stack} />
    ) : (
      <RouteFailure message={JSON.stringify(error)} />
    );
  }
}

export const routes: RouteObject[] = [
  ...PAGES.map(({ path, page }) => {
    const Page = BUILT[page];
    return { path, element: Page ? <Page /> : <PageFrame name={page} /> };
  }),
  { path: '*', element: <RouteFailure message="404 Not Found" /> },
];

/** Opt into the next major's behaviour now, so upgrading changes nothing and the router stays quiet. */
export const routerFuture = { v7_relativeSplatPath: true, v7_startTransition: true } as const;

function PageRoutes() {
  return <RouteBoundary>{useRoutes(routes)}</RouteBoundary>;
}

/**
 * The page the address picks. The plain router with a route table, not the data router: the
 * pages load no data through it, and it weighed a sixteenth of the script module.
 * `path` replaces the window's address (tests).
 */
export function PageRouter({ path }: { path?: string }) {
  return path === undefined ? (
    <BrowserRouter future={routerFuture}>
      <PageRoutes />
    </BrowserRouter>
  ) : (
    <MemoryRouter initialEntries={[path]} future={routerFuture}>
      <PageRoutes />
    </MemoryRouter>
  );
}
