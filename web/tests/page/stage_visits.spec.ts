import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, stillCharacter, test } from './fixtures';

const PAL = stillCharacter('c1', 'blob', { x: 500, y: 400, size: 120 });

function visit(id: string, extra: Record<string, unknown> = {}) {
  return {
    message: { id, kind: 'emote', emote: 'wave', from: { id: 'f-1', displayName: 'Ada', username: 'ada' }, characterSlug: 'no-such-pal', ...extra },
    overlayId: 'c1',
    sound: false,
  };
}

async function openStage(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page): Promise<void> {
  await page.setViewportSize({ width: 1000, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://pal-visit'))).toBe(1);
  await page.evaluate((pal) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [pal], mode: 'play', settings: { locale: 'en' } }), PAL);
  await expect(page.locator('#stage .ov')).toHaveCount(1);
}

const emitVisit = (page: Page, value: unknown) => page.evaluate((v) => window.__TUMBLEBY_FAKE__.emit('tumbleby://pal-visit', v), value);

test.describe('pal visits', () => {
  test('a visitor walks in beside the character and its bubble takes the mouse as "ui:pal"', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await emitVisit(page, visit('m1'));
    const bubble = page.locator('.tip.break.pal');
    await expect(bubble).toHaveCount(1);
    await expect(bubble).toHaveAttribute('aria-label', 'Message from Ada');
    await expect(bubble.locator('.big')).toHaveText('👋');
    await expect(page.locator('#stage .ov')).toHaveCount(2);
    await page.clock.runFor(200);
    const rects = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('stage_set_hit_rects').map((c) => (c.body as { rects: { id: string }[] }).rects).at(-1) ?? []);
    expect(rects.map((rect) => rect.id)).toContain('ui:pal');
  });

  test('nine visits in a row keep eight waiting', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await emitVisit(page, visit('m0'));
    await expect(page.locator('.tip.break.pal')).toHaveCount(1);
    for (let i = 1; i <= 9; i++) await emitVisit(page, visit(`m${i}`));
    await emitVisit(page, visit('m9'));
    await expect(page.locator('.tip.break.pal .more')).toHaveText('+8');
  });

  test('a bubble closes by itself after 25 s, but not while the pointer is over it', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await emitVisit(page, visit('m1'));
    const bubble = page.locator('.tip.break.pal');
    await expect(bubble).toHaveCount(1);
    await page.clock.runFor(24_000);
    await expect(bubble).toHaveCount(1);
    await page.clock.runFor(1_500);
    await expect(bubble).toHaveCount(0);

    await emitVisit(page, visit('m2'));
    await expect(bubble).toHaveCount(1);
    await bubble.hover();
    await page.clock.runFor(60_000);
    await expect(bubble).toHaveCount(1);
    await page.mouse.move(5, 5);
    await page.clock.runFor(9_000);
    await expect(bubble).toHaveCount(1);
    await page.clock.runFor(1_500);
    await expect(bubble).toHaveCount(0);
  });

  test('an answer is sent as pals_send with the sender and the emote, then the bubble says so', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.answer('pals_send', { ok: true }));
    await emitVisit(page, visit('m1'));
    await page.locator('.tip.break.pal button.re', { hasText: '❤️' }).click();
    await expect(page.locator('.tip.break.pal .note')).toHaveText('Sent ✓');
    const sent = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('pals_send').map((c) => c.body));
    expect(sent).toEqual([{ input: { to: 'f-1', kind: 'emote', emote: 'heart' } }]);
  });

  test('a refused answer shows the reason and lets the user try again; an invitation offers quick phrases', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('pals_send', 'You are sending too fast'));
    await emitVisit(page, visit('m1', { kind: 'phrase', phrase: 'coffee' }));
    const busy = page.locator('.tip.break.pal button.phrase-re', { hasText: 'Busy right now' });
    await busy.click();
    await expect(page.locator('.tip.break.pal .note.err')).toHaveText('You are sending too fast');
    await expect(busy).toBeEnabled();
    const sent = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('pals_send').map((c) => c.body));
    expect(sent).toEqual([{ input: { to: 'f-1', kind: 'phrase', phrase: 'busy' } }]);
  });

  test('a reset of the pals connection drops every visit', async ({ openPage, page }) => {
    await openStage(openPage, page);
    await emitVisit(page, visit('m1'));
    await emitVisit(page, visit('m2'));
    await expect(page.locator('.tip.break.pal')).toHaveCount(1);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://pals-reset', null));
    await page.clock.runFor(2000);
    await expect(page.locator('.tip.break.pal')).toHaveCount(0);
    await expect(page.locator('#stage .ov')).toHaveCount(1);
  });
});
