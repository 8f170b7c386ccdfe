import Autoplay from 'embla-carousel-autoplay';
import useEmblaCarousel from 'embla-carousel-react';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

export interface CarouselProps {
  slides: ReactNode[];
  loop?: boolean;
  /** Milliseconds between automatic moves; 0 turns autoplay off. */
  autoplayDelay?: number;
  /** Whether a swipe or a dot click stops autoplay for good. */
  stopOnInteraction?: boolean;
  className?: string;
}

/** True from the first task after the frame that follows the mount. */
function useAfterNextFrame(): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setAfter(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);
  return after;
}

/** One slide at a time, no gap, no arrows, and a clickable dot per slide. */
export function Carousel({
  slides,
  loop = true,
  autoplayDelay = 0,
  stopOnInteraction = false,
  className,
}: CarouselProps) {
  const plugins = useMemo(
    () => (autoplayDelay > 0 ? [Autoplay({ delay: autoplayDelay, stopOnInteraction })] : []),
    [autoplayDelay, stopOnInteraction],
  );
  const [viewport, api] = useEmblaCarousel({ loop, align: 'start', slidesToScroll: 1 }, plugins);
  // The carousel measures and moves the slides as it starts, which held the page's first frame
  // back (some 70 ms here); that frame shows the first slide in place as the stylesheet lays it
  // out, where the carousel puts it, so the carousel starts once the frame is drawn.
  const started = useAfterNextFrame();
  const [selected, setSelected] = useState(0);
  // A dot clicked before the start.
  const wanted = useRef<number | null>(null);

  useEffect(() => {
    if (!api) {
      return;
    }
    if (wanted.current !== null) {
      api.scrollTo(wanted.current);
      wanted.current = null;
    }
    const onSelect = () => setSelected(api.selectedScrollSnap());
    onSelect();
    api.on('select', onSelect).on('reInit', onSelect);
    return () => {
      api.off('select', onSelect).off('reInit', onSelect);
    };
  }, [api]);

  return (
    <div className={className ? `zw-carousel ${className}` : 'zw-carousel'}>
      <div className="zw-carousel__viewport" ref={started ? viewport : undefined}>
        <div className="zw-carousel__track">
          {slides.map((slide, i) => (
            <div className="zw-carousel__slide" key={i} aria-hidden={i !== selected}>
              {slide}
            </div>
          ))}
        </div>
      </div>
      <div className="zw-carousel__dots">
        {slides.map((_, i) => (
          <button
            key={i}
            type="button"
            className={
              i === selected ? 'zw-carousel__dot zw-carousel__dot--active' : 'zw-carousel__dot'
            }
            aria-label={`${i + 1} / ${slides.length}`}
            aria-current={i === selected}
            onClick={() => (api ? api.scrollTo(i) : (wanted.current = i))}
          />
        ))}
      </div>
    </div>
  );
}
