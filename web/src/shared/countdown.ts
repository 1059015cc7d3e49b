// Countdown rules shared by the stage and the library: what makes a countdown valid, the defaults
// of each preset, the target instants of a countdown around now, what a board shows, when a
// reminder is due and how it reads. All dates and times are local; instants are wall-clock ms.
// Everything is built from local calendar fields, so a daylight-saving change moves the instant,
// never the day or the hour shown.

export type CountdownPreset = 'newyear' | 'payday' | 'exam' | 'holiday' | 'birthday' | 'weekend' | 'custom';
export type CountdownRepeat = 'once' | 'weekly' | 'monthly' | 'yearly';
export type CountdownMilestone = 's10' | 'h1' | 'd1' | 'd3' | 'd7' | 'd30' | 'd100';
type Locale = 'en' | 'tr';

export interface Countdown {
  preset: CountdownPreset;
  title: string | null;
  date: string;
  time: string;
  repeat: CountdownRepeat;
  display: 'board' | 'badge' | 'hidden';
  progress: boolean;
  remind: boolean;
  since: string | null;
}

export interface CountdownParts {
  days: number;
  hours: number;
  minutes: number;
  seconds: number;
}

export type CountdownState =
  | { kind: 'party'; target: number }
  | { kind: 'done' }
  | { kind: 'count'; target: number; left: number; parts: CountdownParts; progress: number | null };

export const COUNTDOWN_PRESETS: Readonly<Record<CountdownPreset, { emoji: string; label: [string, string]; to: [string, string]; party: [string, string] }>> = {
  newyear: { emoji: '🎆', label: ['Yeni yıl', 'New Year'], to: ['Yeni yıla', 'New Year'], party: ['🎉 Mutlu yıllar!', '🎉 Happy New Year!'] },
  payday: { emoji: '💸', label: ['Maaş günü', 'Payday'], to: ['Maaşa', 'payday'], party: ['💸 Maaş yattı! Bugün keyif günü!', "💸 It's payday! Treat yourself!"] },
  exam: { emoji: '📚', label: ['Sınav', 'Exam'], to: ['Sınava', 'the exam'], party: ['🍀 Sınav günü! Başarılar, yaparsın!', "🍀 Exam day! Good luck, you've got this!"] },
  holiday: { emoji: '🏖️', label: ['Tatil', 'Holiday'], to: ['Tatile', 'the holiday'], party: ['🏖️ Tatil başladı! İyi dinlenmeler!', '🏖️ Holiday time! Enjoy every minute!'] },
  birthday: { emoji: '🎂', label: ['Doğum günü', 'Birthday'], to: ['Doğum gününe', 'the birthday'], party: ['🎂 Bugün doğum günü! Nice yıllara!', "🎂 It's birthday time! Many happy returns!"] },
  weekend: { emoji: '🎉', label: ['Hafta sonu', 'Weekend'], to: ['Hafta sonuna', 'the weekend'], party: ['🎉 Hafta sonu başladı!', '🎉 The weekend is here!'] },
  custom: { emoji: '⏳', label: ['', ''], to: ['', ''], party: ['', ''] },
};

const SECOND = 1000;
const HOUR = 3600 * SECOND;
const DAY = 24 * HOUR;

function parseDate(text: string | null): { y: number; m: number; d: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  if (!match) return null;
  const y = Number(match[1]);
  const m = Number(match[2]);
  const d = Number(match[3]);
  if (y < 2000 || y > 2100 || m < 1 || m > 12 || d < 1 || d > daysIn(y, m - 1)) return null;
  return { y, m, d };
}

function parseTime(text: string): { h: number; min: number } | null {
  const match = /^(\d{2}):(\d{2})$/.exec(text);
  if (!match) return null;
  const h = Number(match[1]);
  const min = Number(match[2]);
  return h <= 23 && min <= 59 ? { h, min } : null;
}

/** Days in a month (0-based month; years roll over). */
function daysIn(year: number, month: number): number {
  return new Date(year, month + 1, 0).getDate();
}

function at(year: number, month: number, day: number, h: number, min: number): number {
  const first = new Date(year, month, 1);
  return new Date(first.getFullYear(), first.getMonth(), Math.min(day, daysIn(first.getFullYear(), first.getMonth())), h, min).getTime();
}

