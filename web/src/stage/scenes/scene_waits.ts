// Waits of a choreographed scene, kept on the host's one frame timer: a scene answers the
// earliest instant from `nextDeadline` and resolves what is due in `afterTick`, so nothing
// ticks between the steps of a fight or a duel and an idle stage plans no timer at all.
import type { StageHost } from '../stage/host';

interface Pending {
  at: number;
  resolve: () => void;
}

export class SceneWaits {
  private pending: Pending[] = [];

  constructor(private readonly host: () => StageHost | null) {}

  /** Resolves once `ms` have passed on the host's clock (at once without a host). */
  wait(ms: number): Promise<void> {
    const host = this.host();
    if (!host) return Promise.resolve();
    return new Promise((resolve) => {
      this.pending.push({ at: host.now() + Math.max(0, ms), resolve });
      host.wake();
    });
  }

  /** Calls `fn` after `ms` unless the answered cancel function ran first. */
  after(ms: number, fn: () => void): () => void {
    let live = true;
    void this.wait(ms).then(() => {
      if (live) fn();
    });
    return () => {
      live = false;
    };
  }

  next(): number | null {
    let at = Infinity;
    for (const entry of this.pending) at = Math.min(at, entry.at);
    return Number.isFinite(at) ? at : null;
  }

  due(now: number): void {
    if (this.pending.length === 0) return;
    const due = this.pending.filter((entry) => entry.at <= now + 0.5);
    if (due.length === 0) return;
    this.pending = this.pending.filter((entry) => entry.at > now + 0.5);
    for (const entry of due) entry.resolve();
  }

  /** Lets every waiting sequence go on at once, so each sees that its run ended and stops. */
  flush(): void {
    const all = this.pending;
    this.pending = [];
    for (const entry of all) entry.resolve();
  }
}

export function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** Presses, context menus and double clicks inside a bubble stay with it. */
export function keepInside(element: HTMLElement): void {
  for (const type of ['pointerdown', 'mousedown', 'contextmenu', 'dblclick']) element.addEventListener(type, (event) => event.stopPropagation());
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}
