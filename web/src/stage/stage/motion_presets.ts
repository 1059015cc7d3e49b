// Keyframe motions laid over a character's drawing. The first eleven are offered to users.

export interface MotionPreset {
  label: string;
  ms: number;
  easing: string;
  origin: string;
  keyframes: Keyframe[];
}

function frames(list: (string | [string, number] | { transform: string; opacity: number })[]): Keyframe[] {
  return list.map((item) => {
    if (typeof item === 'string') return { transform: item };
    if (Array.isArray(item)) return { transform: item[0], offset: item[1] };
    return { ...item };
  });
}

const B = '50% 100%';
const C = '50% 50%';
const T = '50% 0%';

export const MOTION_PRESETS: Record<string, MotionPreset> = {
  float: { label: 'Float', ms: 3200, easing: 'ease-in-out', origin: C, keyframes: frames(['translateY(0)', 'translateY(-8%)', 'translateY(0)']) },
  bounce: {
    label: 'Bounce', ms: 900, easing: 'ease-in-out', origin: B,
    keyframes: frames([['translateY(0) scale(1, 1)', 0], ['translateY(0) scale(1.08, 0.92)', 0.1], ['translateY(-22%) scale(0.96, 1.05)', 0.45], ['translateY(0) scale(1.06, 0.94)', 0.8], ['translateY(0) scale(1, 1)', 1]]),
  },
  wiggle: { label: 'Wiggle', ms: 1100, easing: 'ease-in-out', origin: '50% 90%', keyframes: frames(['rotate(0deg)', 'rotate(-7deg)', 'rotate(7deg)', 'rotate(-4deg)', 'rotate(0deg)']) },
  breathe: { label: 'Breathe', ms: 3600, easing: 'ease-in-out', origin: B, keyframes: frames(['scale(1)', 'scale(1.05)', 'scale(1)']) },
  spin: { label: 'Spin', ms: 4000, easing: 'linear', origin: C, keyframes: frames(['rotate(0deg)', 'rotate(360deg)']) },
  jelly: { label: 'Jelly', ms: 1300, easing: 'ease-in-out', origin: B, keyframes: frames(['scale(1, 1)', 'scale(1.18, 0.84)', 'scale(0.86, 1.14)', 'scale(1.08, 0.94)', 'scale(0.97, 1.03)', 'scale(1, 1)']) },
  swing: { label: 'Swing', ms: 2400, easing: 'ease-in-out', origin: T, keyframes: frames(['rotate(-10deg)', 'rotate(10deg)', 'rotate(-10deg)']) },
  hop: {
    label: 'Hop', ms: 1400, easing: 'ease-in-out', origin: B,
    keyframes: frames([['translateY(0) rotate(0deg)', 0], ['translateY(-18%) rotate(-6deg)', 0.25], ['translateY(0) rotate(0deg)', 0.5], ['translateY(-18%) rotate(6deg)', 0.75], ['translateY(0) rotate(0deg)', 1]]),
  },
  shake: { label: 'Shake', ms: 500, easing: 'linear', origin: C, keyframes: frames(['translateX(0)', 'translateX(-5%)', 'translateX(5%)', 'translateX(-4%)', 'translateX(4%)', 'translateX(0)']) },
  pulse: {
    label: 'Pulse', ms: 1000, easing: 'ease-in-out', origin: C,
    keyframes: frames([{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(1.12)', opacity: 0.85 }, { transform: 'scale(1)', opacity: 1 }]),
  },
  drift: { label: 'Drift', ms: 6000, easing: 'ease-in-out', origin: C, keyframes: frames(['translate(0, 0) rotate(0deg)', 'translate(4%, -5%) rotate(3deg)', 'translate(-3%, -8%) rotate(-2deg)', 'translate(0, 0) rotate(0deg)']) },
  sway: { label: 'Sway', ms: 3400, easing: 'ease-in-out', origin: B, keyframes: frames(['rotate(-1.5deg) scale(1, 1)', 'rotate(0deg) scale(1, 1.025)', 'rotate(1.5deg) scale(1, 1)', 'rotate(0deg) scale(1, 1.025)', 'rotate(-1.5deg) scale(1, 1)']) },
  waddle: {
    label: 'Waddle', ms: 620, easing: 'ease-in-out', origin: B,
    keyframes: frames([['translateY(0) rotate(-4deg)', 0], ['translateY(-2.5%) rotate(0deg)', 0.25], ['translateY(0) rotate(4deg)', 0.5], ['translateY(-2.5%) rotate(0deg)', 0.75], ['translateY(0) rotate(-4deg)', 1]]),
  },
  tilt: { label: 'Tilt', ms: 1800, easing: 'ease-in-out', origin: B, keyframes: frames([['rotate(0deg)', 0], ['rotate(-7deg)', 0.25], ['rotate(-6deg)', 0.6], ['rotate(0deg)', 1]]) },
  tremble: { label: 'Tremble', ms: 240, easing: 'linear', origin: B, keyframes: frames(['translateX(0) rotate(0deg)', 'translateX(-1.6%) rotate(-1.5deg)', 'translateX(1.6%) rotate(1.5deg)', 'translateX(-1%) rotate(-1deg)', 'translateX(0) rotate(0deg)']) },
  swoon: { label: 'Swoon', ms: 1600, easing: 'ease-in-out', origin: B, keyframes: frames(['rotate(0deg) scale(1, 1)', 'rotate(1.5deg) scale(1.02, 0.98)', 'rotate(0deg) scale(1, 1)']) },
  boogie: {
    label: 'Boogie', ms: 760, easing: 'ease-in-out', origin: B,
    keyframes: frames([['translateY(0) rotate(-8deg) scale(1.03, 0.97)', 0], ['translateY(-6%) rotate(0deg) scale(0.98, 1.03)', 0.25], ['translateY(0) rotate(8deg) scale(1.03, 0.97)', 0.5], ['translateY(-6%) rotate(0deg) scale(0.98, 1.03)', 0.75], ['translateY(0) rotate(-8deg) scale(1.03, 0.97)', 1]]),
  },
  strut: { label: 'Strut', ms: 1500, easing: 'ease-in-out', origin: B, keyframes: frames(['rotate(-3deg) translateX(-1%)', 'rotate(3deg) translateX(1%)', 'rotate(-3deg) translateX(-1%)']) },
  sip: {
    label: 'Sip', ms: 3000, easing: 'ease-in-out', origin: B,
    keyframes: frames([['rotate(0deg)', 0], ['rotate(0deg)', 0.45], ['rotate(-3deg) translateY(-1%)', 0.6], ['rotate(-3deg) translateY(-1%)', 0.8], ['rotate(0deg)', 1]]),
  },
  snore: { label: 'Snore', ms: 4200, easing: 'ease-in-out', origin: B, keyframes: frames(['scale(1, 1)', 'scale(1.015, 1.035)', 'scale(1, 1)']) },
  flail: { label: 'Flail', ms: 360, easing: 'ease-in-out', origin: '50% 40%', keyframes: frames(['rotate(-10deg)', 'rotate(10deg)', 'rotate(-10deg)']) },
  stride: { label: 'Stride', ms: 700, easing: 'ease-in-out', origin: B, keyframes: frames(['translateY(0) rotate(-0.6deg)', 'translateY(-0.8%) rotate(0deg)', 'translateY(0) rotate(0.6deg)', 'translateY(-0.8%) rotate(0deg)', 'translateY(0) rotate(-0.6deg)']) },
  breath: { label: 'Breath', ms: 3800, easing: 'ease-in-out', origin: B, keyframes: frames(['scale(1, 1)', 'scale(1.006, 1.016)', 'scale(1, 1)']) },
  dangle: { label: 'Dangle', ms: 1300, easing: 'ease-in-out', origin: T, keyframes: frames(['rotate(-6deg)', 'rotate(6deg)', 'rotate(-6deg)']) },
};

/** The preset a state shows: its own motion wins over the source's; "none" and unknown mean none. */
export function presetName(stateMotion: string | undefined, sourceMotion: string | null | undefined): string | null {
  const name = stateMotion !== undefined ? stateMotion : (sourceMotion ?? '');
  return name && name !== 'none' && MOTION_PRESETS[name] ? name : null;
}
