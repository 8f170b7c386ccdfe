import type { ComponentType } from 'react';
import { createBrowserRouter, type RouteObject } from 'react-router-dom';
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

// The pages built so far; the others still show their frame.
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

export const routes: RouteObject[] = PAGES.map(({ path, page }) => {
  const Page = BUILT[page];
  return { path, element: Page ? <Page /> : <PageFrame name={page} /> };
});

/** Opt into the next major's behaviour now, so upgrading changes nothing and the router stays quiet. */
export const routerFuture = {
  v7_fetcherPersist: true,
  v7_normalizeFormMethod: true,
  v7_partialHydration: true,
  v7_relativeSplatPath: true,
  v7_skipActionErrorRevalidation: true,
} as const;

export function createRouter() {
  return createBrowserRouter(routes, { future: routerFuture });
}