/** The target instants around now, ascending. */
export function countdownOccurrences(countdown: Countdown, now: number): number[] {
  const date = parseDate(countdown.date);
  const time = parseTime(countdown.time);
  if (!date || !time) return [];
  const today = new Date(now);
  const list: number[] = [];
  switch (countdown.repeat) {
    case 'once':
      list.push(at(date.y, date.m - 1, date.d, time.h, time.min));
      break;
    case 'yearly':
      for (const dy of [-1, 0, 1]) list.push(at(today.getFullYear() + dy, date.m - 1, date.d, time.h, time.min));
      break;
    case 'monthly':
      for (const dm of [-1, 0, 1]) list.push(at(today.getFullYear(), today.getMonth() + dm, date.d, time.h, time.min));
      break;
    case 'weekly': {
      const weekday = new Date(date.y, date.m - 1, date.d).getDay();
      for (let i = -7; i < 14; i++) {
        const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() + i);
        if (day.getDay() === weekday) list.push(new Date(day.getFullYear(), day.getMonth(), day.getDate(), time.h, time.min).getTime());
      }
      break;
    }
  }
  return list.sort((a, b) => a - b);
}

function nextMidnight(instant: number): number {
  const d = new Date(instant);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
}

export function splitCountdownParts(ms: number): CountdownParts {
  const total = Math.floor(ms / SECOND);
  return { days: Math.floor(total / 86400), hours: Math.floor(total / 3600) % 24, minutes: Math.floor(total / 60) % 60, seconds: total % 60 };
}

export function nextCountdownOccurrence(countdown: Countdown, now: number): CountdownState {
  const list = countdownOccurrences(countdown, now);
  const previous = list.filter((t) => t <= now).at(-1);
  const next = list.find((t) => t > now);
  if (previous !== undefined && now < nextMidnight(previous)) return { kind: 'party', target: previous };
  if (next === undefined) return { kind: 'done' };
  const left = next - now;
  let progress: number | null = null;
  if (countdown.progress) {
    let start: number | null = previous ?? null;
    if (countdown.repeat === 'once') {
      const since = parseDate(countdown.since);
      start = since ? new Date(since.y, since.m - 1, since.d).getTime() : null;
    }
    if (start !== null && start < next) progress = Math.min(1, Math.max(0, (now - start) / (next - start)));
  }
  return { kind: 'count', target: next, left, parts: splitCountdownParts(left), progress };
}

const PERIOD_DAYS: Record<CountdownRepeat, number> = { weekly: 7, monthly: 28, yearly: 365, once: Infinity };
const DAY_MILESTONES: readonly [CountdownMilestone, number][] = [['d1', 1], ['d3', 3], ['d7', 7], ['d30', 30], ['d100', 100]];

export function countdownMilestone(left: number, repeat: CountdownRepeat): CountdownMilestone | null {
  if (left <= 0) return null;
  if (left <= 10 * SECOND) return 's10';
  if (left <= HOUR) return 'h1';
  for (const [name, days] of DAY_MILESTONES) {
    if (days >= PERIOD_DAYS[repeat]) break;
    if (left <= days * DAY) return name;
  }
  return null;
}

function durationPhrase(left: number, locale: Locale): string {
  const en = locale === 'en';
  let count: number;
  let unit: [string, string];
  if (left >= DAY) [count, unit] = [Math.round(left / DAY), ['gün', 'day']];
  else if (left >= HOUR) [count, unit] = [Math.round(left / HOUR), ['saat', 'hour']];
  else if (left >= 60 * SECOND) [count, unit] = [Math.round(left / (60 * SECOND)), ['dakika', 'minute']];
  else [count, unit] = [Math.max(1, Math.ceil(left / SECOND)), ['saniye', 'second']];
  if (!en) return `${count} ${unit[0]}`;
  return `${count} ${unit[1]}${count === 1 ? '' : 's'}`;
}

