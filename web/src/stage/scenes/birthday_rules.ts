// The birthday show's rules without the DOM: the payload as the page reads it, the age tier
// and its palette, how many pieces of each kind, the texts and the timetable.
import { ageGroup, isMilestone, type AgeGroup } from '../../shared';

type Locale = 'en' | 'tr';

export interface Celebration {
  id: string;
  age: number | null;
  name: string | null;
  durationMs: number;
  host: boolean;
}

export const DEFAULT_SHOW_MS = 50_000;
export const GUEST_ID = 'visit:bday';
export const PARTY_STATES = ['party', 'dance', 'celebrate', 'happy', 'jump'] as const;
export const NEVER_INTERRUPTED = ['dragged', 'fall', 'thrown'] as const;
export const TOAST_STATES = ['toast', 'tea', 'coffee', 'drink'] as const;

/** The payload of "tumbleby://birthday" or `birthday_pending`; null when it has no id. */
export function readCelebration(value: unknown): Celebration | null {
  if (!value || typeof value !== 'object') return null;
  const p = value as Record<string, unknown>;
  if (typeof p['id'] !== 'string' || p['id'] === '') return null;
  const age = typeof p['age'] === 'number' && Number.isFinite(p['age']) ? Math.round(p['age']) : null;
  const name = typeof p['name'] === 'string' && p['name'].trim() !== '' ? p['name'] : null;
  return { id: p['id'], age, name, durationMs: showLength(p['durationMs']), host: p['host'] === true };
}

/** 50 s when missing or 0, held between 5 and 60 s. */
export function showLength(durationMs: unknown): number {
  const ms = typeof durationMs === 'number' && Number.isFinite(durationMs) && durationMs !== 0 ? durationMs : DEFAULT_SHOW_MS;
  return Math.min(60_000, Math.max(5_000, ms));
}

export interface Palette {
  cake: string;
  band: string;
  icing: string;
  drips: string;
  plate: string;
  sprinkles: string[];
  candles: string[];
  banner: [string, string, string];
  bannerBorder: string | null;
  title: string;
  confetti: string[];
  balloons: string[];
}

export const PALETTES: Readonly<Record<AgeGroup, Palette>> = {
  child: {
    cake: '#ff8fc2', band: '#ffd1e6', icing: '#fff4fa', drips: '#ff6fae', plate: '#fde2f0',
    sprinkles: ['#ffd23f', '#3bceac', '#ee4266', '#7b5cff', '#1fb6ff'],
    candles: ['#ffd23f', '#3bceac', '#7b5cff', '#ff6fae'],
    banner: ['#ff5fa8', '#ff9a76', '#ffd23f'], bannerBorder: null, title: '#ffffff',
    confetti: ['#ff5fa8', '#ffd23f', '#3bceac', '#1fb6ff', '#7b5cff', '#ff9a76'],
    balloons: ['#ff5fa8', '#ffd23f', '#3bceac', '#1fb6ff', '#a66bff'],
  },
  teen: {
    cake: '#6b3e26', band: '#8a5236', icing: '#3b2116', drips: '#2a160d', plate: '#e7e3f5',
    sprinkles: ['#39ff14', '#ff2bd6', '#00e5ff', '#fff200'],
    candles: ['#00e5ff', '#ff2bd6', '#39ff14'],
    banner: ['#7b2ff7', '#f107a3', '#00d4ff'], bannerBorder: null, title: '#ffffff',
    confetti: ['#39ff14', '#ff2bd6', '#00e5ff', '#fff200', '#7b2ff7'],
    balloons: ['#7b2ff7', '#f107a3', '#00d4ff', '#39ff14'],
  },
  adult: {
    cake: '#f6ecd9', band: '#e8d5b0', icing: '#fffaf0', drips: '#f1e2c4', plate: '#f3efe6',
    sprinkles: ['#d4af37', '#f6d77a', '#b8860b'],
    candles: ['#f6d77a', '#d4af37', '#e8b84a'],
    banner: ['#2a1450', '#3d1f6e', '#1c0f36'], bannerBorder: '#d4af37', title: '#f6d77a',
    confetti: ['#d4af37', '#f6d77a', '#ffffff', '#c9b6ff', '#ffe9a8'],
    balloons: ['#d4af37', '#f6ecd9', '#3d1f6e', '#c9b6ff'],
  },
  generic: {
    cake: '#ffb38a', band: '#ffd3b8', icing: '#fff6ee', drips: '#ff9466', plate: '#fde9dc',
    sprinkles: ['#e63946', '#f4a261', '#2a9d8f', '#457b9d'],
    candles: ['#e63946', '#457b9d', '#f4a261'],
    banner: ['#e63946', '#f4a261', '#457b9d'], bannerBorder: null, title: '#ffffff',
    confetti: ['#e63946', '#f4a261', '#2a9d8f', '#457b9d', '#ffd166', '#ffffff'],
    balloons: ['#e63946', '#f4a261', '#2a9d8f', '#457b9d', '#ffd166'],
  },
};

