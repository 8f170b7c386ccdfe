// The player put together from its own modules: the SVG renderer and only the shape
// modifiers our animations use, about 6 kB gzip less than its prebuilt light player.
import lottie from 'lottie-web/player/js/modules/main';
import SVGRenderer from 'lottie-web/player/js/renderers/SVGRenderer';
import { registerRenderer } from 'lottie-web/player/js/renderers/renderersManager';
import { ShapeModifiers } from 'lottie-web/player/js/utils/shapes/ShapeModifiers';
import TrimModifier from 'lottie-web/player/js/utils/shapes/TrimModifier';

/** Shape modifiers by their type in the animation data; any other is drawn as if absent. */
export const SHAPE_MODIFIERS = { tm: TrimModifier };

registerRenderer('svg', SVGRenderer);
for (const [type, modifier] of Object.entries(SHAPE_MODIFIERS)) {
  ShapeModifiers.registerModifier(type, modifier);
}

export default lottie;
