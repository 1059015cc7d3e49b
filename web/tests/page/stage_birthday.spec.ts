import type { Page } from '@playwright/test';
import { expect, PAGE_START, test } from './fixtures';

const SPRITE = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>');
const still = { animation: { type: 'svg', src: SPRITE } };

const PAL = {
  id: 'c1',
  source: {
    assetId: 'seed:blob',
    slug: 'blob',
    assetType: 'svg',
    origin: 'local',
    character: {
      defaultState: 'idle',
      baseSize: { width: 100, height: 100 },
      states: { idle: still, party: still, tea: still },
      behaviors: [],
      lines: { en: { birthday: ['A party for {name}!'] } },
    },
  },
  displayId: 'display-0',
  x: 300,
  y: 400,
  size: 100,
  petMode: true,
};

type Options = { locale?: string; overlays?: unknown[]; layer?: string; primary?: boolean; start?: Date };

async function openStage(openPage: (file: string, prepare?: () => void, start?: Date) => Promise<Page>, page: Page, options: Options = {}) {
  await page.setViewportSize({ width: 800, height: 600 });
  const ready = {
    label: `stage-0-${options.layer ?? 'top'}`,
    displayId: 'display-0',
    layer: options.layer ?? 'top',
    mode: 'play',
    overlays: options.overlays ?? [PAL],
    // No weather: its moments would start animations of their own on a December stage.
    settings: { locale: options.locale ?? 'en', weather: 'off' },
  };
  const snapshot = { displays: [{ id: 'display-0', primary: options.primary ?? true }] };
  await page.addInitScript(
    ([info, state]) => {
      (window as unknown as { __ready: unknown }).__ready = info;
      (window as unknown as { __snapshot: unknown }).__snapshot = state;
    },
    [ready, snapshot] as const,
  );
  await openPage(
    'stage.html',
    () => {
      const w = window as unknown as { __ready: unknown; __snapshot: unknown };
      window.__TUMBLEBY_FAKE__.answer('stage_ready', w.__ready).answer('get_state', w.__snapshot);
    },
    options.start,
  );
  const start = options.start ?? PAGE_START;
  await page.clock.pauseAt(new Date(start.getTime() + 1000));
}

const stateOf = (page: Page) =>
  page.evaluate(() => (window as unknown as { __tumblebyStage: { views: Map<string, { state: string }> } }).__tumblebyStage.views.get('c1')?.state);

const tipText = (page: Page) => page.locator('#stage .tip.say').textContent({ timeout: 1000 }).catch(() => null);

const celebration = (extra: Record<string, unknown> = {}) => ({
  id: 'party-1',
  name: 'Ada',
  age: 30,
  replay: false,
  host: true,
  durationMs: 50000,
  ...extra,
});

async function celebrate(page: Page, payload: unknown) {
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://birthday'))).toBe(1);
  await page.evaluate((p) => window.__TUMBLEBY_FAKE__.emit('tumbleby://birthday', p), payload);
}

