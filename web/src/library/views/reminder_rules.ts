// The pure rules of the reminders view: a new reminder's defaults, the editor's number rules,
// the order of the lists and the texts of times, days and schedules.
import type { Params } from '../i18n';

type T = (key: string, params?: Params) => string;

export type ScheduleKind = 'interval' | 'daily' | 'once';

export interface Schedule {
  kind: ScheduleKind;
  everyMin: number;
  time: string;
  days: number[];
  at: string;
}

export interface Reminder {
  id?: string;
  title: string;
  message: string;
  emoji: string;
  enabled: boolean;
  schedule: Schedule;
  activeHoursOnly: boolean;
  leadMin: number;
  important: boolean;
  skipNext?: boolean;
  lastFiredAt?: number | string | null;
  snoozeUntil?: number | string | null;
  nextAt?: number | string | null;
}

/** Monday first, as the days are shown. */
export const WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0] as const;
export const WEEKDAYS = [1, 2, 3, 4, 5];
export const WEEKEND = [0, 6];
export const EVERY_DAY = [0, 1, 2, 3, 4, 5, 6];

const pad = (value: number) => String(value).padStart(2, '0');

/** A local date and time as the date-time field writes it. */
export function localDateTime(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** A local date-time text read back; null when it cannot be read. */
export function parseLocalDateTime(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim());
  if (!match) return null;
  const [y, mo, d, h, mi, s] = match.slice(1).map((part) => Number(part ?? 0)) as [number, number, number, number, number, number];
  if (h > 23 || mi > 59 || s > 59) return null;
  const date = new Date(y, mo - 1, d, h, mi, s);
  return date.getMonth() !== mo - 1 || date.getDate() !== d ? null : date;
}

/** An hour from now, the minutes taken up to a multiple of five, seconds dropped. */
export function defaultOnceAt(now: Date): string {
  const date = new Date(now.getTime() + 60 * 60 * 1000);
  date.setSeconds(0, 0);
  const minutes = date.getMinutes();
  if (minutes % 5 !== 0) date.setMinutes(minutes + (5 - (minutes % 5)));
  return localDateTime(date);
}

export function newReminder(now: Date): Reminder {
  return {
    title: '',
    message: '',
    emoji: '⏰',
    enabled: true,
    schedule: { kind: 'interval', everyMin: 60, time: '09:00', days: [...WEEKDAYS], at: defaultOnceAt(now) },
    activeHoursOnly: false,
    leadMin: 0,
    important: false,
  };
}

export const TEMPLATES: readonly { key: string; emoji: string; schedule: Partial<Schedule> }[] = [
  { key: 'meds', emoji: '💊', schedule: { kind: 'daily', time: '09:00', days: [...EVERY_DAY] } },
  { key: 'water', emoji: '💧', schedule: { kind: 'interval', everyMin: 60 } },
  { key: 'stand', emoji: '🧍', schedule: { kind: 'interval', everyMin: 45 } },
  { key: 'posture', emoji: '🧘', schedule: { kind: 'interval', everyMin: 30 } },
  { key: 'lunch', emoji: '🍽️', schedule: { kind: 'daily', time: '12:30', days: [...WEEKDAYS] } },
  { key: 'meeting', emoji: '📅', schedule: { kind: 'once' } },
  { key: 'endOfDay', emoji: '🌙', schedule: { kind: 'daily', time: '18:00', days: [...WEEKDAYS] } },
];

/** The interval in minutes for a typed value: at least 1 of the unit, then 5 to 1,440 minutes. */
export function intervalMinutes(value: number, unit: 'min' | 'hour'): number {
  const typed = Math.max(1, Number.isFinite(value) ? Math.round(value) : 1);
  return Math.min(1_440, Math.max(5, unit === 'hour' ? typed * 60 : typed));
}

/** The minutes after switching the unit to hours: the nearest whole hour, at least one. */
export function toWholeHours(minutes: number): number {
  return Math.max(60, Math.round(minutes / 60) * 60);
}

export function opensInHours(minutes: number): boolean {
  return minutes >= 60 && minutes % 60 === 0;
}

/** The days after tapping one: added, or removed unless it is the last; kept sorted. */
export function toggleDay(days: readonly number[], day: number): number[] {
  if (days.includes(day)) return days.length === 1 ? [...days] : days.filter((d) => d !== day);
  return [...days, day].sort((a, b) => a - b);
}

const instant = (value: number | string | null | undefined): number | null => {
  if (value === null || value === undefined || value === '') return null;
  const time = typeof value === 'number' ? value : Date.parse(value);
  return Number.isFinite(time) ? time : null;
};
export const nextTime = (reminder: Pick<Reminder, 'nextAt'>) => instant(reminder.nextAt);

/** Enabled reminders first, then by next time, those without one last. */
export function sortReminders<R extends Reminder>(list: readonly R[]): R[] {
  return [...list].sort((a, b) => {
    if (a.enabled !== b.enabled) return a.enabled ? -1 : 1;
    const x = nextTime(a);
    const y = nextTime(b);
    if (x === null || y === null) return x === null ? (y === null ? 0 : 1) : -1;
    return x - y;
  });
}

