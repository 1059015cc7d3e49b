// The short confetti burst around a character whose countdown arrived. It runs for a fixed time
// and then removes itself, so it never leaves an animation behind; under reduced motion it
// shows no pieces at all.
import type { Rect } from '../engine/types';
import type { StageHost } from '../stage/host';

const SPREAD_PX = 260;
const RISE_PX = 160;
const PIECES = 36;
const COLOURS = ['#ff6b6b', '#ffd93d', '#6bcb77', '#4d96ff', '#c77dff', '#ff9f1c'];
const FADE_MS = 1000;

const PARTY_CSS = `
.bday.mini { position: absolute; z-index: 5; pointer-events: none; contain: strict; overflow: hidden; transition: opacity 1s; }
.bday.mini.out { opacity: 0; }
/* Between and after their falls the pieces wait above the layer, out of sight. */
.bday.mini i { position: absolute; top: 0; display: block; width: 9px; height: 14px; border-radius: 1px; transform: translate(0, -20px); }
.bday.mini i.disc { width: 10px; height: 10px; border-radius: 50%; }
.bday.mini i.strip { width: 14px; height: 8px; }
`;

function ensureStyles(): void {
  if (document.getElementById('cd-party-style')) return;
  const style = document.createElement('style');
  style.id = 'cd-party-style';
  style.textContent = PARTY_CSS;
  document.head.append(style);
}

function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Fewer pieces when the frame rate is capped low or the battery saver is in force. */
function lowPower(host: StageHost): boolean {
  const settings = host.settings as { fpsCap?: unknown; batterySaver?: unknown } | undefined;
  const fps = typeof settings?.fpsCap === 'number' ? settings.fpsCap : 30;
  return fps < 30 || (settings?.batterySaver === true && host.envState.onBattery === true);
}

/** Starts the burst around a character's rectangle for `ms`; answers its stop function, which
 *  ends it at once (also calling `onEnd`). */
export function startMiniParty(host: StageHost, rect: Rect, ms: number, onEnd: () => void = () => {}): () => void {
  ensureStyles();
  const bounds = host.bounds();
  const centre = rect.x + rect.width / 2;
  const left = Math.max(0, centre - SPREAD_PX);
  const right = Math.min(bounds.width, centre + SPREAD_PX);
  const top = Math.max(0, rect.y - RISE_PX);
  const height = Math.max(40, Math.min(bounds.height, rect.y + rect.height) - top);
  const layer = document.createElement('div');
  layer.className = 'bday mini generic';
  layer.dataset['bday'] = 'mini';
  Object.assign(layer.style, { left: `${left}px`, top: `${top}px`, width: `${Math.max(0, right - left)}px`, height: `${height}px` });
  const count = reducedMotion() ? 0 : lowPower(host) ? PIECES / 2 : PIECES;
  const animations: Animation[] = [];
  for (let i = 0; i < count; i++) {
    const piece = document.createElement('i');
    if (i % 4 === 3) piece.className = 'disc';
    else if (i % 4 === 1) piece.className = 'strip';
    piece.style.left = `${Math.random() * Math.max(0, right - left - 14)}px`;
    piece.style.background = COLOURS[i % COLOURS.length]!;
    layer.append(piece);
    const turn = Math.round(Math.random() * 360);
    const sway = Math.round((Math.random() - 0.5) * 60);
    const fall = 1800 + Math.random() * 1400;
    const delay = Math.random() * 1200;
    animations.push(
      piece.animate(
        [
          { transform: `translate(0, -20px) rotate(${turn}deg)` },
          { transform: `translate(${sway}px, ${height}px) rotate(${turn + 540}deg)` },
        ],
        // Whole falls only, all finished before the burst ends.
        { duration: fall, delay, iterations: Math.max(1, Math.floor((ms - FADE_MS - delay) / fall)), easing: 'linear', fill: 'backwards' },
      ),
    );
  }
  host.root.append(layer);
  let done = false;
  const fade = setTimeout(() => layer.classList.add('out'), Math.max(0, ms - FADE_MS));
  const end = setTimeout(() => stop(), ms);
  const stop = () => {
    if (done) return;
    done = true;
    clearTimeout(fade);
    clearTimeout(end);
    for (const animation of animations) animation.cancel();
    layer.remove();
    onEnd();
  };
  return stop;
}
