// Decoded images (GIF, animated PNG, WebP, JPEG): with the platform's image decoder, frames are
// drawn onto a canvas when the stage ticks; otherwise a plain image element shows the file.
import { resolveFileUrl } from '../../bridge';
import { canvasPixels, frameDelay, FrameBudget, sniffImageType } from './image_frames';
import { monotonic, quietPromise, rendererBlock, type Renderer } from './renderer';

const DROP_AFTER_MS = 30_000;

interface DecodedFrame {
  image: VideoFrame;
  close(): void;
}

interface Decoder {
  readonly tracks: { ready: Promise<void>; selectedTrack: { frameCount: number } | null };
  readonly completed: Promise<void>;
  decode(options: { frameIndex: number }): Promise<{ image: DecodedFrame['image'] }>;
  close(): void;
}

type DecoderConstructor = new (init: { data: ArrayBuffer; type: string }) => Decoder;

function imageDecoder(): DecoderConstructor | null {
  return ((globalThis as Record<string, unknown>)['ImageDecoder'] as DecoderConstructor | undefined) ?? null;
}

export class ImageRenderer implements Renderer {
  readonly element = rendererBlock();
  readonly ready: Promise<void>;
  private decoder: Decoder | null = null;
  private canvas: HTMLCanvasElement | null = null;
  private image: HTMLImageElement | null = null;
  private poster: HTMLCanvasElement | null = null;
  private frameCount = 0;
  private index = 0;
  private due = 0;
  private durations: number[] = [];
  private cache: (ImageBitmap | null)[] = [];
  private generation = 0;
  private readonly budget = new FrameBudget();
  private decoding = false;
  private active = false;
  private paused = false;
  private speed = 1;
  private box = { width: 1, height: 1 };
  private dropTimer: ReturnType<typeof setTimeout> | 0 = 0;
  private destroyed = false;
  private readonly url: string;

  constructor(src: string) {
    this.url = resolveFileUrl(src);
    this.ready = quietPromise(this.load());
  }

  setSpeed(speed: number): void {
    this.speed = speed;
  }

  setPaused(paused: boolean): void {
    const resumed = this.paused && !paused;
    this.paused = paused;
    if (resumed) this.due = monotonic() + this.delay(this.index);
    if (!this.decoder && this.image && !imageDecoder()) this.freeze(paused);
  }

  setActive(active: boolean): void {
    this.active = active;
    if (active) {
      if (this.dropTimer) clearTimeout(this.dropTimer);
      this.dropTimer = 0;
      this.due = monotonic() + this.delay(this.index);
    } else if (this.cache.some(Boolean)) {
      this.dropTimer = setTimeout(() => {
        this.dropTimer = 0;
        if (!this.active) this.dropCache();
      }, DROP_AFTER_MS);
    }
  }

  resize(width: number, height: number): void {
    this.box = { width, height };
    if (!this.canvas) return;
    const ratio = typeof devicePixelRatio === 'number' ? devicePixelRatio : 1;
    const w = canvasPixels(width, ratio);
    const h = canvasPixels(height, ratio);
    if (this.canvas.width === w && this.canvas.height === h) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.dropCache();
    void this.draw(this.index);
  }

  nextTickAt(): number | null {
    return this.decoder && this.active && !this.paused ? this.due : null;
  }

  tick(now: number): void {
    if (!this.decoder || !this.active || this.paused || this.decoding || now < this.due) return;
    this.index = (this.index + 1) % this.frameCount;
    this.due += this.delay(this.index);
    if (this.due < now) this.due = now + this.delay(this.index);
    void this.draw(this.index);
  }

  destroy(): void {
    this.destroyed = true;
    if (this.dropTimer) clearTimeout(this.dropTimer);
    this.dropCache();
    this.decoder?.close();
    this.decoder = null;
    this.image?.removeAttribute('src');
    this.element.remove();
  }

