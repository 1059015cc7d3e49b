// Whether an element is near the visible part of the page, so far-away media are not drawn;
// whether the window is in the background; whether the user asks for reduced motion.
import { useEffect, useState } from 'preact/hooks';
import { mediaFreeze } from '../bridge/media_freeze';

export function useNearViewport(ref: { current: Element | null }, marginPx = 300): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined' || !ref.current) return;
    const observer = new IntersectionObserver((records) => setNear(records.some((record) => record.isIntersecting)), {
      rootMargin: `${marginPx}px`,
    });
    observer.observe(ref.current);
    return () => observer.disconnect();
  }, [ref.current, marginPx]);
  return near;
}

export function usePrefersReducedMotion(): boolean {
  const query = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
  const [reduced, setReduced] = useState(query?.matches ?? false);
  useEffect(() => {
    if (!query) return;
    const change = () => setReduced(query.matches);
    query.addEventListener?.('change', change);
    return () => query.removeEventListener?.('change', change);
  }, []);
  return reduced;
}

/** True while the window is hidden or without focus (the media freeze's judgement). */
export function useInBackground(): boolean {
  const freeze = mediaFreeze();
  const [background, setBackground] = useState(freeze?.inBackground ?? false);
  useEffect(() => {
    if (!freeze) return;
    setBackground(freeze.inBackground);
    return freeze.subscribe(setBackground);
  }, [freeze]);
  return background;
}
