import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  badgeText,
  countdownState,
  eventOf,
  milestoneOf,
  nextDue,
  reminderLine,
  type Countdown,
} from '../../src/stage/scenes/countdown';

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
    expect(countdownState(c, local(2026, 12, 31, 22, 59, 59))).toMatchObject({ kind: 'count', left: 1000 });
    expect(countdownState(c, local(2026, 12, 31, 23, 30))).toEqual({ kind: 'party', target: local(2026, 12, 31, 23) });
    const after = countdownState(c, local(2027, 1, 1, 0, 0, 0));
    expect(after).toMatchObject({ kind: 'count', target: local(2027, 12, 31, 23) });
  });

  it('a monthly countdown on the 31st falls on the last day of shorter months', () => {
    const c = cd({ date: '2026-01-31', repeat: 'monthly', time: '09:00' });
    expect(countdownState(c, local(2026, 2, 10))).toMatchObject({ kind: 'count', target: local(2026, 2, 28, 9) });
    expect(countdownState(c, local(2028, 2, 29, 10))).toMatchObject({ kind: 'party', target: local(2028, 2, 29, 9) });
    expect(countdownState(c, local(2026, 4, 30, 8))).toMatchObject({ kind: 'count', target: local(2026, 4, 30, 9) });
  });

  it('a weekly countdown takes the weekday of its date; a past one-off countdown is done', () => {
    // 2026-12-18 is a Friday.
    const weekly = cd({ date: '2026-01-02', repeat: 'weekly', time: '18:00', preset: 'weekend' });
    expect(countdownState(weekly, local(2026, 12, 16, 18))).toMatchObject({ kind: 'count', target: local(2026, 12, 18, 18), left: 2 * DAY });
    const once = cd({ date: '2026-03-01', repeat: 'once' });
    expect(countdownState(once, local(2026, 3, 2, 0, 0, 1))).toEqual({ kind: 'done' });
  });

  it('splits what is left and measures progress from since for one-off countdowns', () => {
    const c = cd({ repeat: 'once', date: '2026-01-11', since: '2026-01-01', progress: true, preset: 'holiday' });
    const state = countdownState(c, local(2026, 1, 6, 0));
    expect(state).toMatchObject({ kind: 'count', parts: { days: 5, hours: 0, minutes: 0, seconds: 0 }, progress: 0.5 });
    const noSince = countdownState({ ...c, since: null }, local(2026, 1, 6));
    expect(noSince).toMatchObject({ progress: null });
    const parts = countdownState(c, local(2026, 1, 9, 21, 58, 30));
    expect(parts).toMatchObject({ parts: { days: 1, hours: 2, minutes: 1, seconds: 30 } });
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
    expect(milestoneOf(left, repeat)).toBe(expected);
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
    expect(reminderLine(c, left, milestone, locale)).toBe(line);
  });

  it('a weekly countdown two days away reminds at d3, d1, h1 and s10, each keyed by target and milestone', () => {
    const c = cd({ date: '2026-01-02', repeat: 'weekly', time: '18:00', preset: 'weekend' });
    const target = local(2026, 12, 18, 18);
    const keys = [target - 2 * DAY, target - 20 * HOUR, target - 30 * 60_000, target - 5000, target - 6 * DAY].map(
      (now) => eventOf(c, countdownState(c, now), 'en')?.key ?? null,
    );
    expect(keys).toEqual([`${target}|d3`, `${target}|d1`, `${target}|h1`, `${target}|s10`, null]);
    expect(eventOf({ ...c, remind: false }, countdownState(c, target - 5000), 'en')).toBeNull();
    expect(eventOf(c, countdownState(c, target + 1000), 'en')).toEqual({ kind: 'party', text: '🎉 The weekend is here!', key: `${target}|party` });
  });

  it.each([
    [{ days: 1, hours: 3, minutes: 0, seconds: 0 }, 'en', '1 day'],
    [{ days: 4, hours: 3, minutes: 0, seconds: 0 }, 'tr', '4 gün'],
    [{ days: 0, hours: 3, minutes: 7, seconds: 0 }, 'en', '3h 7m'],
    [{ days: 0, hours: 0, minutes: 7, seconds: 9 }, 'tr', '7 dk'],
    [{ days: 0, hours: 0, minutes: 0, seconds: 9 }, 'en', '9s'],
  ] as const)('badge text %#', (parts, locale, text) => {
    expect(badgeText(parts, locale)).toBe(text);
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
    expect(nextDue(c, countdownState(c, now), now, events)).toBe(expected);
  });

  it('a hidden board with events sleeps until the day boundary is crossed', () => {
    const c = cd({ date: '2026-06-05', repeat: 'once', display: 'hidden' });
    const at = local(2026, 6, 5) - 3 * DAY - 30_000;
    expect(nextDue(c, countdownState(c, at), at, true)).toBe(at + 30_005);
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
    const state = countdownState(c, local(y, m, d, 9));
    expect(state).toMatchObject({ kind: 'count', left: 25 * HOUR, parts: { days: 1, hours: 1 } });
    expect(new Date((state as { target: number }).target).getHours()).toBe(9);
    // The party lasts until the local midnight after the target.
    expect(countdownState(c, local(y, m, d + 1, 23, 59)).kind).toBe('party');
    expect(countdownState(c, local(y, m, d + 2, 0, 0)).kind).toBe('done');
  });

  it('a weekly countdown keeps its weekday and time when the clocks go forward', () => {
    const [y, m, d] = spring as [number, number, number];
    const saturdayNoon = local(y, m, d, 12);
    const c = cd({ date: '2027-01-04', repeat: 'weekly', time: '08:00' }); // a Monday
    const state = countdownState(c, saturdayNoon);
    expect(state.kind).toBe('count');
    const target = new Date((state as { target: number }).target);
    expect([target.getDay(), target.getHours(), target.getMinutes()]).toEqual([1, 8, 0]);
    expect((state as { left: number }).left).toBe(44 * HOUR - HOUR);
  });
});
