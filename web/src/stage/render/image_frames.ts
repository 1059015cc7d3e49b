// Rules of decoded-image playback: content sniffing, frame delays and the frame-cache budget.

export const RENDERER_CACHE_BYTES = 24 * 1024 * 1024;
export const PAGE_CACHE_BYTES = 128 * 1024 * 1024;

export function sniffImageType(bytes: Uint8Array, contentType: string | null): string {
  const ascii = (offset: number, text: string) =>
    [...text].every((char, i) => bytes[offset + i] === char.charCodeAt(0));
  if (ascii(0, 'GIF')) return 'image/gif';
  if (bytes[0] === 0x89 && ascii(1, 'PNG')) return 'image/png';
  if (ascii(0, 'RIFF') && ascii(8, 'WE')) return 'image/webp';
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return 'image/jpeg';
  return contentType || 'image/gif';
}

/** A frame's delay in ms: 100 for missing or too short durations, divided by the speed. */
export function frameDelay(durationMs: number | undefined, speed: number): number {
  const base = typeof durationMs === 'number' && durationMs > 10 ? durationMs : 100;
  return base / Math.max(0.1, speed);
}

/** Canvas pixels for a CSS size: at most two device pixels per CSS pixel. */
export function canvasPixels(css: number, devicePixelRatio: number): number {
  return Math.max(1, Math.round(css * Math.min(2, devicePixelRatio)));
}

/** Counts cached frame bytes for one renderer against its own and the page's limit. */
export class FrameBudget {
  private static pageBytes = 0;
  private bytes = 0;
  private stopped = false;

  static get pageTotal(): number {
    return FrameBudget.pageBytes;
  }

  /** Whether a frame of `cost` bytes may be cached; counts it when so. */
  take(cost: number): boolean {
    if (this.stopped) return false;
    if (this.bytes + cost > RENDERER_CACHE_BYTES || FrameBudget.pageBytes + cost > PAGE_CACHE_BYTES) {
      this.stopped = true;
      return false;
    }
    this.bytes += cost;
    FrameBudget.pageBytes += cost;
    return true;
  }

  /** Gives everything back and allows caching again. */
  reset(): void {
    FrameBudget.pageBytes = Math.max(0, FrameBudget.pageBytes - this.bytes);
    this.bytes = 0;
    this.stopped = false;
  }
}
