// The falling snow over the seasonal shelf. Every frame of it is drawn by the web view (in
// software here, at a cost of whole cores), so it falls only while someone may be watching: a
// few falls when it appears and again after the user does something in the window while it is
// in sight, never in the background, never under reduced motion.
import { useEffect, useRef, useState } from 'preact/hooks';
import { mediaFreeze } from '../../bridge/media_freeze';
import { useInBackground, useNearViewport, usePrefersReducedMotion } from '../../helpers/visibility';

const FLAKES = 18;
/** Falls of each flake per burst of snow; a burst lasts about FALLS × 6 s. */
const FALLS = 3;
const ACTIVITY_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel'] as const;

export function Snowfall() {
  const reduced = usePrefersReducedMotion();
  const background = useInBackground();
  const [burst, setBurst] = useState(0);
  const [falling, setFalling] = useState(true);
  const ended = useRef(0);
  const box = useRef<HTMLDivElement>(null);
  // Scrolled far out of sight, a new burst would cost the same for nobody.
  const near = useNearViewport(box);
  const awake = !reduced && !background && near;

  // Where the pointer was last seen, across bursts: the web view repeats the pointer's last
  // position when what lies under it changes (as when the last flake goes), and only a move
  // that moves counts as the user doing something.
  const pointer = useRef<{ x: number; y: number } | null>(null);
  const stopped = useRef(false);
  stopped.current = !falling;
  useEffect(() => {
    if (!awake) return;
    const activity = (event: Event) => {
      if (event instanceof PointerEvent && event.type === 'pointermove') {
        const last = pointer.current;
        pointer.current = { x: event.screenX, y: event.screenY };
        if (last && last.x === event.screenX && last.y === event.screenY) return;
      }
      // The pointer also moves over a window without focus.
      if (!stopped.current || mediaFreeze()?.inBackground) return;
      stopped.current = false;
      ended.current = 0;
      setBurst((value) => value + 1);
      setFalling(true);
    };
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, activity, { passive: true });
    return () => {
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, activity);
    };
  }, [awake]);

  const onEnd = () => {
    ended.current += 1;
    if (ended.current >= FLAKES) setFalling(false);
  };
  return (
    <div class="snow" ref={box} aria-hidden="true" data-falling={falling ? 'true' : 'false'} onAnimationEnd={onEnd}>
      {falling
        ? Array.from({ length: FLAKES }, (_, i) => (
            <span
              key={`${burst}-${i}`}
              class="flake"
              style={{ left: `${(i * 37) % 100}%`, animationDelay: `${(i * 0.7) % 6}s`, animationIterationCount: FALLS }}
            />
          ))
        : null}
    </div>
  );
}
