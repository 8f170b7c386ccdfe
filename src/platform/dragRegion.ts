import type { MouseEvent } from 'react';
import { invokePlugin } from '../shell';

/**
 * Props that make an element its window's drag region: a press of the primary button on the
 * element's own surface moves the window. A press on a child (a button, a label, a list) does
 * not, so the controls inside stay usable.
 */
export const dragRegion = {
  'data-drag-region': '',
  onMouseDown(event: MouseEvent<HTMLElement>) {
    if (event.button !== 0 || event.target !== event.currentTarget) {
      return;
    }
    void invokePlugin('window', 'start_dragging', {}).catch(() => {});
  },
} as const;
