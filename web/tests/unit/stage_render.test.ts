// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { framesDelay } from '../../src/stage/render/frames_renderer';
import { hatFragment, placeHat, spriteFileName, type HeadAnchor } from '../../src/stage/render/hats';
import { canvasPixels, frameDelay, FrameBudget, sniffImageType } from '../../src/stage/render/image_frames';
import { sanitizeSvg } from '../../src/stage/render/sanitize_svg';
import { SvgTextCache } from '../../src/stage/render/svg_cache';

describe('SVG text cache', () => {
  function counting(failing = new Set<string>()) {
    const fetched: string[] = [];
    const cache = new SvgTextCache(
      async (url) => {
        fetched.push(url);
        return { ok: !failing.has(url), status: failing.has(url) ? 404 : 200, text: async () => `<svg>${url}</svg>` };
      },
      (path) => (path.startsWith('//') ? '' : `/seed/${path}`),
    );
    return { cache, fetched };
  }

  it('evicts the least recently used file when a 65th arrives', async () => {
    const { cache, fetched } = counting();
    for (let i = 0; i < 64; i++) await cache.load(`${i}.svg`);
    await cache.load('0.svg');
    await cache.load('64.svg');
    expect(cache.size).toBe(64);
    fetched.length = 0;
    await cache.load('0.svg');
    await cache.load('1.svg');
    expect(fetched).toEqual(['/seed/1.svg']);
  });

  it('fetches a failed file again next time, and refuses blocked references without fetching', async () => {
    const { cache, fetched } = counting(new Set(['/seed/bad.svg']));
    await expect(cache.load('bad.svg')).rejects.toThrow('HTTP 404');
    await expect(cache.load('bad.svg')).rejects.toThrow('HTTP 404');
    expect(fetched).toEqual(['/seed/bad.svg', '/seed/bad.svg']);
    await expect(cache.load('//share/x.svg')).rejects.toThrow('blocked file reference');
    expect(fetched).toHaveLength(2);
  });
});

describe('image playback rules', () => {
  const bytes = (...parts: (string | number)[]) =>
    new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : [part])));

  it.each([
    { name: 'GIF', data: bytes('GIF89a'), type: 'image/gif' },
    { name: 'PNG', data: bytes(0x89, 'PNG'), type: 'image/png' },
    { name: 'WebP', data: bytes('RIFF', 0, 0, 0, 0, 'WEBP'), type: 'image/webp' },
    { name: 'JPEG', data: bytes(0xff, 0xd8, 0xff), type: 'image/jpeg' },
    { name: 'unknown with a content type', data: bytes('xx'), contentType: 'image/avif', type: 'image/avif' },
    { name: 'unknown without one', data: bytes('xx'), type: 'image/gif' },
  ])('sniffs $name', ({ data, contentType, type }) => {
    expect(sniffImageType(data, contentType ?? null)).toBe(type);
  });

  it.each([
    { duration: 0, speed: 1, delay: 100 },
    { duration: 10, speed: 1, delay: 100 },
    { duration: 11, speed: 1, delay: 11 },
    { duration: undefined, speed: 2, delay: 50 },
    { duration: 40, speed: 0.01, delay: 400 },
  ])('a frame of $duration ms at speed $speed waits $delay ms', ({ duration, speed, delay }) => {
    expect(frameDelay(duration, speed)).toBeCloseTo(delay);
  });

  it.each([
    { fps: 0, delay: 1000 / 12 },
    { fps: 120, delay: 1000 / 60 },
    { fps: 0.5, delay: 1000 },
    { fps: 24, delay: 1000 / 24 },
  ])('frames at $fps fps wait $delay ms', ({ fps, delay }) => {
    expect(framesDelay(fps, 1)).toBeCloseTo(delay);
  });

  it('caches at most 39 frames of a 200 by 200 image at device pixel ratio 2, and gives them back', () => {
    const side = canvasPixels(200, 2);
    expect(canvasPixels(200, 3)).toBe(400);
    const cost = side * side * 4;
    expect(cost).toBe(640_000);
    const budget = new FrameBudget();
    let cached = 0;
    while (budget.take(cost)) cached += 1;
    expect(cached).toBe(39);
    expect(budget.take(1)).toBe(false);
    budget.reset();
    expect(FrameBudget.pageTotal).toBe(0);
    expect(budget.take(cost)).toBe(true);
    budget.reset();
  });

  it('the page budget of 128 MiB is shared by every renderer', () => {
    const budgets = Array.from({ length: 6 }, () => new FrameBudget());
    const mib = 1024 * 1024;
    expect(budgets.slice(0, 5).every((budget) => budget.take(24 * mib))).toBe(true);
    expect(budgets[5]!.take(9 * mib)).toBe(false);
    expect(budgets[5]!.take(8 * mib)).toBe(false);
    for (const budget of budgets) budget.reset();
    expect(FrameBudget.pageTotal).toBe(0);
  });
});

describe('worn hats', () => {
  const anchors: Record<string, HeadAnchor> = { 'cat-idle.svg': { t: 'head', x: 50, y: 20, r: -8, s: 0.5, hide: ['tuft'] } };
  const drawing = () =>
    sanitizeSvg(
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><g class="body"><g class="head"><g class="tuft"/></g></g></svg>',
    );

  it('knows sprites by file name', () => {
    expect(spriteFileName('seed/sprites/cat-idle.svg?v=3#x')).toBe('cat-idle.svg');
  });

  it('puts a hat on the head, hiding what it covers; a second hat replaces the first and restores it', () => {
    const root = drawing();
    placeHat(root, 'cat-idle.svg', 'santa-hat', anchors);
    const hat = root.querySelector('g.head > g[data-acc]')!;
    expect(hat.getAttribute('data-acc')).toBe('santa-hat');
    expect(hat.getAttribute('transform')).toBe('translate(50 20) rotate(-8) scale(0.5)');
    expect((root.querySelector('g.tuft') as SVGElement).style.display).toBe('none');
    placeHat(root, 'cat-idle.svg', 'crown', anchors);
    expect(root.querySelectorAll('g[data-acc]')).toHaveLength(1);
    expect(root.querySelector('g[data-acc]')!.getAttribute('data-acc')).toBe('crown');
    placeHat(root, 'cat-idle.svg', null, anchors);
    expect(root.querySelector('g[data-acc]')).toBeNull();
    expect(root.querySelector('g.tuft')!.hasAttribute('data-acc-hidden')).toBe(false);
    expect((root.querySelector('g.tuft') as SVGElement).style.display).toBe('');
  });

  it('wears nothing on a sprite without an anchor row', () => {
    const root = drawing();
    placeHat(root, 'dog.svg', 'crown', anchors);
    expect(root.querySelector('g[data-acc]')).toBeNull();
  });

  it('gives every copy of a hat its own gradient ids', () => {
    const first = hatFragment('snow-beanie')!;
    const second = hatFragment('snow-beanie')!;
    const ids = (text: string) => [...text.matchAll(/id="([^"]+)"/g)].map((m) => m[1]);
    expect(ids(first)).not.toEqual(ids(second));
    for (const text of [first, second]) {
      const id = ids(text)[0]!;
      expect(text).toContain(`url(#${id})`);
    }
  });
});
