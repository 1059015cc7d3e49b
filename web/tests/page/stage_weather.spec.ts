import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, test } from './fixtures';

type Rect = { id: string; x: number; y: number; width: number; height: number };

async function openWinterStage(
  openPage: (file: string, prepare?: () => void) => Promise<Page>,
  page: Page,
  settings: Record<string, unknown> = {},
): Promise<void> {
  await page.setViewportSize({ width: 1920, height: 1080 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://platforms'))).toBe(1);
  await page.evaluate(
    (extra) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [], mode: 'play', settings: { locale: 'en', weather: 'winter', ...extra } }),
    settings,
  );
}

const platforms = (page: Page, list: { id: string; x: number; y: number; width: number }[]) =>
  page.evaluate((value) => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', value), list);

const drifts = (page: Page) =>
  page.locator('.wx-p').evaluateAll((elements) =>
    elements.map((element) => ({ left: parseFloat((element as HTMLElement).style.left), width: parseFloat((element as HTMLElement).style.width) })),
  );

test.describe('winter weather on the top stage', () => {
  test.describe.configure({ timeout: 60_000 });

  test('a 1080p stage at normal intensity gets 340 flakes on one canvas, and heavy snow never more than 700', async ({ openPage, page }) => {
    await openWinterStage(openPage, page);
    await expect(page.locator('canvas.wx-canvas')).toHaveAttribute('data-flakes', '340');
    await page.evaluate(() =>
      window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [], mode: 'play', settings: { locale: 'en', weather: 'winter', weatherIntensity: 'heavy' } }),
    );
    await expect(page.locator('canvas.wx-canvas')).toHaveAttribute('data-flakes', '580');
    await page.setViewportSize({ width: 2880, height: 1620 });
    await page.evaluate(() =>
      window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [], mode: 'play', settings: { locale: 'en', weather: 'winter', weatherIntensity: 'heavy' } }),
    );
    await expect(page.locator('canvas.wx-canvas')).toHaveAttribute('data-flakes', '700');
    await expect(page.locator('canvas.wx-canvas')).toHaveCount(1);
  });

  test('a drift follows its window, keeps what it still covers, and goes with the window', async ({ openPage, page }) => {
    await openWinterStage(openPage, page);
    await platforms(page, [{ id: '41', x: 300, y: 500, width: 600 }]);
    await expect.poll(() => drifts(page)).toEqual([
      { left: 298, width: 604 },
      { left: -2, width: 1924 },
    ]);
    await platforms(page, [{ id: '41', x: 400, y: 500, width: 600 }]);
    expect(await drifts(page)).toEqual([
      { left: 398, width: 604 },
      { left: -2, width: 1924 },
    ]);
    await platforms(page, []);
    expect(await drifts(page)).toEqual([{ left: -2, width: 1924 }]);
  });

  test('a pile is drawn where its drift lies, on the window top and along the floor, and drawn again in a new light', async ({ openPage, page }) => {
    await openWinterStage(openPage, page);
    await platforms(page, [{ id: '41', x: 300, y: 500, width: 600 }]);
    // Five minutes bring the window's pile to its greatest depth; the floor's is deep too, or thin
    // again where the plough has come by (it comes after four to seven minutes).
    await page.clock.runFor(300_000);
    // The snow of each pile's picture, in page pixels: its box, the whole-pixel columns without
    // any between its ends, and the brightness of its body: the median over its snow, as a single
    // pixel may fall on the highlight, a dent or a sparkle, which keep their colour in any light.
    const piles = () =>
      page.locator('.wx-p canvas').evaluateAll((canvases) =>
        canvases.map((element) => {
          const canvas = element as HTMLCanvasElement;
          const box = canvas.getBoundingClientRect();
          const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
          const [sx, sy] = [canvas.width / box.width, canvas.height / box.height];
          let [top, bottom, left, right] = [Infinity, -Infinity, Infinity, -Infinity];
          const columns = new Set<number>();
          const brightness: number[] = [];
          for (let y = 0; y < canvas.height; y++) {
            for (let x = 0; x < canvas.width; x++) {
              const at = (y * canvas.width + x) * 4;
              if (data[at + 3]! < 200) continue;
              [top, bottom, left, right] = [Math.min(top, y), Math.max(bottom, y), Math.min(left, x), Math.max(right, x)];
              columns.add(Math.floor(x / sx));
              brightness.push(data[at]! + data[at + 1]! + data[at + 2]!);
            }
          }
          brightness.sort((a, b) => a - b);
          return {
            top: box.top + top / sy,
            bottom: box.top + (bottom + 1) / sy,
            left: box.left + left / sx,
            right: box.left + (right + 1) / sx,
            gaps: Math.floor(right / sx) - Math.floor(left / sx) + 1 - columns.size,
            brightness: brightness[brightness.length >> 1] ?? 0,
          };
        }),
      );
    const [windowPile, floorPile] = await piles();
    // The window's pile lies on its top from end to end (its rounded ends reach 2 px beyond),
    // the floor's along the whole bottom edge.
    expect(windowPile!.gaps).toBe(0);
    expect(Math.abs(windowPile!.left - 299)).toBeLessThanOrEqual(2);
    expect(Math.abs(windowPile!.right - 901)).toBeLessThanOrEqual(2);
    expect(windowPile!.bottom).toBeGreaterThan(499);
    expect(windowPile!.top).toBeGreaterThan(460);
    expect(floorPile!.gaps).toBe(0);
    expect([floorPile!.left <= 0, floorPile!.right >= 1920, floorPile!.bottom >= 1080]).toEqual([true, true, true]);
    await page.clock.setSystemTime(new Date(2026, 11, 18, 22, 0));
    await page.clock.runFor(3100);
    // The window's pile no longer grows, so only the new light draws it again.
    const [night] = await piles();
    expect(night!.brightness).toBeLessThan(windowPile!.brightness - 60);
  });

  test('the build button appears over a deep drift after the pointer rests there, and takes the mouse as "ui:wx"', async ({ openPage, page }) => {
    await openWinterStage(openPage, page);
    await platforms(page, []);
    await page.clock.runFor(60_000);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://cursor', { x: 900, y: 1074 }));
    await page.clock.runFor(700);
    const button = page.locator('.wx-build');
    await expect(button).toHaveAttribute('aria-label', 'Build a snowman here');
    await page.clock.runFor(200);
    const rects = await page.evaluate(() => {
      const lists = window.__TUMBLEBY_FAKE__.callsOf('stage_set_hit_rects').map((c) => (c.body as { rects: Rect[] }).rects);
      return lists.at(-1) ?? [];
    });
    const ui = rects.find((rect) => rect.id === 'ui:wx');
    expect(ui).toBeDefined();
    const box = (await button.boundingBox())!;
    expect(ui!.x).toBeLessThanOrEqual(box.x);
    expect(ui!.x + ui!.width).toBeGreaterThanOrEqual(box.x + box.width);
    await button.click();
    await expect(page.locator('.wx-man')).toHaveCount(1);
    await expect(button).toHaveCount(0);
    await page.clock.runFor(2000);
    await page.screenshot({ path: test.info().outputPath('winter.png') });
  });
});
