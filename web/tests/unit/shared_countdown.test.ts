import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  countdownDefaults,
  dayCountdown,
  normalizeCountdown,
  countdownBadgeText,
  nextCountdownOccurrence,
  countdownEventOf,
  countdownMilestone,
  countdownNextDue,
  countdownReminderText,
  type Countdown,
} from '../../src/shared/countdown';

const BASE: Countdown = {
  preset: 'newyear',
  title: null,
  date: '2026-01-01',
  time: '00:00',
  repeat: 'yearly',
  display: 'board',
  progress: false,
  remind: true,
  since: null,
};
const cd = (over: Partial<Countdown>): Countdown => ({ ...BASE, ...over });
const local = (y: number, m: number, d: number, h = 0, min = 0, s = 0) => new Date(y, m - 1, d, h, min, s).getTime();
const HOUR = 3_600_000;
const DAY = 24 * HOUR;

describe('countdown state', () => {
  it('a yearly countdown to 31 December 23:00 parties until midnight, then counts to next year', () => {
    const c = cd({ date: '2026-12-31', time: '23:00' });
    expect(nextCountdownOccurrence(c, local(2026, 12, 31, 22, 59, 59))).toMatchObject({ kind: 'count', left: 1000 });
    expect(nextCountdownOccurrence(c, local(2026, 12, 31, 23, 30))).toEqual({ kind: 'party', target: local(2026, 12, 31, 23) });
    const after = nextCountdownOccurrence(c, local(2027, 1, 1, 0, 0, 0));
    expect(after).toMatchObject({ kind: 'count', target: local(2027, 12, 31, 23) });
  });

  it('a monthly countdown on the 31st falls on the last day of shorter months', () => {
    const c = cd({ date: '2026-01-31', repeat: 'monthly', time: '09:00' });
    expect(nextCountdownOccurrence(c, local(2026, 2, 10))).toMatchObject({ kind: 'count', target: local(2026, 2, 28, 9) });
    expect(nextCountdownOccurrence(c, local(2028, 2, 29, 10))).toMatchObject({ kind: 'party', target: local(2028, 2, 29, 9) });
    expect(nextCountdownOccurrence(c, local(2026, 4, 30, 8))).toMatchObject({ kind: 'count', target: local(2026, 4, 30, 9) });
  });

  it('a weekly countdown takes the weekday of its date; a past one-off countdown is done', () => {
    // 2026-12-18 is a Friday.
    const weekly = cd({ date: '2026-01-02', repeat: 'weekly', time: '18:00', preset: 'weekend' });
    expect(nextCountdownOccurrence(weekly, local(2026, 12, 16, 18))).toMatchObject({ kind: 'count', target: local(2026, 12, 18, 18), left: 2 * DAY });
    const once = cd({ date: '2026-03-01', repeat: 'once' });
    expect(nextCountdownOccurrence(once, local(2026, 3, 2, 0, 0, 1))).toEqual({ kind: 'done' });
  });

  it('splits what is left and measures progress from since for one-off countdowns', () => {
    const c = cd({ repeat: 'once', date: '2026-01-11', since: '2026-01-01', progress: true, preset: 'holiday' });
    const state = nextCountdownOccurrence(c, local(2026, 1, 6, 0));
    expect(state).toMatchObject({ kind: 'count', parts: { days: 5, hours: 0, minutes: 0, seconds: 0 }, progress: 0.5 });
    const noSince = nextCountdownOccurrence({ ...c, since: null }, local(2026, 1, 6));
    expect(noSince).toMatchObject({ progress: null });
    const parts = nextCountdownOccurrence(c, local(2026, 1, 9, 21, 58, 30));
    expect(parts).toMatchObject({ parts: { days: 1, hours: 2, minutes: 1, seconds: 30 } });
  });
});

