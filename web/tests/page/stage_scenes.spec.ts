import type { Page } from '@playwright/test';
import { bubblePayload, expect, PAGE_START, pauseClock, test } from './fixtures';

const SPRITE = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>');

const PAL = {
  id: 'c1',
  source: {
    assetId: 'seed:blob',
    slug: 'blob',
    assetType: 'svg',
    origin: 'builtin',
    character: {
      defaultState: 'idle',
      baseSize: { width: 100, height: 100 },
      states: { idle: { animation: { type: 'svg', src: SPRITE } } },
      behaviors: [],
    },
  },
  displayId: 'display-0',
  x: 300,
  y: 400,
  size: 100,
  petMode: true,
};

type Rect = { id: string; x: number; y: number; width: number; height: number };

async function openStage(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page): Promise<void> {
  await page.setViewportSize({ width: 800, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://break-reminder'))).toBe(1);
  await page.evaluate(
    (pal) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [pal], mode: 'play', settings: { locale: 'en' } }),
    PAL,
  );
  await expect(page.locator('#stage .ov')).toHaveCount(1);
}

const WATER_BREAK = bubblePayload({ id: 'break:water', kind: 'water', title: 'Water break', text: 'Have a glass of water <b>now</b>', emoji: '💧' });

const lastRects = (page: Page) =>
  page.evaluate(() => {
    const lists = window.__TUMBLEBY_FAKE__.callsOf('stage_set_hit_rects').map((c) => (c.body as { rects: Rect[] }).rects);
    return lists.at(-1) ?? [];
  });

test('a break reminder shows its texts over the character, takes the mouse as "ui:break" in play mode, and OK answers "done"', async ({
  openPage,
  page,
}) => {
  await openStage(openPage, page);
  await page.evaluate((reminder) => window.__TUMBLEBY_FAKE__.emit('tumbleby://break-reminder', reminder), WATER_BREAK);
  const bubble = page.locator('#stage .tip.break[data-kind="water"]');
  await expect(bubble).toHaveCount(1);
  await expect(bubble.locator('.kick')).toHaveText('Water break');
  // Text, never markup.
  await expect(bubble.locator('.main')).toHaveText('Have a glass of water <b>now</b>');
  expect(await bubble.locator('b').count()).toBe(0);
  await expect(bubble).toHaveAttribute('data-for', 'c1');

  await page.clock.runFor(300);
  const rects = await lastRects(page);
  const ui = rects.find((rect) => rect.id === 'ui:break');
  expect(ui).toBeDefined();
  const box = (await bubble.boundingBox())!;
  expect(ui).toEqual({
    id: 'ui:break',
    x: Math.round(box.x - 4),
    y: Math.round(box.y - 4),
    width: Math.round(box.width + 8),
    height: Math.round(box.height + 8),
  });
  // In play mode the character itself is not clickable; only the bubble is.
  expect(rects.map((rect) => rect.id)).toEqual(['ui:break']);

  await bubble.locator('button.ok').click();
  await expect
    .poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('reminder_action').map((c) => c.body)))
    .toEqual([{ id: 'break:water', action: 'done' }]);
  await page.clock.runFor(400);
  await expect(page.locator('#stage .tip.break')).toHaveCount(0);
  expect((await lastRects(page)).some((rect) => rect.id === 'ui:break')).toBe(false);
});

for (const { reducedMotion, bursts } of [
  { reducedMotion: 'no-preference' as const, bursts: 1 },
  { reducedMotion: 'reduce' as const, bursts: 0 },
]) {
  test(`a reminder answered "done" bursts unless motion is reduced (${reducedMotion})`, async ({ openPage, page }) => {
    await page.emulateMedia({ reducedMotion });
    await openStage(openPage, page);
    await page.evaluate((reminder) => window.__TUMBLEBY_FAKE__.emit('tumbleby://break-reminder', reminder), WATER_BREAK);
    await page.locator('#stage .tip.break button.ok').click();
    await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('reminder_action').length)).toBe(1);
    await expect(page.locator('#stage .burst')).toHaveCount(bursts);
  });
}

test('snoozing a reminder offers four chips and sends the chosen minutes; the next queued reminder opens after it', async ({
  openPage,
  page,
}) => {
  await openStage(openPage, page);
  const reminder = (id: string, kind: string) => ({ id, kind, title: `T ${id}`, text: `X ${id}`, okLabel: 'OK', snoozeLabel: 'Snooze', snoozeMin: 10 });
  await page.evaluate((list) => list.forEach((p) => window.__TUMBLEBY_FAKE__.emit('tumbleby://break-reminder', p)), [
    reminder('break:eyes', 'eyes'),
    reminder('ann-1', 'announce'),
    reminder('ann-1', 'announce'),
  ]);
  const bubble = page.locator('#stage .tip.break');
  await expect(bubble).toHaveCount(1);
  await expect(bubble.locator('.more')).toHaveText('+1');

  await bubble.locator('button.snooze').click();
  await expect(bubble.locator('.ask')).toHaveText('Snooze for…');
  await expect(bubble.locator('button.chip')).toHaveText(['5 min', '15 min', '30 min', '1 h']);
  await bubble.locator('button.chip', { hasText: '15 min' }).click();
  await expect
    .poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('reminder_action').map((c) => c.body)))
    .toEqual([{ id: 'break:eyes', action: 'snooze', minutes: 15 }]);

  await page.clock.runFor(500);
  const next = page.locator('#stage .tip.break.custom[data-kind="announce"]');
  await expect(next).toHaveCount(1);
  await expect(next.locator('.kick')).toHaveText('News');
  await expect(next.locator('.t')).toHaveText('X ann-1');
  await next.locator('button.snooze').click();
  await expect
    .poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('announcement_action').map((c) => c.body)))
    .toEqual([{ id: 'ann-1', action: 'dismiss' }]);
});
