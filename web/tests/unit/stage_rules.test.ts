import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  boxFor,
  envChangesPlans,
  frameInterval,
  greetingKey,
  INITIAL_ENV,
  isMovementPaused,
  placeTip,
  resizeRect,
  throwVelocity,
  toastShortcut,
} from '../../src/stage/stage/rules';
import { dueInstant, FrameScheduler, HitRegionReporter, type Timers } from '../../src/stage/stage/scheduler';
import { contentBox, grown } from '../../src/stage/stage/extent_rules';

const onBattery = { ...INITIAL_ENV, onBattery: true };

describe('frame rate and movement', () => {
  it.each([
    { settings: {}, env: INITIAL_ENV, interval: 1000 / 30 },
    { settings: { fpsCap: 60 }, env: INITIAL_ENV, interval: 1000 / 60 },
    { settings: { fpsCap: 60, batterySaver: true }, env: onBattery, interval: 1000 / 30 },
    { settings: { fpsCap: 15, batterySaver: true }, env: onBattery, interval: 100 },
    { settings: { fpsCap: 15, batterySaver: false }, env: onBattery, interval: 1000 / 15 },
  ])('$settings on battery $env.onBattery: $interval ms', ({ settings, env, interval }) => {
    expect(frameInterval(settings, env)).toBeCloseTo(interval);
  });

  it.each([
    { battery: 19, paused: true },
    { battery: 20, paused: false },
    { battery: null, paused: false },
  ])('battery saver on battery at $battery percent stops walking: $paused', ({ battery, paused }) => {
    expect(isMovementPaused({ batterySaver: true }, { ...onBattery, battery })).toBe(paused);
  });
});

describe('environment readings', () => {
  const reading = (idleMs: number, more: Partial<typeof INITIAL_ENV> = {}) => ({ ...INITIAL_ENV, idleMs, ...more });
  it.each([
    { why: 'idle time as counted on', after: reading(3000), at: 2000, changes: false },
    { why: 'idle time a little off (late delivery)', after: reading(3240), at: 2000, changes: false },
    { why: 'input since the last reading', after: reading(300), at: 2000, changes: true },
    { why: 'input just after the last reading', after: reading(1700), at: 2000, changes: true },
    { why: 'the wall clock jumped a minute ahead', after: reading(3000), at: 62_000, changes: true },
    { why: 'another battery level', after: reading(3000, { battery: 57 }), at: 2000, changes: true },
    { why: 'on battery now', after: reading(3000, { onBattery: true }), at: 2000, changes: true },
    { why: 'only the fullscreen flag, which the stage does not read', after: reading(3000, { fullscreenApp: true }), at: 2000, changes: false },
    { why: 'an idle time that is no number', after: reading(Number.NaN), at: 2000, changes: true },
  ])('$why: plans change $changes', ({ after, at, changes }) => {
    expect(envChangesPlans(reading(1000), 0, after, at)).toBe(changes);
  });
});

