// The one timeout that drives every character. It is planned from what the views need and is
// cancelled when nothing does, so an idle stage runs no timer at all.

export interface FrameNeeds {
  /** Wants a frame one interval after the last one. */
  fast: boolean;
  /** Wants a frame within 250 ms. */
  slow: boolean;
  /** A renderer's or board's deadline (monotonic ms), or null. */
  deadline: number | null;
}

export const SLOW_TICK_MS = 250;
export const MAX_DT_MS = 250;

export interface Timers {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const pageTimers: Timers = {
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export function dueInstant(needs: Iterable<FrameNeeds>, now: number, lastTick: number, interval: number): number {
  let due = Infinity;
  for (const need of needs) {
    if (need.fast) due = Math.min(due, lastTick + interval);
    else if (need.slow) due = Math.min(due, now + SLOW_TICK_MS);
    if (need.deadline !== null) due = Math.min(due, Math.max(need.deadline, lastTick + interval));
  }
  return due;
}

export class FrameScheduler {
  private timer: unknown = null;
  private timerAt = Infinity;
  lastTick: number;

  constructor(
    private readonly timers: Timers,
    private readonly onTick: (dt: number, now: number) => void,
  ) {
    this.lastTick = timers.now();
  }

  get pending(): boolean {
    return this.timer !== null;
  }

  get pendingAt(): number {
    return this.timerAt;
  }

  /** Plans the next frame; `due` is Infinity when nothing needs one. */
  plan(due: number): void {
    if (!Number.isFinite(due)) return this.cancel();
    if (this.timer !== null && this.timerAt <= due + 1) return;
    this.cancel();
    const now = this.timers.now();
    this.timerAt = due;
    this.timer = this.timers.setTimeout(() => this.run(), Math.max(0, due - now));
  }

  soon(): void {
    this.cancel();
    this.timerAt = this.timers.now();
    this.timer = this.timers.setTimeout(() => this.run(), 0);
  }

  cancel(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.timerAt = Infinity;
  }

  private run(): void {
    this.timer = null;
    this.timerAt = Infinity;
    const now = this.timers.now();
    const dt = Math.min(now - this.lastTick, MAX_DT_MS);
    this.lastTick = now;
    this.onTick(dt, now);
  }
}

/** Sends a value through `send` when it changed, at most once per 100 ms. A forced report (a
 *  new stage payload) is sent at once and even when unchanged: the native side may have
 *  dropped the list (a reloaded page, a rebuilt stage table). When `send` answers with a
 *  promise, the next list goes only once it settled: the native side handles calls on a pool
 *  of threads, so two lists sent back to back could be stored in the wrong order, leaving it
 *  with the older one. Meanwhile only the newest list waits. */
export class HitRegionReporter<T> {
  static readonly GAP_MS = 100;
  private timer: unknown = null;
  private lastComputed = -Infinity;
  private key = '';
  private sentKey: string | null = null;
  private inFlight = false;
  private waiting: { value: T; key: string; force: boolean } | null = null;

  constructor(
    private readonly timers: Timers,
    private readonly compute: () => T,
    private readonly send: (value: T) => unknown,
  ) {}

  changed(force = false): void {
    const now = this.timers.now();
    if (force || now - this.lastComputed >= HitRegionReporter.GAP_MS) {
      if (this.timer !== null) this.timers.clearTimeout(this.timer);
      this.timer = null;
      this.run(force);
      return;
    }
    if (this.timer !== null) return;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.run();
    }, this.lastComputed + HitRegionReporter.GAP_MS - now);
  }

  private run(force = false): void {
    this.lastComputed = this.timers.now();
    const value = this.compute();
    const key = JSON.stringify(value);
    if (key === this.key && !force) return;
    this.key = key;
    if (this.inFlight) {
      this.waiting = { value, key, force: force || (this.waiting?.force ?? false) };
      return;
    }
    this.deliver(value, key);
  }

  private deliver(value: T, key: string): void {
    this.sentKey = key;
    const answer = this.send(value);
    if (!isThenable(answer)) return;
    this.inFlight = true;
    const settled = () => {
      this.inFlight = false;
      const next = this.waiting;
      this.waiting = null;
      if (next && (next.force || next.key !== this.sentKey)) this.deliver(next.value, next.key);
    };
    answer.then(settled, settled);
  }
}

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return typeof (value as PromiseLike<unknown> | null)?.then === 'function';
}