export function tierOf(age: number | null): AgeGroup {
  return ageGroup(age);
}

export interface Amounts {
  confetti: number;
  balloons: number;
  fireworks: number;
}

/** Pieces of the full show: halved on low power, none under reduced motion. */
export function amounts(age: number | null, lowPower: boolean, reducedMotion: boolean): Amounts {
  const tier = tierOf(age);
  const milestone = isMilestone(age);
  let confetti = milestone ? 72 : tier === 'adult' ? 48 : tier === 'teen' ? 66 : 60;
  let balloons = tier === 'adult' ? 6 : tier === 'child' ? 12 : 9;
  let fireworks = tier !== 'adult' ? 0 : milestone ? (lowPower ? 4 : 7) : lowPower ? 2 : 4;
  if (lowPower) {
    confetti = Math.round(confetti / 2);
    balloons = Math.round(balloons / 2);
  }
  if (reducedMotion) {
    confetti = 0;
    balloons = 0;
    fireworks = 0;
  }
  return { confetti, balloons, fireworks };
}

/** "{name}" goes with a comma and spaces before it when there is no name; "{age}" likewise. */
export function fillLine(line: string, name: string | null, age: number | null): string {
  let text = name ? line.replaceAll('{name}', name) : line.replace(/,?\s*\{name\}/g, '');
  text = text.replaceAll('{age}', age === null ? '' : String(age));
  return text.replace(/\s+([!?.])/g, '$1');
}

export const DEFAULT_LINES: Readonly<Record<Locale, readonly string[]>> = {
  en: [
    'Happy birthday, {name}! 🎂',
    'Many happy returns! 🎉',
    'Today is all about you! 🥳',
    'Make a wish and blow out the candles! 🕯️',
    'Save me a slice of cake! 🍰',
  ],
  tr: [
    'İyi ki doğdun, {name}! 🎂',
    'Nice mutlu yıllara! 🎉',
    'Bugün senin günün! 🥳',
    'Bir dilek tut ve mumları üfle! 🕯️',
    'Pastadan bana da bir dilim ayır! 🍰',
  ],
};

const TIER_LINES: Readonly<Record<'child' | 'teen' | 'adult', Record<Locale, readonly string[]>>> = {
  child: { en: ["Look how big you've grown! 🎈", 'Party time! 🥳'], tr: ['Kocaman oldun! 🎈', 'Parti zamanı! 🥳'] },
  teen: { en: ['Make this year legendary! 😎', 'This is your year! ⚡'], tr: ['Yeni yaşın efsane olsun! 😎', 'Bu yıl senin yılın! ⚡'] },
  adult: {
    en: ['Wishing you health and happiness this year! 🌟', "Here's to many more wonderful years! 💐"],
    tr: ['Yeni yaşın sağlık ve mutluluk getirsin! 🌟', 'Nice güzel yıllara! 💐'],
  },
};

const MILESTONE_LINE: Readonly<Record<Locale, string>> = {
  en: '{age}! What a wonderful milestone! 🎉',
  tr: '{age} yaş! Ne güzel bir dönüm noktası! 🎉',
};

