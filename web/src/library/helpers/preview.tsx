// Animated previews of one animation or one state of a character definition.
import { useEffect, useState } from 'preact/hooks';
import type { Animation, CharacterDefinition } from '../../shared/definitions';
import { fileUrl } from '../bridge/boot';
import { useInBackground, usePrefersReducedMotion } from './visibility';

export interface PreviewProps {
  animation: Animation;
  motion?: string | null;
  label: string;
  playing?: boolean;
  speed?: number;
  mirror?: boolean;
  lazy?: boolean;
  poster?: string | null;
  class?: string;
}

export function frameIntervalMs(fps: number | undefined, speed: number): number {
  return 1000 / Math.min(60, Math.max(1, (fps ?? 12) * speed));
}

export function AnimatedPreview(props: PreviewProps) {
  const { animation, playing = true, speed = 1 } = props;
  const reduced = usePrefersReducedMotion();
  // Frames advance by a timer of the page, which the media freeze cannot stop: it waits while
  // the window is in the background and goes on from the frame shown.
  const background = useInBackground();
  const [failed, setFailed] = useState(false);
  const [frame, setFrame] = useState(0);
  const frames = animation.type === 'frames' ? (animation.frames ?? []) : [];
  const source = animation.type === 'frames' ? frames[0] : animation.src;

  useEffect(() => setFailed(false), [source]);
  useEffect(() => {
    setFrame(0);
  }, [frames.join('\n'), playing, reduced, speed, animation.fps]);
  useEffect(() => {
    if (!playing || reduced || background || frames.length < 2) return;
    const timer = setInterval(() => setFrame((index) => (index + 1) % frames.length), frameIntervalMs(animation.fps, speed));
    return () => clearInterval(timer);
  }, [frames.join('\n'), playing, reduced, background, speed, animation.fps]);

  const motion = props.motion ?? animation.motion;
  const mirrored = props.mirror || animation['mirror'] === true;
  const classes = [
    'preview',
    props.class ?? '',
    mirrored ? 'mirrored' : '',
    motion && motion !== 'none' && !reduced ? `motion-${motion}` : '',
    playing ? '' : 'paused',
  ].join(' ');

  if (failed || !source) return <div class={`${classes} preview-missing`} role="img" aria-label={props.label}>{props.label}</div>;
  if (animation.type === 'video') {
    return (
      <div class={classes}>
        <video
          src={fileUrl(source)}
          poster={props.poster ? fileUrl(props.poster) : undefined}
          muted
          loop
          playsInline
          autoPlay={playing}
          preload={playing ? 'auto' : 'metadata'}
          aria-label={props.label}
          onError={() => setFailed(true)}
        />
      </div>
    );
  }
  const shown = animation.type === 'frames' ? (frames[frame] ?? source) : source;
  return (
    <div class={classes}>
      <img
        src={fileUrl(shown)}
        alt={props.label}
        loading={props.lazy ? 'lazy' : undefined}
        decoding="async"
        draggable={false}
        onError={() => setFailed(true)}
      />
    </div>
  );
}

export function CharacterPreview(props: Omit<PreviewProps, 'animation'> & { definition: CharacterDefinition; state?: string }) {
  const { definition } = props;
  const name = props.state && definition.states[props.state] ? props.state : definition.states[definition.defaultState] ? definition.defaultState : Object.keys(definition.states)[0];
  const state = name ? definition.states[name] : undefined;
  if (!state) return <div class="preview preview-missing" role="img" aria-label={props.label}>{props.label}</div>;
  return <AnimatedPreview {...props} animation={state.animation} />;
}
