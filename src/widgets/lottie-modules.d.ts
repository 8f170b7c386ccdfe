// The player's modules ship without types; the prebuilt player's types describe the whole.
declare module 'lottie-web/player/js/modules/main' {
  import lottie from 'lottie-web';
  export default lottie;
}
declare module 'lottie-web/player/js/renderers/SVGRenderer' {
  const renderer: unknown;
  export default renderer;
}
declare module 'lottie-web/player/js/renderers/renderersManager' {
  export function registerRenderer(name: string, renderer: unknown): void;
}
declare module 'lottie-web/player/js/utils/shapes/ShapeModifiers' {
  export const ShapeModifiers: { registerModifier(type: string, modifier: unknown): void };
}
declare module 'lottie-web/player/js/utils/shapes/TrimModifier' {
  const modifier: unknown;
  export default modifier;
}