test('a hosted show speaks at 1.5, 16 and 31 s, toasts at 11.5 s, and leaves nothing running at its end', async ({ openPage, page }) => {
  await openStage(openPage, page);
  await expect(page.locator('#stage .ov')).toHaveCount(1);
  const before = await page.evaluate(() => document.getAnimations().length);
  await celebrate(page, celebration());

  const layer = page.locator('#stage .bday[data-bday="party-1"]');
  await expect(layer).toHaveCount(1);
  await expect(layer).toHaveClass(/adult/);
  await expect(layer.locator('.bday-banner .title')).toHaveText('Happy birthday, Ada! 🎂');
  await expect(layer.locator('.bday-banner .subtitle')).toHaveText('Happy 30th birthday! 🎉');
  await expect(layer.locator('.digit')).toHaveText(['3', '0']);  // one copy on a stage up to 1100 px
  await expect(layer.locator('svg.cake text.numeral')).toHaveText(['3', '0']);
  await expect(layer.locator('.firework')).toHaveCount(7);
  await expect(layer.locator('.piece')).toHaveCount(144);  // 72 pieces, each in both halves of its sheet
  await expect.poll(() => stateOf(page)).toBe('party');

  const at = async (ms: number) => page.clock.runFor(ms);
  await at(1400);
  expect(await tipText(page)).toBeNull();
  await at(100);
  await expect(page.locator('#stage .tip.say')).toHaveText('A party for Ada!');
  await at(10_000);  // 11.5 s
  await expect(page.locator('#stage .tip.say')).toHaveText('Cheers! Tea is on me! 🫖');
  expect(await stateOf(page)).toBe('tea');
  await at(4400);  // 15.9 s
  await expect(page.locator('#stage .tip.say')).toHaveCount(0);
  await at(100);  // 16 s
  await expect(page.locator('#stage .tip.say')).toHaveText('Happy birthday, Ada! 🎂');
  await at(14_900);  // 30.9 s
  await expect(page.locator('#stage .tip.say')).toHaveCount(0);
  await at(100);  // 31 s
  await expect(page.locator('#stage .tip.say')).toHaveText('30! What a wonderful milestone! 🎉');

  await at(19_000);  // 50 s: the show ends; the layer fades and goes
  await at(1100);
  await expect(page.locator('#stage .bday')).toHaveCount(0);
  expect(await page.evaluate(() => document.getAnimations().length)).toBe(before);
});

test('the same celebration twice plays once, a short show has no toast, and a guest stage without characters shows nothing', async ({
  openPage,
  page,
}) => {
  await openStage(openPage, page);
  await celebrate(page, celebration({ age: null, name: '', durationMs: 15000 }));
  await expect(page.locator('#stage .bday')).toHaveClass(/generic/);
  await expect(page.locator('#stage .bday-banner .title')).toHaveText('Happy birthday! 🎂');
  await expect(page.locator('#stage .bday-banner .subtitle')).toHaveText('Many happy returns! 🎉');
  await expect(page.locator('#stage .bday svg.cake rect.candle')).toHaveCount(3);
  await page.clock.runFor(5000);
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://birthday', { id: 'party-1', host: true, durationMs: 15000 }));
  await page.clock.runFor(6500);  // 11.5 s: no toast in a 15 s show
  await expect(page.locator('#stage .tip.say')).toHaveCount(0);
  await page.clock.runFor(3500);  // 15 s after the first start: the one show ends
  await page.clock.runFor(1100);
  await expect(page.locator('#stage .bday')).toHaveCount(0);
});

test('a stage that is not the host and has no characters stays empty', async ({ openPage, page }) => {
  await openStage(openPage, page, { overlays: [], layer: 'normal' });
  await celebrate(page, celebration({ host: false }));
  await page.clock.runFor(2000);
  await expect(page.locator('#stage .bday')).toHaveCount(0);
  await expect(page.locator('#stage .ov')).toHaveCount(0);
});

const SILENCE_START = new Date('2026-11-10T06:05:30Z');

test('a primary top stage opened during the moment of silence shows the note in Turkish until 06:06:00', async ({ openPage, page }) => {
  await openStage(openPage, page, { locale: 'tr', start: SILENCE_START });
  const note = page.locator('.silence-note');
  await expect(note).toHaveCount(1);
  await expect(note).toHaveAttribute('role', 'status');
  await page.clock.runFor(28_900);  // 06:05:59.9
  await expect(note).not.toHaveClass(/out/);
  await page.clock.runFor(200);  // the minute is over: the note fades for 0.7 s
  await expect(note).toHaveClass(/out/);
  await page.clock.runFor(700);
  await expect(note).toHaveCount(0);
});

test('in English the moment of silence shows nothing', async ({ openPage, page }) => {
  await openStage(openPage, page, { locale: 'en', start: SILENCE_START });
  await expect(page.locator('#stage .ov')).toHaveCount(1);
  await page.clock.runFor(1000);
  await expect(page.locator('.silence-note')).toHaveCount(0);
});
