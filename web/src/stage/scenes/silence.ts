// The yearly moment of silence: on 10 November at 06:05 UTC every character stands still for a
// minute (Turkish locale only), and the primary top stage shows a short note. Every stage
// decides alone from the shared clock, so all of them pause together. Between windows one
// timeout waits for the next start (at most an hour at a time).
import type { StageHost, StageScene } from '../stage/host';

export const SILENCE_MS = 60_000;
const MIN_WAIT_MS = 500;
const MAX_WAIT_MS = 60 * 60 * 1000;
const NOTE_FADE_MS = 700;

/** The window in force or coming next, in wall-clock ms. */
export function silenceWindow(nowMs: number): { start: number; end: number } {
  const year = new Date(nowMs).getUTCFullYear();
  let start = Date.UTC(year, 10, 10, 6, 5, 0);
  if (nowMs >= start + SILENCE_MS) start = Date.UTC(year + 1, 10, 10, 6, 5, 0);
  return { start, end: start + SILENCE_MS };
}

/** What to do now: begin (inside the window) or check again after `waitMs`. */
export function silencePlan(nowMs: number): { inside: true; endsIn: number } | { inside: false; waitMs: number } {
  const { start, end } = silenceWindow(nowMs);
  if (nowMs >= start) return { inside: true, endsIn: end - nowMs };
  return { inside: false, waitMs: Math.min(MAX_WAIT_MS, Math.max(MIN_WAIT_MS, start - nowMs)) };
}

export class MomentOfSilence implements StageScene {
  readonly name = 'silence';
  private isActive = false;
  private started = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private note: HTMLElement | null = null;

  get active(): boolean {
    return this.isActive;
  }

  pausesAll(): boolean {
    return this.isActive;
  }

  busy(): boolean {
    return this.isActive;
  }

  onApply(host: StageHost): void {
    if (this.started) return;
    this.started = true;
    // Only the primary top stage shows the note, so a stage opened inside the window waits
    // until it knows whether it is that one.
    void host.primaryKnown.then(() => this.schedule(host));
  }

  private schedule(host: StageHost): void {
    if (this.timer !== null) clearTimeout(this.timer);
    const plan = silencePlan(Date.now());
    if (plan.inside) {
      this.begin(host);
      this.timer = setTimeout(() => this.finish(host), plan.endsIn);
    } else {
      this.timer = setTimeout(() => this.schedule(host), plan.waitMs);
    }
  }

  private begin(host: StageHost): void {
    if (host.locale !== 'tr' || host.hidden) return;
    this.isActive = true;
    if (host.isPrimary && host.layer === 'top') this.showNote(host);
    for (const id of [...host.tips.keys()]) host.removeTip(id);
    host.birthday?.stop();
    for (const view of host.views.values()) view.applyProps(true);
    host.wake();
  }

  private finish(host: StageHost): void {
    const was = this.isActive;
    this.isActive = false;
    const note = this.note;
    this.note = null;
    if (note) {
      note.classList.add('out');
      setTimeout(() => note.remove(), NOTE_FADE_MS);
    }
    if (was) {
      for (const view of host.views.values()) view.applyProps(true);
      host.wake();
    }
    this.timer = setTimeout(() => this.schedule(host), 1000);
  }

  private showNote(host: StageHost): void {
    const note = document.createElement('div');
    note.className = 'silence-note';
    note.setAttribute('role', 'status');
    const heading = document.createElement('div');
    heading.className = 'hd';
    heading.textContent = '10 Kasım · 09.05 · Saygı duruşu';
    const line = document.createElement('div');
    line.className = 'sub';
    line.textContent = 'Saygı ve özlemle anıyoruz.';
    note.append(heading, line);
    host.root.append(note);
    this.note = note;
  }
}
