// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import type { Countdown } from '../../src/shared/countdown';
import { CountdownBoard } from '../../src/stage/scenes/countdown_board';

const WEEKEND: Countdown = {
  preset: 'weekend',
  title: null,
  date: '2026-01-02',
  time: '18:00',
  repeat: 'weekly',
  display: 'board',
  progress: false,
  remind: true,
  since: null,
};
// Friday 18 December 2026, 18:00 local.
const TARGET = new Date(2026, 11, 18, 18, 0).getTime();
const HOUR = 3_600_000;

const board = (countdown: Partial<Countdown> = {}, events = true) =>
  new CountdownBoard({ ...WEEKEND, ...countdown }, () => 'en', { overlayId: 'c1', events, header: true, anchorY: 0.02 });

beforeEach(() => localStorage.clear());

describe('countdown board', () => {
  it('shows days, hours, minutes and seconds with units, and the header', () => {
    const b = board();
    b.update(200, false, TARGET - 26 * HOUR - 61_000);
    expect(b.element.hidden).toBe(false);
    expect(b.element.querySelector('.hd')!.textContent).toBe('🎉 Weekend');
    expect(Array.from(b.element.querySelectorAll('.c'), (c) => c.textContent)).toEqual(['1DAYS', '02HRS', '01MIN', '01SEC']);
    expect(b.element.style.getPropertyValue('--cd')).toBe('15.0px');
  });

  it('fires each reminder once, also after the stage reloads, and nothing while muted', () => {
    const first = board();
    const event = first.update(200, false, TARGET - 2 * 24 * HOUR);
    expect(event).toEqual({ kind: 'remind', text: '2 days to the weekend! 🎉', key: `${TARGET}|d3` });
    expect(board().update(200, true, TARGET - 2 * 24 * HOUR)).toBeNull();
    first.markShown(event!);
    expect(first.update(200, false, TARGET - 2 * 24 * HOUR + 1000)).toBeNull();
    const reloaded = board();
    expect(reloaded.update(200, false, TARGET - 2 * 24 * HOUR + 2000)).toBeNull();
    expect(reloaded.update(200, false, TARGET - 20 * HOUR)?.key).toBe(`${TARGET}|d1`);
  });

  it('a hidden board still fires and wakes only at milestone boundaries; a muted board hides', () => {
    const hidden = board({ display: 'hidden' });
    const now = TARGET - 2 * 24 * HOUR;
    expect(hidden.update(200, false, now)?.key).toBe(`${TARGET}|d3`);
    expect(hidden.element.hidden).toBe(true);
    expect(hidden.overlapAbove(100)).toBe(0);
    expect(hidden.nextDue(now)).toBe(now + 60_000);
    const muted = board();
    muted.update(200, true, now);
    expect(muted.element.hidden).toBe(true);
  });

  it('shows the party line during the party and leaves the numbers alone when nothing changed', () => {
    const b = board({ display: 'badge' });
    b.update(200, false, TARGET - 3 * HOUR - 5 * 60_000);
    expect(b.element.classList.contains('badge')).toBe(true);
    const badge = b.element.querySelector('.badge-t')!;
    expect(badge.textContent).toBe('🎉 3h 5m');
    badge.textContent = 'untouched';
    b.update(200, false, TARGET - 3 * HOUR - 5 * 60_000 - 1000);
    expect(badge.textContent).toBe('untouched');
    const event = b.update(200, false, TARGET + 1000);
    expect(event?.kind).toBe('party');
    expect((b.element.querySelector('.party') as HTMLElement).hidden).toBe(false);
    expect(b.element.querySelector('.party')!.textContent).toBe('🎉 Weekend');
  });
});