/** The third wave's lines: the milestone line, the generic second and third lines, or the tier's. */
export function thirdWaveLines(age: number | null, locale: Locale): readonly string[] {
  if (isMilestone(age)) return [MILESTONE_LINE[locale]];
  const tier = tierOf(age);
  if (tier === 'generic') return DEFAULT_LINES[locale].slice(1, 3);
  return TIER_LINES[tier][locale];
}

export function englishOrdinal(n: number): string {
  const lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
}

export function bannerTexts(age: number | null, name: string | null, locale: Locale): { title: string; subtitle: string } {
  const en = locale === 'en';
  const title = name
    ? en ? `Happy birthday, ${name}! 🎂` : `İyi ki doğdun, ${name}! 🎂`
    : en ? 'Happy birthday! 🎂' : 'İyi ki doğdun! 🎂';
  let subtitle: string;
  const tier = tierOf(age);
  if (age !== null && isMilestone(age)) subtitle = en ? `Happy ${englishOrdinal(age)} birthday! 🎉` : `${age}. yaşın kutlu olsun! 🎉`;
  else if (tier === 'child') subtitle = en ? "Look how big you've grown! 🎈" : 'Kocaman oldun! 🎈';
  else if (tier === 'teen') subtitle = en ? 'Make it a legendary year! ⚡' : 'Yeni yaşın efsane olsun! ⚡';
  else if (tier === 'adult') subtitle = en ? 'Wishing you a year full of health, joy and love 🌟' : 'Yeni yaşın sağlık, mutluluk ve sevgi dolu olsun 🌟';
  else subtitle = en ? 'Many happy returns! 🎉' : 'Nice mutlu yıllara! 🎉';
  return { title, subtitle };
}

/** The toast line for a character with these states. */
export function toastLine(states: readonly string[], locale: Locale): string {
  const en = locale === 'en';
  if (states.includes('tea')) return en ? 'Cheers! Tea is on me! 🫖' : 'Şerefe! Çaylar benden! 🫖';
  if (states.includes('coffee')) return en ? 'Cheers! Coffee is on me! ☕' : 'Şerefe! Kahveler benden! ☕';
  return en ? 'Cheers! 🥂' : 'Şerefe! 🥂';
}

/** Numeral candles for an age above 10, else that many stick candles (3 without an age, at most 10). */
export function candlesFor(age: number | null): { kind: 'numeral'; digits: string[] } | { kind: 'stick'; count: number } {
  if (age !== null && age > 10) return { kind: 'numeral', digits: String(age).split('') };
  return { kind: 'stick', count: age === null ? 3 : Math.min(10, Math.max(1, age)) };
}

export interface Timetable {
  festiveEveryMs: number;
  festiveUntilMs: number;
  waves: number[];
  toastAt: number | null;
  fadeAt: number;
  endAt: number;
  secondConfettiAt: number | null;
  firstConfettiFadeAt: number;
}

/** When each part of a show of `duration` ms happens, from its start. */
export function timetable(duration: number): Timetable {
  return {
    festiveEveryMs: 9000,
    festiveUntilMs: duration - 4000,
    waves: [1500, 16_000, 31_000].filter((at) => at <= duration - 3000),
    toastAt: duration > 19_500 ? 11_500 : null,
    fadeAt: duration - 1100,
    endAt: duration,
    secondConfettiAt: duration > 48_000 ? 32_000 : null,
    firstConfettiFadeAt: Math.min(22_000, duration - 3000),
  };
}

/** Golden digits: width, height, spacing and the left edges of each copy's first digit. */
export function digitLayout(stageWidth: number, digits: number): { width: number; height: number; step: number; starts: number[] } {
  const width = Math.min(150, Math.max(90, 0.09 * stageWidth));
  const step = 0.86 * width;
  const span = step * (digits - 1) + width;
  const starts = [0.04 * stageWidth];
  if (stageWidth > 1100) starts.push(0.96 * stageWidth - span);
  return { width, height: 1.54 * width, step, starts };
}
