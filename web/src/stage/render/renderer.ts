// What every animation renderer offers the view. Renderers never run freely: they advance only
// when the stage's one frame timer ticks them, and say when they next need a frame.

export interface Renderer {
  /** A block of class "r" holding the media. */
  readonly element: HTMLElement;
  /** Settles when the media is loaded; rejects with an Error on failure. */
  readonly ready: Promise<void>;
  setSpeed(speed: number): void;
  setPaused(paused: boolean): void;
  setActive(active: boolean): void;
  resize(width: number, height: number): void;
  /** The monotonic instant of the next frame needed, or null. */
  nextTickAt(): number | null;
  tick(now: number, interval: number): void;
  destroy(): void;
  /** SVG drawings only: the hat to wear, or null. */
  setWorn?(hat: string | null): void;
}

export function monotonic(): number {
  return performance.now();
}

export function rendererBlock(): HTMLElement {
  const element = document.createElement('div');
  element.className = 'r';
  return element;
}

/** A promise whose rejection is handled by whoever awaits it later, never reported as unhandled. */
export function quietPromise<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => undefined);
  return promise;
}
