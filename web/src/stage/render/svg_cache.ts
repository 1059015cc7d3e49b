// The texts of SVG files, fetched once and kept for the 64 files used most recently.
import { resolveFileUrl } from '../../bridge';

export const SVG_CACHE_LIMIT = 64;

type Fetch = (url: string) => Promise<{ ok: boolean; status: number; text(): Promise<string> }>;

export class SvgTextCache {
  private readonly entries = new Map<string, Promise<string>>();

  constructor(
    private readonly fetcher: Fetch = (url) => fetch(url),
    private readonly resolve: (path: string) => string = resolveFileUrl,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  load(path: string): Promise<string> {
    const url = this.resolve(path);
    if (!url) return Promise.reject(new Error('blocked file reference'));
    const hit = this.entries.get(url);
    if (hit) {
      this.entries.delete(url);
      this.entries.set(url, hit);
      return hit;
    }
    const promise = this.fetcher(url).then((response) => {
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return response.text();
    });
    this.entries.set(url, promise);
    promise.catch(() => {
      if (this.entries.get(url) === promise) this.entries.delete(url);
    });
    while (this.entries.size > SVG_CACHE_LIMIT) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
    return promise;
  }
}

export const svgTexts = new SvgTextCache();