describe('what a countdown may hold', () => {
  it.each([
    ['not an object', 'newyear', null],
    ['an array', [], null],
    ['an unknown preset', { ...BASE, preset: 'party' }, null],
    ['an unknown repeat', { ...BASE, repeat: 'daily' }, null],
    ['an unknown display', { ...BASE, display: 'banner' }, null],
    ['a day the month lacks', { ...BASE, date: '2026-02-29' }, null],
    ['a year out of range', { ...BASE, date: '2101-01-01' }, null],
    ['a short date', { ...BASE, date: '2026-1-01' }, null],
    ['an hour out of range', { ...BASE, time: '24:00' }, null],
    ['seconds in the time', { ...BASE, time: '10:00:00' }, null],
    ['a custom one without title', { ...BASE, preset: 'custom', title: ' \u200b\u0007 ' }, null],
  ] as const)('%s is no countdown', (_name, value, expected) => {
    expect(normalizeCountdown(value)).toBe(expected);
  });

  it('cleans a custom title and cuts it to 24 characters; other presets carry none', () => {
    const thirty = 'A'.repeat(30);
    expect(normalizeCountdown({ ...BASE, preset: 'custom', title: thirty })?.title).toBe('A'.repeat(24));
    const messy = '  Launch\u202e\u0000   day\u200b \u00a0 party\u0007  ';
    expect(normalizeCountdown({ ...BASE, preset: 'custom', title: messy })?.title).toBe('Launch day party');
    // Cutting never leaves a space at the end or half an emoji.
    expect(normalizeCountdown({ ...BASE, preset: 'custom', title: `${'x'.repeat(23)} tail` })?.title).toBe('x'.repeat(23));
    expect(normalizeCountdown({ ...BASE, preset: 'custom', title: `${'x'.repeat(23)}🎉🎉` })?.title).toBe(`${'x'.repeat(23)}🎉`);
    expect(normalizeCountdown({ ...BASE, title: 'ignored' })?.title).toBeNull();
  });

  it('keeps the flags only as the page means them and since only as a date', () => {
    const loose = { preset: 'exam', date: '2026-05-04', time: '09:00', repeat: 'once', display: 'badge', progress: 'yes', remind: 0, since: 'yesterday', extra: 1 };
    expect(normalizeCountdown(loose)).toEqual({
      preset: 'exam',
      title: null,
      date: '2026-05-04',
      time: '09:00',
      repeat: 'once',
      display: 'badge',
      progress: false,
      remind: true,
      since: null,
    });
    expect(normalizeCountdown({ ...loose, progress: true, remind: false, since: '2026-05-01' })).toMatchObject({ progress: true, remind: false, since: '2026-05-01' });
  });
});

describe('preset defaults', () => {
  // Wednesday 16 December 2026.
  const today = new Date(2026, 11, 16, 15, 30);
  it.each([
    ['newyear', { date: '2027-01-01', time: '00:00', repeat: 'yearly', display: 'board', progress: false }],
    ['payday', { date: '2027-01-15', time: '00:00', repeat: 'monthly', progress: true }],
    ['exam', { date: '2026-12-30', time: '09:00', repeat: 'once' }],
    ['holiday', { date: '2027-01-15', repeat: 'once', progress: true }],
    ['birthday', { date: '2027-01-15', repeat: 'yearly' }],
    ['weekend', { date: '2026-12-18', time: '18:00', repeat: 'weekly', display: 'badge' }],
    ['custom', { date: '2026-12-23', repeat: 'once', title: null }],
  ] as const)('%s', (preset, expected) => {
    const made = countdownDefaults(preset, today);
    expect(made).toMatchObject({ preset, remind: true, since: '2026-12-16', ...expected });
    expect(normalizeCountdown(made === null || preset === 'custom' ? { ...made, title: 'x' } : made)).not.toBeNull();
  });

  it('payday before the 15th is this month; weekend on a Friday is today; a birthday is clamped to its month', () => {
    expect(countdownDefaults('payday', new Date(2026, 0, 14)).date).toBe('2026-01-15');
    expect(countdownDefaults('weekend', new Date(2026, 11, 18, 20)).date).toBe('2026-12-18');
    expect(countdownDefaults('birthday', today, { month: 2, day: 30 }).date).toBe('2026-02-28');
    expect(countdownDefaults('birthday', today, { month: 13, day: 1 }).date).toBe('2027-01-15');
  });
});

