// The stage's decisions that need no page: frame rate, movement pause, boxes, throws, resizing,
// bubble placement and speech pacing.
import type { CharacterDefinition, Rect } from '../engine/types';

export interface StageSettings {
  fpsCap?: number;
  batterySaver?: boolean;
  windowWalking?: boolean;
  characterInteractions?: boolean;
  locale?: string;
  shortcuts?: { toggleMode?: string };
  [key: string]: unknown;
}

export interface EnvState {
  idleMs: number;
  battery: number | null;
  onBattery: boolean;
  fullscreenApp: boolean;
}

export const INITIAL_ENV: EnvState = { idleMs: 0, battery: null, onBattery: false, fullscreenApp: false };

export function frameInterval(settings: StageSettings | undefined, env: EnvState): number {
  let fps = typeof settings?.fpsCap === 'number' && settings.fpsCap > 0 ? settings.fpsCap : 30;
  if (settings?.batterySaver && env.onBattery) fps = Math.max(10, fps / 2);
  return 1000 / fps;
}

/** How far an idle reading may stray from the idle time the page counts on from the previous
 *  one before plans made from it are made again: readings come every 2 s and take a few
 *  milliseconds (more on a busy machine) to arrive. */
export const IDLE_SLACK_MS = 250;

/** Whether a new reading of the surroundings tells the stage more than it already knows: the
 *  page counts the idle time on from the previous reading, so only input (the idle time starts
 *  again), a jump of the wall clock, or another battery state can move what it planned. Most
 *  readings of a resting stage change nothing, and re-planning every 2 s for them keeps the
 *  page's process awake. */
export function envChangesPlans(before: EnvState, beforeAt: number, after: EnvState, afterAt: number): boolean {
  if (after.battery !== before.battery || after.onBattery !== before.onBattery) return true;
  const counted = before.idleMs + (afterAt - beforeAt);
  return !(Math.abs(after.idleMs - counted) <= IDLE_SLACK_MS);
}

export function isMovementPaused(settings: StageSettings | undefined, env: EnvState): boolean {
  return settings?.batterySaver === true && env.onBattery && typeof env.battery === 'number' && env.battery < 20;
}

export function localeOf(settings: StageSettings | undefined): 'en' | 'tr' {
  return settings?.locale === 'en' ? 'en' : 'tr';
}

/** The drawn box of a character of `size`: the larger side is `size`, the aspect from the base. */
export function boxFor(
  def: CharacterDefinition | undefined,
  source: { width?: number | null; height?: number | null } | undefined,
  size: number,
): { width: number; height: number } {
  const positive = (value: unknown): number | null => (typeof value === 'number' && value > 0 ? value : null);
  const baseW = positive(def?.baseSize?.width) ?? positive(source?.width) ?? 200;
  const baseH = positive(def?.baseSize?.height) ?? positive(source?.height) ?? 200;
  return baseW >= baseH ? { width: size, height: (size * baseH) / baseW } : { width: (size * baseW) / baseH, height: size };
}

export interface Sample {
  t: number;
  x: number;
  y: number;
}

/** The throw velocity at release in px/s: zero after a pause of 70 ms or for slow drags. */
export function throwVelocity(samples: readonly Sample[], now: number): { x: number; y: number } {
  const last = samples[samples.length - 1];
  if (!last || now - last.t >= 70) return { x: 0, y: 0 };
  const first = samples.find((sample) => last.t - sample.t <= 90) ?? samples[0]!;
  const span = last.t - first.t;
  if (span <= 8) return { x: 0, y: 0 };
  const x = ((last.x - first.x) / span) * 1000;
  const y = ((last.y - first.y) / span) * 1000;
  return Math.hypot(x, y) < 220 ? { x: 0, y: 0 } : { x, y };
}

export type Corner = 'nw' | 'ne' | 'sw' | 'se';

export const MIN_SIDE = 32;
export const MAX_SIDE = 2000;

