import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import { uninstallShellMock } from '../shell/testing';

// The animation player draws through canvas and SVG APIs jsdom lacks, already when it loads;
// pages that show a spinner get a player that plays nothing (the widget's own test mocks it too).
vi.mock('../widgets/lottiePlayer', () => ({
  default: { loadAnimation: () => ({ destroy: () => {} }) },
}));

// Browser APIs the carousel watches that jsdom lacks; nothing lays out there anyway.
if (typeof window !== 'undefined') {
  class Observer {
    observe() {}
    unobserve() {}
    disconnect() {}
  }
  window.ResizeObserver ??= Observer;
  window.IntersectionObserver ??= Observer as unknown as typeof IntersectionObserver;
  window.matchMedia ??= (query: string) =>
    ({
      matches: false,
      media: query,
      addListener() {},
      removeListener() {},
      addEventListener() {},
      removeEventListener() {},
    }) as unknown as MediaQueryList;
}

// Vitest runs without globals, so Testing Library cannot register its own cleanup.
afterEach(() => {
  cleanup();
  uninstallShellMock();
});
