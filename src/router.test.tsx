import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { PAGES } from './router';

// The paths the windows load and the page each one shows.
const EXPECTED: [path: string, page: string][] = [
  ['/welcome', 'Welcome'],
  ['/website-language', 'WebsiteLanguage'],
  ['/info', 'Info'],
  ['/account', 'Account'],
  ['/exit', 'QuitAlert'],
  ['/auto-start-alert', 'AutoStartAlert'],
  ['/setting', 'Setting'],
  ['/capture', 'Capture'],
  ['/capture-auth', 'CaptureAuth'],
  ['/update-history', 'UpdateHistory'],
  ['/error', 'Error'],
  ['/shortcut-auth', 'ShortCutAuth'],
  ['/microphone-auth', 'MicrophoneAuth'],
  ['/realtime-translator', 'RealtimeTranslator'],
  ['/realtime-translator-language', 'RealtimeTranslatorLanguage'],
  ['/realtime-translator-settings', 'RealtimeTranslatorSettings'],
];

function renderAt(path: string) {
  return render(<App path={path} />);
}

function renderedPages(container: HTMLElement) {
  return [...container.querySelectorAll('[data-page]')].map((el) => el.getAttribute('data-page'));
}

describe('route table', () => {
  it('routes exactly the expected paths', () => {
    expect(PAGES.map((p) => p.path).sort()).toEqual(EXPECTED.map(([path]) => path).sort());
  });

  it.each(EXPECTED)('%s shows the %s page inside the app container', (path, page) => {
    const { container } = renderAt(path);
    expect(screen.getByRole('region', { name: page })).toBeInTheDocument();
    expect(renderedPages(container)).toEqual([page]);
    expect(container.firstElementChild).toHaveClass('app');
  });

  it('keeps the route when the address carries a query or a hash', () => {
    renderAt('/setting?tab=general#top');
    expect(screen.getByRole('region', { name: 'Setting' })).toBeInTheDocument();
  });

  it.each(['/', '/index.html', '/unknown', '/setting/extra', '/welcomex'])(
    '%s shows the not-found view, not a blank page',
    (path) => {
      // The router's own error view logs to the console in development builds.
      vi.spyOn(console, 'error').mockImplementation(() => {});
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const { container } = renderAt(path);
      expect(screen.getByText(/404 Not Found/)).toBeInTheDocument();
      expect(renderedPages(container)).toEqual([]);
    },
  );
});