/** Today's schedule: enabled, not skipped, due from a minute ago to the end of the local day. */
export function todaysReminders<R extends Reminder>(list: readonly R[], now: Date): R[] {
  const end = new Date(now);
  end.setHours(23, 59, 59, 999);
  return sortReminders(list)
    .filter((reminder) => {
      const at = nextTime(reminder);
      return reminder.enabled && !reminder.skipNext && at !== null && at >= now.getTime() - 60_000 && at <= end.getTime();
    })
    .slice(0, 8);
}

export type SaveCheck = { ok: true } | { ok: false; errorKey: 'reminders.errTitle' | 'reminders.errPast' };

export function checkReminder(reminder: Reminder, now: Date): SaveCheck {
  if (!reminder.title.trim()) return { ok: false, errorKey: 'reminders.errTitle' };
  if (reminder.schedule.kind === 'once') {
    const at = parseLocalDateTime(reminder.schedule.at);
    if (at && at.getTime() < now.getTime() - 60_000) return { ok: false, errorKey: 'reminders.errPast' };
  }
  return { ok: true };
}

/** What `save_reminder` receives: the editor's fields, texts trimmed, the id only when editing. */
export function reminderInput(reminder: Reminder): Record<string, unknown> {
  const input: Record<string, unknown> = {
    title: reminder.title.trim(),
    message: reminder.message.trim(),
    emoji: reminder.emoji,
    enabled: reminder.enabled,
    schedule: { ...reminder.schedule, days: [...reminder.schedule.days] },
    activeHoursOnly: reminder.activeHoursOnly,
    leadMin: reminder.leadMin,
    important: reminder.important,
  };
  if (reminder.id) input['id'] = reminder.id;
  return input;
}

/** A once reminder that fired and was switched off. */
export function isFinished(reminder: Reminder): boolean {
  return reminder.schedule.kind === 'once' && !reminder.enabled && Boolean(reminder.lastFiredAt);
}

export function onceInPast(reminder: Reminder, now: Date): boolean {
  if (reminder.schedule.kind !== 'once') return false;
  const at = parseLocalDateTime(reminder.schedule.at);
  return !at || at.getTime() < now.getTime();
}

export const localeTag = (language: string) => (language === 'en' ? 'en-US' : 'tr-TR');

export function durationText(minutes: number, t: T): string {
  if (minutes % 60 === 0) return t('reminders.hours', { n: minutes / 60 });
  if (minutes > 60) return t('reminders.hoursMinutes', { h: Math.floor(minutes / 60), m: minutes % 60 });
  return t('reminders.minutes', { n: minutes });
}

const sameDays = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((d) => b.includes(d));

export function weekdayName(day: number, language: string, style: 'short' | 'long'): string {
  // 2023-01-01 was a Sunday.
  return new Date(2023, 0, 1 + day).toLocaleDateString(localeTag(language), { weekday: style });
}

export function daysText(days: readonly number[], t: T, language: string): string {
  const unique = [...new Set(days)];
  if (sameDays(unique, EVERY_DAY)) return t('reminders.everyDay');
  if (sameDays(unique, WEEKDAYS)) return t('reminders.weekdays');
  if (sameDays(unique, WEEKEND)) return t('reminders.weekend');
  return WEEK_ORDER.filter((day) => unique.includes(day)).map((day) => weekdayName(day, language, 'short')).join(', ');
}

const timeText = (date: Date, language: string) =>
  date.toLocaleTimeString(localeTag(language), { hour: '2-digit', minute: '2-digit' });

export function scheduleSummary(schedule: Schedule, t: T, language: string): string {
  if (schedule.kind === 'interval') return t('reminders.everyN', { duration: durationText(schedule.everyMin, t) });
  if (schedule.kind === 'daily') return `${daysText(schedule.days, t, language)} · ${schedule.time}`;
  const at = parseLocalDateTime(schedule.at);
  const when = at
    ? `${at.toLocaleDateString(localeTag(language), { day: 'numeric', month: 'short' })} ${timeText(at, language)}`
    : schedule.at;
  return `${when} · ${t('reminders.once')}`;
}

const dayStart = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

export function relativeTime(at: number, now: Date, t: T, language: string): string {
  const ahead = at - now.getTime();
  if (ahead <= 30_000) return t('reminders.now');
  if (ahead < 60 * 60_000) return t('reminders.inMin', { n: Math.max(1, Math.round(ahead / 60_000)) });
  const date = new Date(at);
  const time = timeText(date, language);
  const days = Math.round((dayStart(date) - dayStart(now)) / 86_400_000);
  if (days === 0) return t('reminders.todayAt', { time });
  if (days === 1) return t('reminders.tomorrowAt', { time });
  if (days < 7) return `${date.toLocaleDateString(localeTag(language), { weekday: 'long' })} ${time}`;
  return `${date.toLocaleDateString(localeTag(language), { day: 'numeric', month: 'short' })} ${time}`;
}
