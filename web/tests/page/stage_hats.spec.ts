/// <reference types="node" />
// Hats worn by built-in characters, drawn by the real page from the shipped sprites and head
// anchors: the hat sits on the head whether the character stands still, walks or is mirrored.
import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, test } from './fixtures';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A placed built-in character built from its catalogue entry, as the native side sends it. */
async function builtIn(page: Page, slug: string, extra: Record<string, unknown>, state?: string): Promise<Record<string, unknown>> {
  return page.evaluate(
    async ({ slug, extra, state }) => {
      const file = (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; name: string; width: number; height: number; character: { defaultState: string; states: Record<string, { animation: { src: string } }> } }[] };
      const entry = file.entries.find((e) => e.slug === slug)!;
      const character = structuredClone(entry.character);
      for (const s of Object.values(character.states)) s.animation.src = `seed/${s.animation.src}`;
      if (state) character.defaultState = state;
      return {
        source: { assetId: `seed:${slug}`, slug, name: entry.name, assetType: 'svg', origin: 'builtin', character, width: entry.width, height: entry.height },
        displayId: 'display-0',
        size: 160,
        opacity: 1,
        speed: 1,
        ...extra,
      };
    },
    { slug, extra, state },
  );
}

/** Screen boxes of the head group and of the hat in one character's shown drawing. */
function headAndHat(page: Page, index: number): Promise<{ head: Box; hat: Box; hatId: string } | null> {
  return page.evaluate((i) => {
    const view = document.querySelectorAll('#stage .ov')[i];
    const svg = view?.shadowRoot?.querySelector('.r.on svg');
    const hat = svg?.querySelector<SVGGElement>('g[data-acc]');
    const head = hat?.parentElement as unknown as SVGGElement | undefined;
    if (!hat || !head) return null;
    const box = (element: Element) => {
      const r = element.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    // The head's own shape without the hat in it: its body drawing.
    hat.style.display = 'none';
    const headBox = box(head);
    hat.style.display = '';
    return { head: headBox, hat: box(hat), hatId: hat.getAttribute('data-acc')! };
  }, index);
}

test('a worn hat sits on the head of a still, a walking and a mirrored built-in character', async ({ openPage, page }) => {
  await page.setViewportSize({ width: 1200, height: 400 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'en' }, overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  const overlays = [
    await builtIn(page, 'pal', { id: 'still', x: 60, y: 240, petMode: false, accessories: { head: 'santa-hat' } }),
    await builtIn(page, 'sleepy-cat', { id: 'walker', x: 480, y: 240, petMode: true, accessories: { head: 'straw-hat' } }, 'walk'),
    await builtIn(page, 'tiny-robot', { id: 'mirrored', x: 960, y: 240, petMode: false, mirror: true, accessories: { head: 'party-cone' } }),
  ];
  await page.evaluate((list) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'en' } }), overlays);
  await expect.poll(() => page.locator('#stage .ov').evaluateAll((views) => views.filter((v) => v.shadowRoot?.querySelector('.r.on svg g[data-acc]')).length)).toBe(3);
  await page.clock.runFor(400);

  const expected = ['santa-hat', 'straw-hat', 'party-cone'];
  for (const [index, hatId] of expected.entries()) {
    const placed = await headAndHat(page, index);
    expect(placed?.hatId).toBe(hatId);
    const { head, hat } = placed!;
    // On top: the hat rises above the head and its brim reaches down onto it.
    expect(hat.y, hatId).toBeLessThan(head.y);
    expect(hat.y + hat.height, hatId).toBeGreaterThan(head.y);
    expect(hat.y + hat.height, hatId).toBeLessThan(head.y + head.height / 2);
    // Centred over the head, not beside it.
    const offset = hat.x + hat.width / 2 - (head.x + head.width / 2);
    expect(Math.abs(offset), hatId).toBeLessThan(head.width / 4);
  }
  await page.screenshot({ path: test.info().outputPath('hats.png') });

  // The walker really walks (far from the others, so no meeting stops it), and its hat goes
  // with it.
  const before = await headAndHat(page, 1);
  await page.clock.runFor(1000);
  const after = await headAndHat(page, 1);
  expect(Math.abs(after!.hat.x - before!.hat.x)).toBeGreaterThan(20);
  expect(after!.hat.x - after!.head.x).toBeCloseTo(before!.hat.x - before!.head.x, 0);
});