describe('day countdown', () => {
  it.each([
    ['the day itself', '12-18', local(2026, 12, 18, 15), { today: true, parts: { days: 0, hours: 0, minutes: 0, seconds: 0 } }],
    ['later this year', '12-25', local(2026, 12, 18, 12), { today: false, parts: { days: 6, hours: 12, minutes: 0, seconds: 0 } }],
    ['passed: next year', '01-01', local(2026, 12, 31, 23, 59, 30), { today: false, parts: { days: 0, hours: 0, minutes: 0, seconds: 30 } }],
    ['a day no year has', '02-30', local(2026, 1, 10), null],
    ['29 February in a common year', '02-29', local(2026, 1, 10), null],
    ['29 February before a leap day', '02-29', local(2028, 1, 10), { today: false, parts: { days: 50, hours: 0, minutes: 0, seconds: 0 } }],
    ['malformed', '2-5', local(2026, 1, 10), null],
    ['month out of range', '13-01', local(2026, 1, 10), null],
  ] as const)('%s', (_name, text, now, expected) => {
    expect(dayCountdown(text, now)).toEqual(expected);
  });
});

describe('reminders', () => {
  it.each([
    [0, 'weekly', null],
    [10_000, 'weekly', 's10'],
    [10_001, 'weekly', 'h1'],
    [HOUR, 'once', 'h1'],
    [HOUR + 1, 'weekly', 'd1'],
    [2 * DAY, 'weekly', 'd3'],
    [5 * DAY, 'weekly', null],
    [5 * DAY, 'monthly', 'd7'],
    [20 * DAY, 'monthly', null],
    [20 * DAY, 'yearly', 'd30'],
    [99 * DAY, 'once', 'd100'],
    [101 * DAY, 'once', null],
  ] as const)('%d ms left on a %s countdown is milestone %s', (left, repeat, expected) => {
    expect(countdownMilestone(left, repeat)).toBe(expected);
  });

  it.each([
    [cd({ preset: 'weekend' }), 5 * DAY, 'd7', 'en', '5 days to the weekend! 🎉'],
    [cd({ preset: 'weekend' }), 5 * DAY, 'd7', 'tr', 'Hafta sonuna 5 gün kaldı! 🎉'],
    [cd({ preset: 'newyear' }), HOUR, 'h1', 'en', '1 hour to New Year! 🎆'],
    [cd({ preset: 'exam' }), 90_000, 'h1', 'en', '2 minutes to the exam! 📚'],
    [cd({ preset: 'exam' }), 1_200, 'h1', 'en', '2 seconds to the exam! 📚'],
    [cd({ preset: 'custom', title: 'Launch' }), 3 * DAY, 'd3', 'en', 'Launch: 3 days to go! ⏳'],
    [cd({ preset: 'custom', title: 'Launch' }), 8_000, 's10', 'tr', 'Launch: Son 10 saniye! ⏰'],
    [cd({ preset: 'payday' }), 8_000, 's10', 'en', 'Final 10 seconds! ⏰'],
  ] as const)('reads its line (%#)', (c, left, milestone, locale, line) => {
    expect(countdownReminderText(c, left, milestone, locale)).toBe(line);
  });

  it('a weekly countdown two days away reminds at d3, d1, h1 and s10, each keyed by target and milestone', () => {
    const c = cd({ date: '2026-01-02', repeat: 'weekly', time: '18:00', preset: 'weekend' });
    const target = local(2026, 12, 18, 18);
    const keys = [target - 2 * DAY, target - 20 * HOUR, target - 30 * 60_000, target - 5000, target - 6 * DAY].map(
      (now) => countdownEventOf(c, nextCountdownOccurrence(c, now), 'en')?.key ?? null,
    );
    expect(keys).toEqual([`${target}|d3`, `${target}|d1`, `${target}|h1`, `${target}|s10`, null]);
    expect(countdownEventOf({ ...c, remind: false }, nextCountdownOccurrence(c, target - 5000), 'en')).toBeNull();
    expect(countdownEventOf(c, nextCountdownOccurrence(c, target + 1000), 'en')).toEqual({ kind: 'party', text: '🎉 The weekend is here!', key: `${target}|party` });
  });

  it.each([
    [{ days: 1, hours: 3, minutes: 0, seconds: 0 }, 'en', '1 day'],
    [{ days: 4, hours: 3, minutes: 0, seconds: 0 }, 'tr', '4 gün'],
    [{ days: 0, hours: 3, minutes: 7, seconds: 0 }, 'en', '3h 7m'],
    [{ days: 0, hours: 0, minutes: 7, seconds: 9 }, 'tr', '7 dk'],
    [{ days: 0, hours: 0, minutes: 0, seconds: 9 }, 'en', '9s'],
  ] as const)('badge text %#', (parts, locale, text) => {
    expect(countdownBadgeText(parts, locale)).toBe(text);
  });
});

