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