describe('boxes, throws and resizing', () => {
  it.each([
    { def: { states: {}, baseSize: { width: 200, height: 100 } }, source: {}, size: 180, box: { width: 180, height: 90 } },
    { def: { states: {} }, source: { width: 50, height: 100 }, size: 100, box: { width: 50, height: 100 } },
    { def: undefined, source: {}, size: 96, box: { width: 96, height: 96 } },
  ])('a box of size $size', ({ def, source, size, box }) => {
    expect(boxFor(def, source, size)).toEqual(box);
  });

  const samples = (points: [number, number][]) => points.map(([t, x]) => ({ t, x, y: 0 }));

  it.each([
    { name: 'a fast flick', points: [[0, 0], [40, 40], [80, 80]] as [number, number][], now: 90, vx: 1000 },
    { name: 'a slow drag', points: [[0, 0], [50, 5], [100, 10]] as [number, number][], now: 110, vx: 0 },
    { name: 'a pause before release', points: [[0, 0], [40, 40], [80, 80]] as [number, number][], now: 150, vx: 0 },
    { name: 'only the last 90 ms count', points: [[0, 0], [100, 0], [150, 60], [190, 120]] as [number, number][], now: 200, vx: 1333.33 },
  ])('$name', ({ points, now, vx }) => {
    expect(throwVelocity(samples(points), now).x).toBeCloseTo(vx, 1);
  });

  it.each([
    { corner: 'nw' as const, dx: -30, dy: -30, rect: { x: -60, y: -30, width: 160, height: 80 } },
    { corner: 'se' as const, dx: 30, dy: 0, rect: { x: 0, y: 0, width: 130, height: 65 } },
    { corner: 'se' as const, dx: -500, dy: -500, rect: { x: 0, y: 0, width: 32, height: 16 } },
    { corner: 'ne' as const, dx: 5000, dy: 0, rect: { x: 0, y: -950, width: 2000, height: 1000 } },
  ])('resizing from $corner by ($dx, $dy)', ({ corner, dx, dy, rect }) => {
    expect(resizeRect({ x: 0, y: 0, width: 100, height: 50 }, corner, dx, dy)).toEqual(rect);
  });
});

describe('bubbles and greetings', () => {
  const stage = { width: 1000, height: 800 };
  it.each([
    { name: 'above', r: { x: 400, y: 500, width: 100, height: 100 }, place: { left: 350, top: 426, below: false, tail: 100 } },
    { name: 'below near the top', r: { x: 400, y: 20, width: 100, height: 100 }, place: { left: 350, top: 134, below: true, tail: 100 } },
    { name: 'kept inside at the left', r: { x: 0, y: 500, width: 40, height: 40 }, place: { left: 8, top: 426, below: false, tail: 18 } },
  ])('a bubble $name', ({ r, place }) => {
    expect(placeTip(r, 200, 60, 0, stage)).toEqual(place);
  });

  it('greeting keys use the local date without leading zeros', () => {
    expect(greetingKey(new Date(2026, 0, 5, 8), 'morning')).toBe('tumbleby.greet.2026-1-5.morning');
  });

  it.each([
    { settings: {}, text: 'Ctrl+Alt+L' },
    { settings: { shortcuts: { toggleMode: 'CommandOrControl+Shift+<&>E' } }, text: 'Ctrl+Shift+E' },
  ])('toast shortcut $text', ({ settings, text }) => {
    expect(toastShortcut(settings)).toBe(text);
  });
});

