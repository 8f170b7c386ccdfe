import { describe, expect, it, vi } from 'vitest';
import { ANIMATIONS } from './animations';

// The player measures text on a canvas when it loads; jsdom has none.
vi.hoisted(() => {
  HTMLCanvasElement.prototype.getContext = (() => new Proxy({}, { get: () => () => {} })) as never;
});

// Every shape modifier type of the player's format; the player draws an unregistered one as if
// it were not there, so a new animation using one needs it registered.
const MODIFIER_TYPES = new Set(['tm', 'pb', 'rp', 'rd', 'zz', 'op', 'ms']);

function shapeTypes(node: unknown): string[] {
  if (Array.isArray(node)) return node.flatMap(shapeTypes);
  if (node === null || typeof node !== 'object') return [];
  const { ty, ...rest } = node as Record<string, unknown>;
  return [...(typeof ty === 'string' ? [ty] : []), ...Object.values(rest).flatMap(shapeTypes)];
}

// The real player, not the stand-in every other test gets.
const { SHAPE_MODIFIERS } =
  await vi.importActual<typeof import('./lottiePlayer')>('./lottiePlayer');

describe('the animation player', () => {
  it.each(Object.entries(ANIMATIONS))(
    'has every shape modifier the %s animation uses',
    (_, data) => {
      const used = shapeTypes(data).filter((ty) => MODIFIER_TYPES.has(ty));
      for (const ty of used) expect(Object.keys(SHAPE_MODIFIERS)).toContain(ty);
    },
  );
});