describe('when a board wakes', () => {
  const now = local(2026, 6, 1, 12, 0, 0) + 300;
  it.each([
    ['board counting', cd({ date: '2026-06-10', repeat: 'once' }), true, now - 300 + 1005],
    ['badge counting', cd({ date: '2026-06-10', repeat: 'once', display: 'badge' }), true, now - 300 + 60_005],
    ['hidden board with events: the next milestone boundary', cd({ date: '2026-06-02', repeat: 'once', display: 'hidden' }), true, now + 60_000],
    ['hidden board without events', cd({ date: '2026-06-10', repeat: 'once', display: 'hidden' }), false, null],
    ['done', cd({ date: '2026-05-01', repeat: 'once' }), true, null],
  ] as const)('%s', (_name, c, events, expected) => {
    expect(countdownNextDue(c, nextCountdownOccurrence(c, now), now, events)).toBe(expected);
  });

  it('a hidden board with events sleeps until the day boundary is crossed', () => {
    const c = cd({ date: '2026-06-05', repeat: 'once', display: 'hidden' });
    const at = local(2026, 6, 5) - 3 * DAY - 30_000;
    expect(countdownNextDue(c, nextCountdownOccurrence(c, at), at, true)).toBe(at + 30_005);
  });
});

// The suite's two zones keep no daylight saving; these cases switch to zones that do.
describe.each(['Europe/Berlin', 'America/New_York'])('across a daylight-saving change in %s', (zone) => {
  let saved: string | undefined;
  beforeAll(() => {
    saved = process.env['TZ'];
    process.env['TZ'] = zone;
  });
  afterAll(() => {
    process.env['TZ'] = saved;
  });

  // Summer time ends in the night before 25 October 2026 (Berlin) or 1 November 2026 (New York)
  // and begins in the night before 28 March 2027 (Berlin) or 14 March 2027 (New York).
  const autumn = zone === 'Europe/Berlin' ? { day: [2026, 10, 24], next: '2026-10-25' } : { day: [2026, 10, 31], next: '2026-11-01' };
  const spring = zone === 'Europe/Berlin' ? [2027, 3, 27] : [2027, 3, 13];

  it('counts real time left but keeps the local hour of the target', () => {
    const [y, m, d] = autumn.day as [number, number, number];
    const c = cd({ date: autumn.next, time: '09:00', repeat: 'once' });
    const state = nextCountdownOccurrence(c, local(y, m, d, 9));
    expect(state).toMatchObject({ kind: 'count', left: 25 * HOUR, parts: { days: 1, hours: 1 } });
    expect(new Date((state as { target: number }).target).getHours()).toBe(9);
    // The party lasts until the local midnight after the target.
    expect(nextCountdownOccurrence(c, local(y, m, d + 1, 23, 59)).kind).toBe('party');
    expect(nextCountdownOccurrence(c, local(y, m, d + 2, 0, 0)).kind).toBe('done');
  });

  it('a weekly countdown keeps its weekday and time when the clocks go forward', () => {
    const [y, m, d] = spring as [number, number, number];
    const saturdayNoon = local(y, m, d, 12);
    const c = cd({ date: '2027-01-04', repeat: 'weekly', time: '08:00' }); // a Monday
    const state = nextCountdownOccurrence(c, saturdayNoon);
    expect(state.kind).toBe('count');
    const target = new Date((state as { target: number }).target);
    expect([target.getDay(), target.getHours(), target.getMinutes()]).toEqual([1, 8, 0]);
    expect((state as { left: number }).left).toBe(44 * HOUR - HOUR);
  });
});
