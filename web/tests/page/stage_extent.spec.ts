// The extent marks on the shipped stage page: two transparent pixels WebKit counts in every
// frame's damage, so that a frame drawn with damage tracking repaints the box around all the
// stage shows, not only what moved (a character standing still beside one that walks would
// vanish). They follow what the stage shows, and stand still when it does.
import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, stillCharacter, test, walkingCharacter } from './fixtures';

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

interface StageProbe {
  views: Map<string, { slideTo(x: number, y: number, ms: number): Promise<void> }>;
}

const WALKER = walkingCharacter('walker', { x: 900, y: 600, size: 100 }, 200);

async function openStage(
  page: Page,
  openPage: (file: string, prepare?: () => void) => Promise<Page>,
  overlays: unknown[],
  damageDrawing = true,
): Promise<void> {
  await page.setViewportSize({ width: 1600, height: 700 });
  // The program says so before the page runs where it draws with damage tracking.
  if (damageDrawing) await page.addInitScript(() => ((window as unknown as { __TUMBLEBY_DAMAGE_DRAWING__: boolean }).__TUMBLEBY_DAMAGE_DRAWING__ = true));
  // Every roll 0.9: the walker heads right and keeps walking.
  await page.addInitScript(() => (Math.random = () => 0.9));
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'edit', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  await page.evaluate((list) => {
    // No weather: its snow covers the whole stage.
    window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'en', weather: 'off' } });
    window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
  }, overlays);
  await expect(page.locator('#stage .ov')).toHaveCount(overlays.length);
}

/** The box from the first mark's top left to the second mark's bottom right. */
const marked = (page: Page): Promise<Box> =>
  page.evaluate(() => {
    const [start, end] = [...document.querySelectorAll('.extent-mark')].map((mark) => mark.getBoundingClientRect());
    return { left: start!.left, top: start!.top, right: end!.right, bottom: end!.bottom };
  });

const boxOf = (page: Page, selector: string): Promise<Box> =>
  page.evaluate((query) => {
    const r = document.querySelector(query)!.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, selector);

function expectInside(inner: Box, outer: Box): void {
  expect(inner.left).toBeGreaterThanOrEqual(outer.left);
  expect(inner.top).toBeGreaterThanOrEqual(outer.top);
  expect(inner.right).toBeLessThanOrEqual(outer.right);
  expect(inner.bottom).toBeLessThanOrEqual(outer.bottom);
}

test('the marks are images WebKit composites on their own, beside the stage root', async ({ openPage, page }) => {
  await openStage(page, openPage, [stillCharacter('still', 'cat', { x: 100, y: 500, size: 100 })]);
  const marks = await page.evaluate(() =>
    [...document.querySelectorAll('.extent-mark')].map((mark) => {
      const style = getComputedStyle(mark);
      let fixedAncestor = false;
      for (let up = mark.parentElement; up; up = up.parentElement) fixedAncestor ||= getComputedStyle(up).position === 'fixed';
      const image = mark as HTMLImageElement;
      return {
        tag: mark.localName,
        decoded: image.complete && image.naturalWidth === 1,
        willChange: style.willChange,
        opacity: style.opacity,
        plain: style.backgroundImage === 'none' && style.borderRadius === '0px' && style.borderStyle === 'none',
        fixedAncestor,
        onTop: style.zIndex,
      };
    }),
  );
  // A directly composited image is whole in every frame's damage; inside a fixed ancestor
  // WebKit would paint it into that layer instead.
  expect(marks).toEqual(
    Array(2).fill({ tag: 'img', decoded: true, willChange: 'transform', opacity: '1', plain: true, fixedAncestor: false, onTop: '2147483647' }),
  );
});

test('the marks hold a still character and a walker walking away from it, and a bubble above them', async ({ openPage, page }) => {
  await openStage(page, openPage, [stillCharacter('still', 'cat', { x: 100, y: 500, size: 100 }), WALKER]);
  const still = await boxOf(page, '.ov[data-id="still"]');
  const lastRight: number[] = [];
  for (let step = 0; step < 4; step += 1) {
    await page.clock.runFor(400);
    const box = await marked(page);
    expectInside(still, box);
    expectInside(await boxOf(page, '.ov[data-id="walker"]'), box);
    lastRight.push(box.right);
  }
  // The walker went right and the marks with it.
  expect(lastRight[3]!).toBeGreaterThan(lastRight[0]! + 200);

  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://tip', { overlayId: 'still', text: 'Hello there, this is a bubble' }));
  await expect(page.locator('#stage .tip')).toHaveCount(1);
  await page.clock.runFor(50);
  expectInside(await boxOf(page, '#stage .tip'), await marked(page));
});

test('a slide is held where it ends from its start; the marks stand still while nothing moves', async ({ openPage, page }) => {
  await openStage(page, openPage, [stillCharacter('a', 'cat', { x: 100, y: 500, size: 100 }), stillCharacter('b', 'dog', { x: 300, y: 500, size: 100 })]);
  await page.clock.runFor(1500);
  const before = await marked(page);
  expect(before.right).toBeLessThan(600);
  await page.evaluate(() => {
    const host = (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage;
    void host.views.get('b')!.slideTo(1300, 400, 800);
  });
  await page.clock.runFor(20);
  const sliding = await marked(page);
  expect(sliding.right).toBeGreaterThanOrEqual(1400);
  expect(sliding.top).toBeLessThanOrEqual(400);
  await page.clock.runFor(1500);

  // Resting: no mark moves, so WebKit is asked for no frame.
  const moves = await page.evaluate(async () => {
    let count = 0;
    const observer = new MutationObserver((records) => (count += records.length));
    for (const mark of document.querySelectorAll('.extent-mark')) observer.observe(mark, { attributes: true });
    (window as unknown as { __markMoves: () => number }).__markMoves = () => count;
    return count;
  });
  expect(moves).toBe(0);
  await page.clock.runFor(30_000);
  expect(await page.evaluate(() => (window as unknown as { __markMoves: () => number }).__markMoves())).toBe(0);
  expectInside(await boxOf(page, '.ov[data-id="b"]'), await marked(page));
});

test('a page the program draws without damage tracking has no marks and measures nothing', async ({ openPage, page }) => {
  await openStage(page, openPage, [stillCharacter('still', 'cat', { x: 100, y: 500, size: 100 }), WALKER], false);
  const measured = await page.evaluate(() => {
    let count = 0;
    const measure = Element.prototype.getBoundingClientRect;
    Element.prototype.getBoundingClientRect = function (this: Element) {
      if (this.closest('#stage')) count += 1;
      return measure.call(this);
    };
    (window as unknown as { __measured: () => number }).__measured = () => count;
    return count;
  });
  await page.clock.runFor(1200);
  expect(await page.locator('.extent-mark').count()).toBe(0);
  expect(await page.evaluate(() => (window as unknown as { __measured: () => number }).__measured())).toBe(measured);
});
