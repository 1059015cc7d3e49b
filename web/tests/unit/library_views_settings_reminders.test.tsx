import { describe, expect, it } from 'vitest';
import { translate } from '../../src/library/i18n';
import { intervalChoices } from '../../src/library/views/reminders';
import {
  checkReminder,
  daysText,
  defaultOnceAt,
  durationText,
  intervalMinutes,
  newReminder,
  parseLocalDateTime,
  relativeTime,
  scheduleSummary,
  sortReminders,
  todaysReminders,
  toggleDay,
  toWholeHours,
  type Reminder,
} from '../../src/library/views/reminder_rules';

const t = (key: string, params?: Record<string, string | number | boolean | null | undefined>) => translate('en', key, params);
const at = (text: string) => new Date(text);

describe('the editor numbers', () => {
  it.each([
    [0, 'min', 5],
    [3, 'min', 5],
    [45, 'min', 45],
    [-4, 'hour', 60],
    [30, 'hour', 1_440],
    [2, 'hour', 120],
    [Number.NaN, 'min', 5],
  ] as const)('%s %s gives %s minutes', (value, unit, minutes) => {
    expect(intervalMinutes(value, unit)).toBe(minutes);
  });

  it.each([
    [45, 60],
    [89, 60],
    [91, 120],
    [20, 60],
  ])('switching %s minutes to hours gives %s', (minutes, expected) => {
    expect(toWholeHours(minutes)).toBe(expected);
  });

  it('never takes the last day away and keeps the days sorted', () => {
    expect(toggleDay([3], 3)).toEqual([3]);
    expect(toggleDay([1, 5], 0)).toEqual([0, 1, 5]);
    expect(toggleDay([0, 1, 5], 1)).toEqual([0, 5]);
  });

  it.each([
    ['2026-12-18T10:00:00', '2026-12-18T11:00'],
    ['2026-12-18T10:07:30', '2026-12-18T11:10'],
    ['2026-12-18T23:58:00', '2026-12-19T01:00'],
  ])('a new once reminder made at %s is due at %s', (now, expected) => {
    expect(defaultOnceAt(at(now))).toBe(expected);
    expect(newReminder(at(now)).schedule.at).toBe(expected);
  });

  it.each([
    ['2026-12-18T09:05', true],
    ['2026-12-18T09:05:30', true],
    ['2026-02-30T09:05', false],
    ['2026-12-18T24:00', false],
    ['tomorrow', false],
  ])('reads %j: %s', (text, readable) => {
    expect(parseLocalDateTime(text) !== null).toBe(readable);
  });
});

describe('saving', () => {
  const now = at('2026-12-18T13:00:00');
  const once = (when: string): Reminder => ({ ...newReminder(now), title: 'Call', schedule: { ...newReminder(now).schedule, kind: 'once', at: when } });
  it.each([
    [once('2026-12-18T12:58'), { ok: false, errorKey: 'reminders.errPast' }],
    [{ ...once('2026-12-18T12:59:30') }, { ok: true }],
    [{ ...once('2026-12-18T14:00'), title: '   ' }, { ok: false, errorKey: 'reminders.errTitle' }],
  ])('%#', (reminder, expected) => {
    expect(checkReminder(reminder, now)).toEqual(expected);
  });
});

describe('lists', () => {
  const make = (id: string, enabled: boolean, nextAt: number | null, skipNext = false): Reminder => ({
    ...newReminder(at('2026-12-18T10:00:00')), id, title: id, enabled, nextAt, skipNext,
  });
  const now = at('2026-12-18T13:00:00');
  const list = [
    make('off-soon', false, now.getTime() + 60_000),
    make('none', true, null),
    make('later', true, at('2026-12-18T20:00:00').getTime()),
    make('soon', true, now.getTime() + 5 * 60_000),
    make('tomorrow', true, at('2026-12-19T08:00:00').getTime()),
    make('skipped', true, now.getTime() + 10 * 60_000, true),
    make('just-missed', true, now.getTime() - 30_000),
  ];

  it('puts enabled reminders first, then by next time, those without one last', () => {
    expect(sortReminders(list).map((r) => r.id)).toEqual(['just-missed', 'soon', 'skipped', 'later', 'tomorrow', 'none', 'off-soon']);
  });

  it("lists today's remaining enabled, unskipped reminders", () => {
    expect(todaysReminders(list, now).map((r) => r.id)).toEqual(['just-missed', 'soon', 'later']);
  });
});

describe('texts', () => {
  it.each([
    [45, '45 min'],
    [60, '1 h'],
    [90, '1 h 30 min'],
    [120, '2 h'],
  ])('%s minutes read %j', (minutes, text) => {
    expect(durationText(minutes, t)).toBe(text);
  });

  it.each([
    [[0, 1, 2, 3, 4, 5, 6], 'Every day'],
    [[5, 4, 3, 2, 1], 'Weekdays'],
    [[6, 0], 'Weekend'],
    [[0, 1, 3], 'Mon, Wed, Sun'],
  ])('days %j read %j', (days, text) => {
    expect(daysText(days, t, 'en')).toBe(text);
  });

  it('summarises schedules', () => {
    const schedule = newReminder(at('2026-12-18T10:00:00')).schedule;
    expect(scheduleSummary({ ...schedule, kind: 'interval', everyMin: 90 }, t, 'en')).toBe('every 1 h 30 min');
    expect(scheduleSummary({ ...schedule, kind: 'daily', time: '08:15', days: [6, 0] }, t, 'en')).toBe('Weekend · 08:15');
    expect(scheduleSummary({ ...schedule, kind: 'once', at: 'someday' }, t, 'en')).toBe('someday · once');
  });

  const now = at('2026-12-18T13:00:00');
  it.each([
    ['2026-12-18T13:00:20', 'now'],
    ['2026-12-18T13:00:40', 'in 1 min'],
    ['2026-12-18T13:42:00', 'in 42 min'],
    ['2026-12-18T18:30:00', 'today 06:30 PM'],
    ['2026-12-19T09:00:00', 'tomorrow 09:00 AM'],
    ['2026-12-22T09:00:00', 'Tuesday 09:00 AM'],
    ['2027-01-05T09:00:00', 'Jan 5 09:00 AM'],
  ])('%s is %j', (when, text) => {
    expect(relativeTime(at(when).getTime(), now, t, 'en')).toBe(text);
  });
});

describe('break intervals', () => {
  it('offer a stored value off the list in its place', () => {
    const choices = intervalChoices(35);
    expect(choices.slice(choices.indexOf(30), choices.indexOf(40) + 1)).toEqual([30, 35, 40]);
    expect(intervalChoices(30)).not.toContain(35);
  });
});
