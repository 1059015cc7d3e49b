import { describe, expect, it } from 'vitest';
import type { Countdown } from '../../src/shared';
import { previewOf, repeatHint, switchPreset } from '../../src/library/views/countdown_rules';
import { canWearHats, hatChoices } from '../../src/library/views/hat_choices';

const svg = (src: string) => ({ animation: { type: 'svg', src } });

describe('hats a placed character is offered', () => {
  const anchors = { 'pip-idle.svg': {} };
  it.each([
    ['a built-in sprite with an anchor', { origin: 'builtin', character: { states: { idle: svg('seed/pip-walk.svg'), walk: svg('seed/pip-idle.svg?v=2') } } }, true],
    ['a built-in sprite without one', { origin: 'builtin', character: { states: { idle: svg('seed/other.svg') } } }, false],
    ['an anchored file of an imported character', { origin: 'local', character: { states: { idle: svg('pip-idle.svg') } } }, false],
    ['an anchored file drawn as an image', { origin: 'builtin', character: { states: { idle: { animation: { type: 'image', src: 'pip-idle.svg' } } } } }, false],
  ] as const)('%s: %s', (_name, source, expected) => {
    expect(canWearHats(source, anchors)).toBe(expected);
  });

  it('offers the crown only once unlocked or while worn', () => {
    const ids = (accessories: { head?: unknown } | null, unlocked: unknown) => hatChoices(accessories, unlocked).map((hat) => hat.id);
    expect(ids(null, [])).not.toContain('crown');
    expect(ids({ head: 'nonsense' }, 'crown')).not.toContain('crown');
    expect(ids(null, ['crown'])).toContain('crown');
    expect(ids({ head: 'crown' }, undefined)).toContain('crown');
    expect(ids(null, [])).toHaveLength(7);
  });
});

const BASE: Countdown = {
  preset: 'custom',
  title: 'Launch',
  date: '2026-12-24',
  time: '18:30',
  repeat: 'once',
  display: 'badge',
  progress: false,
  remind: false,
  since: '2026-12-01',
};
// Friday 18 December 2026.
const TODAY = new Date(2026, 11, 18, 10);

describe('the countdown editor', () => {
  it('a new preset brings its own moment; the title only comes back to the own-title preset; the look stays when asked', () => {
    const exam = switchPreset(BASE, 'exam', { today: TODAY, customTitle: 'Launch', keepDisplay: true });
    expect(exam).toEqual({ ...BASE, preset: 'exam', title: null, date: '2027-01-01', time: '09:00', repeat: 'once', progress: false, remind: true, since: '2026-12-18' });
    expect(switchPreset(exam, 'holiday', { today: TODAY, customTitle: 'Launch', keepDisplay: false }).display).toBe('board');
    expect(switchPreset(exam, 'custom', { today: TODAY, customTitle: 'Launch', keepDisplay: true })).toMatchObject({ title: 'Launch', date: '2026-12-25' });
    expect(switchPreset(BASE, 'custom', { today: TODAY, customTitle: 'Other', keepDisplay: true })).toBe(BASE);
  });

  it('a weekly countdown repeats on the weekday of its date', () => {
    const t = (key: string, params?: Record<string, string | number>) => `${key} ${JSON.stringify(params)}`;
    // 18 December 2026 is a Friday.
    expect(repeatHint({ ...BASE, repeat: 'weekly', date: '2026-12-18', time: '18:00' }, t, 'en')).toBe('countdown.repeatHintWeekly {"weekday":"Friday","time":"18:00"}');
    expect(repeatHint({ ...BASE, repeat: 'weekly', date: '2026-12-18' }, t, 'tr')).toContain('"weekday":"Cuma"');
    expect(repeatHint({ ...BASE, repeat: 'monthly', date: '2026-01-31' }, t, 'en')).toBe('countdown.repeatHintMonthly {"day":31}');
    expect(repeatHint(BASE, t, 'en')).toBeNull();
  });

  it('cannot save an empty title or a moment that has passed; a party in progress still has its moment', () => {
    const now = new Date(2026, 11, 18, 10).getTime();
    expect(previewOf({ ...BASE, title: '  ' }, now, 'en')).toEqual({ kind: 'invalid' });
    expect(previewOf({ ...BASE, date: '2026-12-17' }, now, 'en')).toEqual({ kind: 'past' });
    expect(previewOf({ ...BASE, date: '2026-12-18', time: '09:00' }, now, 'en')).toMatchObject({ kind: 'next', line: null });
    expect(previewOf(BASE, now, 'en')).toMatchObject({ kind: 'next', line: '“Launch: 6 days to go! ⏳”' });
    expect(previewOf({ ...BASE, date: '2026-12-18', time: '10:00' }, now - 5000, 'en')).toMatchObject({ line: '“Launch: Final 10 seconds! ⏰”' });
  });
});