describe('frame scheduling', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());
  const timers: Timers = {
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as number),
  };

  it('plans from what views need: fast at the frame rate, slow within 250 ms, deadlines never early', () => {
    const interval = 1000 / 30;
    expect(dueInstant([{ fast: true, slow: true, deadline: null }], 10, 0, interval)).toBeCloseTo(interval);
    expect(dueInstant([{ fast: false, slow: true, deadline: null }], 10, 0, interval)).toBe(260);
    expect(dueInstant([{ fast: false, slow: false, deadline: 5 }], 10, 0, interval)).toBeCloseTo(interval);
    expect(dueInstant([{ fast: false, slow: false, deadline: 90 }], 10, 0, interval)).toBe(90);
    expect(dueInstant([{ fast: false, slow: false, deadline: null }], 10, 0, interval)).toBe(Infinity);
  });

  it('runs no timer when nothing needs a frame, and keeps a timer due at about the same time', () => {
    const ticks: number[] = [];
    const scheduler = new FrameScheduler(timers, (dt) => ticks.push(dt));
    scheduler.plan(Infinity);
    expect(vi.getTimerCount()).toBe(0);
    scheduler.plan(100);
    scheduler.plan(99.5);
    expect(vi.getTimerCount()).toBe(1);
    expect(scheduler.pendingAt).toBe(100);
    scheduler.plan(50);
    expect(scheduler.pendingAt).toBe(50);
    vi.advanceTimersByTime(50);
    expect(ticks).toEqual([50]);
    vi.advanceTimersByTime(1000);
    expect(ticks).toEqual([50]);
    scheduler.soon();
    vi.advanceTimersByTime(2000);
    expect(ticks).toEqual([50, 250]);
  });

  it('fifty layout changes within 100 ms compute once at once and once more 100 ms later', () => {
    let computed = 0;
    const sent: number[] = [];
    const reporter = new HitRegionReporter(timers, () => ++computed, (value) => sent.push(value));
    for (let i = 0; i < 50; i++) {
      reporter.changed();
      vi.advanceTimersByTime(1);
    }
    expect(computed).toBe(1);
    vi.advanceTimersByTime(100);
    expect(computed).toBe(2);
    expect(sent).toEqual([1, 2]);
  });

  it('sends an unchanged list again only when forced by a new stage payload', () => {
    const sent: string[] = [];
    let value = 'a';
    const reporter = new HitRegionReporter(timers, () => value, (v) => sent.push(v));
    reporter.changed();
    vi.advanceTimersByTime(200);
    reporter.changed();
    value = 'b';
    vi.advanceTimersByTime(200);
    reporter.changed();
    vi.advanceTimersByTime(200);
    reporter.changed();
    reporter.changed(true);
    expect(sent).toEqual(['a', 'b', 'b']);
  });

  it('sends the next list only once the native side answered the last, and only the newest waiting one', async () => {
    const sent: string[] = [];
    const answers: { resolve: () => void; reject: (error: Error) => void }[] = [];
    let value = 'picker';
    const reporter = new HitRegionReporter(timers, () => value, (v) => {
      sent.push(v);
      return new Promise<void>((resolve, reject) => answers.push({ resolve, reject }));
    });
    reporter.changed(true);
    value = 'closed';
    reporter.changed(true);
    value = 'duel';
    reporter.changed(true);
    expect(sent).toEqual(['picker']);
    answers.shift()!.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['picker', 'duel']);
    // Back to what the native side already holds before it answered: nothing more to send.
    value = 'moved';
    await vi.advanceTimersByTimeAsync(200);
    reporter.changed();
    value = 'duel';
    await vi.advanceTimersByTimeAsync(200);
    reporter.changed();
    answers.shift()!.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['picker', 'duel']);
    // A refused call lets the waiting list go as well.
    value = 'gone';
    reporter.changed(true);
    value = 'back';
    reporter.changed(true);
    answers.shift()!.reject(new Error('refused'));
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['picker', 'duel', 'gone', 'back']);
  });
});

describe('the box the extent marks span', () => {
  const stage = { width: 1920, height: 1080 };
  it.each([
    { name: 'nothing shows', boxes: [], box: null },
    { name: 'one box, rounded outwards', boxes: [{ x: 10.4, y: 20.6, width: 100.2, height: 50 }], box: { x: 10, y: 20, width: 101, height: 51 } },
    {
      name: 'boxes far apart: the box around both',
      boxes: [{ x: 100, y: 876, width: 180, height: 180 }, { x: 1500, y: 300, width: 120, height: 60 }],
      box: { x: 100, y: 300, width: 1520, height: 756 },
    },
    { name: 'cut to the stage', boxes: [{ x: -40, y: 1000, width: 2100, height: 200 }], box: { x: 0, y: 1000, width: 1920, height: 80 } },
    { name: 'wholly outside the stage', boxes: [{ x: 2000, y: 10, width: 50, height: 50 }], box: null },
    {
      name: 'an unmeasurable box is left out',
      boxes: [{ x: Number.NaN, y: 0, width: 10, height: 10 }, { x: 5, y: 5, width: 10, height: -1 }, { x: 50, y: 60, width: 10, height: 10 }],
      box: { x: 50, y: 60, width: 10, height: 10 },
    },
  ])('$name', ({ boxes, box }) => {
    expect(contentBox(boxes, stage)).toEqual(box);
  });

  it('grows a box on every side', () => {
    expect(grown({ x: 10, y: 20, width: 30, height: 40 }, 5)).toEqual({ x: 5, y: 15, width: 40, height: 50 });
  });
});