export function countdownReminderText(countdown: Countdown, left: number, milestone: CountdownMilestone, locale: Locale): string {
  const tr = locale === 'tr';
  const custom = countdown.preset === 'custom';
  const preset = COUNTDOWN_PRESETS[countdown.preset];
  if (milestone === 's10') {
    const prefix = custom ? `${countdown.title ?? ''}: ` : '';
    return prefix + (tr ? 'Son 10 saniye! ⏰' : 'Final 10 seconds! ⏰');
  }
  const phrase = durationPhrase(left, locale);
  if (custom) return `${countdown.title ?? ''}: ${phrase}${tr ? ' kaldı! ' : ' to go! '}${preset.emoji}`;
  if (tr) return `${preset.to[0]} ${phrase} kaldı! ${preset.emoji}`;
  const line = `${phrase} to ${preset.to[1]}! ${preset.emoji}`;
  return line.charAt(0).toUpperCase() + line.slice(1);
}

export function countdownBadgeText(parts: CountdownParts, locale: Locale): string {
  const tr = locale === 'tr';
  if (parts.days >= 1) return tr ? `${parts.days} gün` : `${parts.days} day${parts.days === 1 ? '' : 's'}`;
  if (parts.hours >= 1) return tr ? `${parts.hours} sa ${parts.minutes} dk` : `${parts.hours}h ${parts.minutes}m`;
  if (parts.minutes >= 1) return tr ? `${parts.minutes} dk` : `${parts.minutes}m`;
  return tr ? `${parts.seconds} sn` : `${parts.seconds}s`;
}

export function countdownLabel(countdown: Countdown, locale: Locale): string {
  return countdown.preset === 'custom' ? (countdown.title ?? '') : COUNTDOWN_PRESETS[countdown.preset].label[locale === 'tr' ? 0 : 1];
}

export function countdownPartyLine(countdown: Countdown, locale: Locale): string {
  const tr = locale === 'tr';
  if (countdown.preset === 'custom') return `🎉 ${countdown.title ?? ''}${tr ? ': zamanı geldi!' : ": it's time!"}`;
  return COUNTDOWN_PRESETS[countdown.preset].party[tr ? 0 : 1];
}

export interface CountdownEvent {
  kind: 'party' | 'remind';
  text: string;
  key: string;
}

/** The event a state gives, before it is compared with the fired key. */
export function countdownEventOf(countdown: Countdown, state: CountdownState, locale: Locale): CountdownEvent | null {
  if (state.kind === 'party') return { kind: 'party', text: countdownPartyLine(countdown, locale), key: `${state.target}|party` };
  if (state.kind !== 'count' || !countdown.remind) return null;
  const milestone = countdownMilestone(state.left, countdown.repeat);
  if (!milestone) return null;
  return { kind: 'remind', text: countdownReminderText(countdown, state.left, milestone, locale), key: `${state.target}|${milestone}` };
}

const BOUNDARIES = [10 * SECOND, HOUR, DAY, 3 * DAY, 7 * DAY, 30 * DAY, 100 * DAY];

/** When a board next needs an update, or null when it never does. */
export function countdownNextDue(countdown: Countdown, state: CountdownState, now: number, events: boolean): number | null {
  const cap = now + 60 * SECOND;
  if (state.kind === 'done') return null;
  if (state.kind === 'party') return cap;
  const left = state.left;
  if (countdown.display === 'board' || left < 61 * SECOND) return Math.min(cap, Math.floor(now / SECOND) * SECOND + SECOND + 5);
  if (countdown.display === 'badge') return Math.min(cap, now + (left % 60_000 || 60_000) + 5);
  if (!events) return null;
  const boundary = BOUNDARIES.filter((b) => b < left).at(-1) ?? 0;
  return Math.min(cap, now + (left - boundary) + 5);
}

export const COUNTDOWN_PRESET_IDS: readonly CountdownPreset[] = ['newyear', 'payday', 'exam', 'holiday', 'birthday', 'weekend', 'custom'];
export const COUNTDOWN_REPEATS: readonly CountdownRepeat[] = ['once', 'weekly', 'monthly', 'yearly'];
export const COUNTDOWN_DISPLAYS: readonly Countdown['display'][] = ['board', 'badge', 'hidden'];
export const COUNTDOWN_TITLE_MAX = 24;

// Control characters, zero-width characters and the marks that reorder text.
const INVISIBLE = /[\u0000-\u001f\u007f-\u009f\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff\u061c]/g;

