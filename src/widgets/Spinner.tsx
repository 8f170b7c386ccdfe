import { useEffect, useRef, type ReactNode } from 'react';
import { ANIMATIONS } from './animations';
import lottie from './lottiePlayer';

export interface SpinnerProps {
  variant?: keyof typeof ANIMATIONS;
  text?: ReactNode;
  children?: ReactNode;
}

export function Spinner({ variant = 'spinner', text, children }: SpinnerProps) {
  const box = useRef<HTMLDivElement>(null);
  // Loaded once: a later change of variant keeps the running animation.
  const firstVariant = useRef(variant);

  useEffect(() => {
    if (!box.current) {
      return;
    }
    const animation = lottie.loadAnimation({
      container: box.current,
      renderer: 'svg',
      loop: true,
      autoplay: true,
      // The player writes into its data; every instance gets its own copy.
      animationData: JSON.parse(JSON.stringify(ANIMATIONS[firstVariant.current])) as object,
    });
    return () => animation.destroy();
  }, []);

  return (
    <div className="zw-spinner">
      <div ref={box} className="zw-spinner__animation" role="presentation" />
      {text !== undefined && <h3 className="zw-spinner__text">{text}</h3>}
      {children}
    </div>
  );
}