  private async load(): Promise<void> {
    const Decoder = imageDecoder();
    if (Decoder && this.url) {
      try {
        if (await this.loadDecoded(Decoder)) return;
      } catch (error) {
        if (this.destroyed) return;
        console.warn('[stage] ImageDecoder failed, falling back to <img>', error);
      }
    }
    if (this.destroyed) return;
    await this.loadPlain();
  }

  private async loadDecoded(Decoder: DecoderConstructor): Promise<boolean> {
    const response = await fetch(this.url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const data = await response.arrayBuffer();
    const type = sniffImageType(new Uint8Array(data, 0, Math.min(16, data.byteLength)), response.headers.get('content-type'));
    const decoder = new Decoder({ data, type });
    await decoder.tracks.ready;
    await decoder.completed;
    const frames = decoder.tracks.selectedTrack?.frameCount ?? 0;
    if (this.destroyed || frames <= 1) {
      decoder.close();
      return false;
    }
    this.decoder = decoder;
    this.frameCount = frames;
    this.durations = new Array<number>(frames).fill(100);
    this.cache = new Array<ImageBitmap | null>(frames).fill(null);
    const canvas = document.createElement('canvas');
    this.canvas = canvas;
    this.element.append(canvas);
    this.resize(this.box.width, this.box.height);
    await this.draw(0);
    this.due = monotonic() + this.delay(0);
    return true;
  }

  private loadPlain(): Promise<void> {
    const image = document.createElement('img');
    image.decoding = 'async';
    image.draggable = false;
    image.alt = '';
    this.image = image;
    this.element.append(image);
    return new Promise((resolve, reject) => {
      image.addEventListener(
        'load',
        () => {
          if (this.paused && !imageDecoder()) this.freeze(true);
          resolve();
        },
        { once: true },
      );
      image.addEventListener('error', () => reject(new Error('image failed to load')), { once: true });
      if (this.url) image.src = this.url;
      else reject(new Error('image failed to load'));
    });
  }

  private delay(index: number): number {
    return frameDelay(this.durations[index], this.speed);
  }

  private async draw(index: number): Promise<void> {
    const canvas = this.canvas;
    const decoder = this.decoder;
    const context = canvas?.getContext('2d');
    if (!canvas || !decoder || !context) return;
    const cached = this.cache[index];
    if (cached) {
      context.clearRect(0, 0, canvas.width, canvas.height);
      context.drawImage(cached, 0, 0, canvas.width, canvas.height);
      return;
    }
    this.decoding = true;
    try {
      const { image } = await decoder.decode({ frameIndex: index });
      if (this.destroyed) return image.close();
      const duration = image.duration;
      this.durations[index] = typeof duration === 'number' && duration > 0 ? duration / 1000 : 100;
      context.clearRect(0, 0, canvas.width, canvas.height);
      context.drawImage(image, 0, 0, canvas.width, canvas.height);
      image.close();
      if (this.budget.take(canvas.width * canvas.height * 4)) {
        const generation = this.generation;
        void createImageBitmap(canvas).then((bitmap) => {
          if (generation !== this.generation || this.cache[index]) bitmap.close();
          else this.cache[index] = bitmap;
        });
      }
    } finally {
      this.decoding = false;
    }
  }

  private dropCache(): void {
    this.generation += 1;
    for (const bitmap of this.cache) bitmap?.close();
    this.cache = this.cache.map(() => null);
    this.budget.reset();
  }

  private freeze(paused: boolean): void {
    const image = this.image;
    if (!image) return;
    if (paused) {
      if (this.poster || !image.complete || image.naturalWidth === 0) return;
      const poster = document.createElement('canvas');
      poster.width = image.naturalWidth;
      poster.height = image.naturalHeight;
      poster.getContext('2d')?.drawImage(image, 0, 0);
      this.poster = poster;
      image.style.visibility = 'hidden';
      this.element.append(poster);
    } else if (this.poster) {
      this.poster.remove();
      this.poster = null;
      image.style.removeProperty('visibility');
    }
  }
}
