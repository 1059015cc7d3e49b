// Muted looping video; it plays by itself while shown and needs no frames from the stage.
import { resolveFileUrl } from '../../bridge';
import { quietPromise, rendererBlock, type Renderer } from './renderer';

export class VideoRenderer implements Renderer {
  readonly element = rendererBlock();
  readonly ready: Promise<void>;
  private readonly video = document.createElement('video');
  private active = false;
  private paused = false;

  constructor(src: string) {
    const video = this.video;
    video.muted = true;
    video.loop = true;
    video.playsInline = true;
    video.autoplay = false;
    video.preload = 'auto';
    video.disablePictureInPicture = true;
    this.ready = quietPromise(
      new Promise<void>((resolve, reject) => {
        video.addEventListener('loadeddata', () => resolve(), { once: true });
        video.addEventListener('error', () => reject(new Error('video failed to load')), { once: true });
      }),
    );
    video.src = resolveFileUrl(src);
    this.element.append(video);
  }

  setSpeed(speed: number): void {
    this.video.playbackRate = Math.max(0.1, speed);
  }

  setPaused(paused: boolean): void {
    this.paused = paused;
    this.sync();
  }

  setActive(active: boolean): void {
    this.active = active;
    if (active) this.video.currentTime = 0;
    this.sync();
  }

  resize(): void {}

  nextTickAt(): number | null {
    return null;
  }

  tick(): void {}

  destroy(): void {
    this.video.pause();
    this.video.removeAttribute('src');
    this.video.load();
    this.element.remove();
  }

  private sync(): void {
    if (this.active && !this.paused) void this.video.play().catch(() => undefined);
    else this.video.pause();
  }
}
