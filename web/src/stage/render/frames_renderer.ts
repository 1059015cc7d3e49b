// A list of image files shown one after the other at a fixed rate.
import { resolveFileUrl } from '../../bridge';
import { monotonic, quietPromise, rendererBlock, type Renderer } from './renderer';

export function framesDelay(fps: number | undefined, speed: number): number {
  const rate = typeof fps === 'number' && Number.isFinite(fps) && fps > 0 ? Math.min(60, Math.max(1, fps)) : 12;
  return 1000 / rate / Math.max(0.1, speed);
}

export class FramesRenderer implements Renderer {
  readonly element = rendererBlock();
  readonly ready: Promise<void>;
  private readonly images: HTMLImageElement[];
  private index = 0;
  private due = 0;
  private active = false;
  private paused = false;
  private speed = 1;

  constructor(frames: string[], private readonly fps: number | undefined) {
    this.images = frames.map((frame) => {
      const image = document.createElement('img');
      image.decoding = 'async';
      image.draggable = false;
      image.alt = '';
      image.src = resolveFileUrl(frame);
      image.style.visibility = 'hidden';
      this.element.append(image);
      return image;
    });
    this.show(0);
    this.ready = quietPromise(
      this.images.length === 0
        ? Promise.reject(new Error('no frames'))
        : Promise.all(this.images.map((image) => image.decode())).then(
            () => undefined,
            () => {
              throw new Error('frame failed to load');
            },
          ),
    );
  }

  setSpeed(speed: number): void {
    this.speed = speed;
  }

  setPaused(paused: boolean): void {
    if (this.paused && !paused) this.due = monotonic() + this.delay();
    this.paused = paused;
  }

  setActive(active: boolean): void {
    this.active = active;
    if (active) {
      this.show(0);
      this.due = monotonic() + this.delay();
    }
  }

  resize(): void {}

  nextTickAt(): number | null {
    return this.images.length >= 2 && this.active && !this.paused ? this.due : null;
  }

  tick(now: number): void {
    if (this.images.length < 2 || !this.active || this.paused || now < this.due) return;
    this.show((this.index + 1) % this.images.length);
    this.due += this.delay();
    if (this.due < now) this.due = now + this.delay();
  }

  destroy(): void {
    for (const image of this.images) image.removeAttribute('src');
    this.element.remove();
  }

  private delay(): number {
    return framesDelay(this.fps, this.speed);
  }

  private show(index: number): void {
    this.images[this.index]?.style.setProperty('visibility', 'hidden');
    this.index = index;
    this.images[index]?.style.setProperty('visibility', 'visible');
  }
}