/** A custom title as it may be shown: visible characters only, one space between words, at most
 *  24 characters; empty when nothing is left. */
export function cleanCountdownTitle(value: unknown): string {
  if (typeof value !== 'string') return '';
  const collapsed = value.replace(INVISIBLE, '').replace(/\s+/g, ' ').trim();
  return Array.from(collapsed).slice(0, COUNTDOWN_TITLE_MAX).join('').trim();
}

/** The countdown as it may be stored, or null when it is not a countdown. */
export function normalizeCountdown(value: unknown): Countdown | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const preset = v['preset'] as CountdownPreset;
  const repeat = v['repeat'] as CountdownRepeat;
  const display = v['display'] as Countdown['display'];
  if (!COUNTDOWN_PRESET_IDS.includes(preset) || !COUNTDOWN_REPEATS.includes(repeat) || !COUNTDOWN_DISPLAYS.includes(display)) return null;
  const date = typeof v['date'] === 'string' ? v['date'] : '';
  const time = typeof v['time'] === 'string' ? v['time'] : '';
  if (!parseDate(date) || !parseTime(time)) return null;
  let title: string | null = null;
  if (preset === 'custom') {
    title = cleanCountdownTitle(v['title']);
    if (!title) return null;
  }
  const since = typeof v['since'] === 'string' && parseDate(v['since']) ? v['since'] : null;
  return { preset, title, date, time, repeat, display, progress: v['progress'] === true, remind: v['remind'] !== false, since };
}

function dayText(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The countdown a preset starts from on a given day; the birthday preset uses the user's
 *  birthday (month and day) when there is a valid one. */
export function countdownDefaults(preset: CountdownPreset, today: Date, birthday?: { month?: unknown; day?: unknown } | null): Countdown {
  const y = today.getFullYear();
  const m = today.getMonth();
  const d = today.getDate();
  const plus = (days: number) => new Date(y, m, d + days);
  const base: Countdown = { preset, title: null, date: '', time: '00:00', repeat: 'once', display: 'board', progress: false, remind: true, since: dayText(today) };
  switch (preset) {
    case 'newyear':
      return { ...base, date: dayText(new Date(y + 1, 0, 1)), repeat: 'yearly' };
    case 'payday':
      return { ...base, date: dayText(d < 15 ? new Date(y, m, 15) : new Date(y, m + 1, 15)), repeat: 'monthly', progress: true };
    case 'exam':
      return { ...base, date: dayText(plus(14)), time: '09:00' };
    case 'holiday':
      return { ...base, date: dayText(plus(30)), progress: true };
    case 'birthday': {
      const month = birthday?.month;
      const day = birthday?.day;
      const valid = Number.isInteger(month) && Number.isInteger(day) && (month as number) >= 1 && (month as number) <= 12 && (day as number) >= 1 && (day as number) <= 31;
      const date = valid ? new Date(y, (month as number) - 1, Math.min(day as number, daysIn(y, (month as number) - 1))) : plus(30);
      return { ...base, date: dayText(date), repeat: 'yearly' };
    }
    case 'weekend':
      return { ...base, date: dayText(plus((5 - today.getDay() + 7) % 7)), time: '18:00', repeat: 'weekly', display: 'badge' };
    case 'custom':
      return { ...base, date: dayText(plus(7)) };
  }
}

export type DayCountdown = { today: true; parts: CountdownParts } | { today: false; parts: CountdownParts };

/** Time left until the next local midnight of a month and day ("MM-DD"), or today's flag on
 *  that day; null for a malformed text or a day the year does not have. */
export function dayCountdown(monthDay: string, now: number): DayCountdown | null {
  const match = /^(\d{2})-(\d{2})$/.exec(monthDay);
  if (!match) return null;
  const month = Number(match[1]);
  const day = Number(match[2]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const current = new Date(now);
  if (current.getMonth() + 1 === month && current.getDate() === day) return { today: true, parts: splitCountdownParts(0) };
  let year = current.getFullYear();
  if (new Date(year, month - 1, day).getTime() <= now) year += 1;
  if (day > daysIn(year, month - 1)) return null;
  return { today: false, parts: splitCountdownParts(new Date(year, month - 1, day).getTime() - now) };
}
