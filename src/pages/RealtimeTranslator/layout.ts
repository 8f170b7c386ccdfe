/**
 * Heights of the subtitle window's bands, in px. Hidden, a transparent margin and a thin bar
 * stand where the header and the footer stand when shown, so the subtitles never move.
 */
export const LAYOUT = {
  hidden: { spacerTop: 40, header: 16, footer: 12, spacerBottom: 52 },
  shown: { spacerTop: 0, header: 56, footer: 64, spacerBottom: 0 },
} as const;

/** The bands above and below the subtitles, together. */
export const FRAME_HEIGHT = 120;
export const MIN_CONTENT_HEIGHT = 60;

export const contentHeight = (windowHeight: number) =>
  Math.max(MIN_CONTENT_HEIGHT, windowHeight - FRAME_HEIGHT);

/** The custom properties the page's style sheet sizes the bands with. */
export function layoutStyle(shown: boolean): Record<string, string> {
  const bands = shown ? LAYOUT.shown : LAYOUT.hidden;
  return {
    '--spacer-top': `${bands.spacerTop}px`,
    '--header-height': `${bands.header}px`,
    '--footer-height': `${bands.footer}px`,
    '--spacer-bottom': `${bands.spacerBottom}px`,
    '--content-height': `max(${MIN_CONTENT_HEIGHT}px, calc(100vh - ${FRAME_HEIGHT}px))`,
  };
}