/** The rectangle after dragging a resize handle by (dx, dy) from the pressed rectangle. */
export function resizeRect(press: Rect, corner: Corner, dx: number, dy: number): Rect {
  const west = corner === 'nw' || corner === 'sw';
  const north = corner === 'nw' || corner === 'ne';
  const ox = west ? -dx : dx;
  const oy = north ? -dy : dy;
  const factor = Math.max((press.width + ox) / press.width, (press.height + oy) / press.height);
  const larger = Math.max(press.width, press.height);
  const side = Math.min(MAX_SIDE, Math.max(MIN_SIDE, larger * factor));
  const ratio = side / larger;
  const width = press.width * ratio;
  const height = press.height * ratio;
  return {
    x: west ? press.x + press.width - width : press.x,
    y: north ? press.y + press.height - height : press.y,
    width,
    height,
  };
}

/** Where a speech bubble of size (w, h) goes over a character. */
export function placeTip(
  r: Rect,
  w: number,
  h: number,
  headroom: number,
  stage: { width: number; height: number },
): { left: number; top: number; below: boolean; tail: number } {
  const cx = r.x + r.width / 2;
  let left = cx - w / 2;
  let top = r.y - headroom - h - 14;
  const below = top < 8;
  if (below) top = Math.min(r.y + r.height + 14, stage.height - h - 8);
  left = Math.min(Math.max(left, 8), stage.width - w - 8);
  left = Math.round(left);
  top = Math.round(top);
  const tail = Math.round(Math.min(Math.max(cx - left, 18), w - 18));
  return { left, top, below, tail };
}

export const SPEECH_PACING: Record<string, { gap: number; chance: number }> = {
  greet: { gap: 45_000, chance: 1 },
  click: { gap: 20_000, chance: 0.35 },
  pet: { gap: 6_000, chance: 1 },
  feed: { gap: 6_000, chance: 1 },
  thrown: { gap: 10_000, chance: 0.7 },
  wake: { gap: 30_000, chance: 0.8 },
};

export function pacingOf(key: string): { gap: number; chance: number } {
  return SPEECH_PACING[key] ?? { gap: 30_000, chance: 1 };
}

export function tipLifetime(text: string): number {
  return Math.min(7000, 2600 + 45 * [...text].length);
}

export const DEFAULT_LINES: Record<'en' | 'tr', Record<string, string[]>> = {
  en: {
    feed: ['Yum, delicious! 😋', 'Thanks, I am full!', 'One more, please? 🍪'],
    pet: ['Ooh, that is nice ❤', 'More pets please 🥰', 'I like that!'],
    thrown: ['I can fly! 🚀', 'Easy there!', 'Wheee!'],
    wake: ['Morning! I was not sleeping…', 'What happened? 👀'],
    morning: ['Good morning! ☀ Today is going to be great.', 'Good morning! Got your coffee? ☕'],
    evening: ['Good evening! 🌙 You worked hard today.', 'It is evening, time to slow down a bit?'],
  },
  tr: {
    feed: ['Mmm, nefis! 😋', 'Teşekkürler, karnım doydu!', 'Bir tane daha olur mu? 🍪'],
    pet: ['Hıh, çok güzel ❤', 'Biraz daha sev 🥰', 'Bunu sevdim!'],
    thrown: ['Uçuyoruuum! 🚀', 'Yavaş ol biraz!', 'Wiii!'],
    wake: ['Günaydın! Uyumuyordum zaten…', 'Ne oldu, ne oldu? 👀'],
    morning: ['Günaydın! ☀ Bugün harika bir gün olacak.', 'Günaydın! Kahven hazır mı? ☕'],
    evening: ['İyi akşamlar! 🌙 Bugün çok çalıştın.', 'Akşam oldu, biraz dinlenmeye ne dersin?'],
  },
};

/** The part of day a greeting is for, by local hour. */
export function partOfDay(hour: number): 'morning' | 'evening' | null {
  if (hour >= 6 && hour < 11) return 'morning';
  if (hour >= 18 && hour < 23) return 'evening';
  return null;
}

export function greetingKey(date: Date, part: string): string {
  return `tumbleby.greet.${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}.${part}`;
}

/** True on 10 November, local time: built-in characters wear no hats that day. */
export function isDayOfSilence(date: Date): boolean {
  return date.getMonth() === 10 && date.getDate() === 10;
}

export function toastShortcut(settings: StageSettings | undefined): string {
  const raw = typeof settings?.shortcuts?.toggleMode === 'string' ? settings.shortcuts.toggleMode : 'Ctrl+Alt+L';
  return raw.replaceAll('CommandOrControl', 'Ctrl').replace(/[<>&]/g, '');
}
