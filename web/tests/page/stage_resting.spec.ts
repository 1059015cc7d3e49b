// A built-in character with its shipped drawings on the shipped stage page: between the moments
// its definition plans (a random walk, a reaction's end) it rests, and the page runs no frame.
import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, SPRITE, test, walkingCharacter } from './fixtures';

interface StageProbe {
  views: Map<string, { state: string }>;
  scheduler: { pending: boolean; pendingAt: number; onTick: (dt: number, now: number) => void };
}

type OpenPage = (file: string, prepare?: () => void) => Promise<Page>;

/** An empty stage of the given width, with every roll of its dice `roll`. */
async function openStage(openPage: OpenPage, page: Page, width: number, roll: number): Promise<void> {
  await page.setViewportSize({ width, height: 600 });
  await page.addInitScript((value) => (Math.random = () => value), roll);
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
}

async function placePal(openPage: OpenPage, page: Page): Promise<void> {
  // Every roll 0.3: the walk trigger (chance 0.5) fires at each of its checks.
  await openStage(openPage, page, 800, 0.3);
  await page.evaluate(async () => {
    const catalog = (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; character: unknown; width: number; height: number }[] };
    const pal = catalog.entries.find((entry) => entry.slug === 'pal')!;
    const overlay = {
      id: 'c1',
      source: { assetId: 'seed:pal', slug: 'pal', name: 'Pal', assetType: 'svg', origin: 'builtin', character: pal.character, width: pal.width, height: pal.height },
      displayId: 'display-0',
      x: 300,
      y: 440,
      size: 120,
      opacity: 1,
      speed: 1,
      petMode: true,
    };
    window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [overlay], mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'en' } });
    window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
  });
  await expect(page.locator('#stage .ov .r.on svg')).toHaveCount(1);
  await countFrames(page);
}

/** Counts the frames the stage's one timer runs from now on, in `window.__frames`. */
function countFrames(page: Page): Promise<void> {
  return page.evaluate(() => {
    const host = (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage;
    const tick = host.scheduler.onTick;
    const counter = window as unknown as { __frames: number };
    counter.__frames = 0;
    host.scheduler.onTick = (dt, now) => {
      counter.__frames += 1;
      tick(dt, now);
    };
  });
}

const frames = (page: Page) => page.evaluate(() => (window as unknown as { __frames: number }).__frames);
const resetFrames = (page: Page) => page.evaluate(() => ((window as unknown as { __frames: number }).__frames = 0));
const palState = (page: Page) =>
  page.evaluate(() => (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage.views.get('c1')!.state);
/** Milliseconds until the stage's next planned frame; null when none is planned. */
const nextFrameIn = (page: Page) =>
  page.evaluate(() => {
    const { scheduler } = (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage;
    return scheduler.pending ? scheduler.pendingAt - performance.now() : null;
  });

test('a resting built-in character runs no frame until its walk is due, and rests again once the walk has ended', async ({ openPage, page }) => {
  await placePal(openPage, page);
  // It lands at the stage bottom and settles.
  await page.clock.runFor(3000);
  expect(await palState(page)).toBe('idle');
  await resetFrames(page);

  // The walk trigger's first check is 15 s after the character came: nothing runs until then.
  const untilWalk = (await nextFrameIn(page))!;
  expect(untilWalk).toBeGreaterThan(10_000);
  await page.clock.runFor(untilWalk - 20);
  expect(await frames(page)).toBe(0);
  await page.clock.runFor(500);
  expect(await palState(page)).toBe('walk');
  expect(await frames(page)).toBeGreaterThan(0);

  // The walk lasts 3 to 7 s; then the last position goes to the native side and the stage is still.
  await page.clock.runFor(7000);
  expect(await palState(page)).toBe('idle');
  await page.clock.runFor(1000);
  expect((await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('stage_overlay_moved'))).length).toBeGreaterThan(0);
  await resetFrames(page);
  const untilNext = (await nextFrameIn(page))!;
  expect(untilNext).toBeGreaterThan(4000);
  await page.clock.runFor(untilNext - 20);
  expect(await frames(page)).toBe(0);
});

/** A placed built-in character with a definition of its own, in pet mode, at (100, 500). */
function placed(id: string, slug: string, character: Record<string, unknown>) {
  return {
    id,
    source: { assetId: `seed:${slug}`, slug, assetType: 'svg', origin: 'builtin', character },
    displayId: 'display-0',
    x: 100,
    y: 500,
    size: 100,
    opacity: 1,
    speed: 1,
    petMode: true,
  };
}

// A walker of 100 px/s without gravity, on the stage bottom.
const WALKER = walkingCharacter('w1', { x: 100, y: 500, size: 100 }, 100);

for (const fpsCap of [15, 30, 60]) {
  test(`at a frame cap of ${fpsCap} a walker covers the same ground in the same time, in ${fpsCap} frames a second`, async ({ openPage, page }) => {
    await openStage(openPage, page, 1600, 0.9);
    await page.evaluate(
      ([walker, cap]) => {
        window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [walker], mode: 'edit', settings: { locale: 'en', fpsCap: cap } });
        window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
      },
      [WALKER, fpsCap] as const,
    );
    await expect(page.locator('#stage .ov')).toHaveCount(1);
    await page.clock.runFor(500);
    const x = () =>
      page.evaluate(() => {
        const { views } = (window as unknown as { __tumblebyStage: { views: Map<string, { rect(): { x: number } }> } }).__tumblebyStage;
        return views.get('w1')!.rect().x;
      });
    await countFrames(page);
    const from = await x();
    await page.clock.runFor(2000);
    // 200 px, give or take the frame that straddles either end.
    expect(Math.abs((await x()) - from)).toBeGreaterThan(200 - 100 / fpsCap - 1);
    expect(Math.abs((await x()) - from)).toBeLessThan(200 + 100 / fpsCap + 1);
    expect(await frames(page)).toBeGreaterThanOrEqual(2 * fpsCap - 1);
    expect(await frames(page)).toBeLessThanOrEqual(2 * fpsCap + 1);
  });
}

// Falls asleep once the user has been away a minute and wakes when the user is back.
const SLEEPER = placed('s1', 'sleeper', {
  defaultState: 'idle',
  baseSize: { width: 100, height: 100 },
  states: { idle: { animation: { type: 'svg', src: SPRITE } }, sleep: { animation: { type: 'svg', src: SPRITE } } },
  triggers: [
    { on: 'idle', state: 'sleep', params: { afterMs: 60_000 } },
    { on: 'active', state: 'idle' },
  ],
  behaviors: [],
});

test('readings of the surroundings that only confirm the idle time re-plan nothing; the user coming back still wakes a sleeper', async ({ openPage, page }) => {
  await openStage(openPage, page, 800, 0.9);
  await page.evaluate((sleeper) => {
    window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [sleeper], mode: 'edit', settings: { locale: 'en' } });
    window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
  }, SLEEPER);
  await expect(page.locator('#stage .ov')).toHaveCount(1);
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://env'))).toBe(1);
  // The user's last input was just now; the native side reads the idle time every 2 s.
  const reading = (idleMs: number) =>
    page.evaluate((idle) => window.__TUMBLEBY_FAKE__.emit('tumbleby://env', { idleMs: idle, battery: null, onBattery: false, fullscreenApp: false }), idleMs);
  await reading(0);
  await page.clock.runFor(100);
  const state = () => page.evaluate(() => (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage.views.get('s1')!.state);
  const plannedAt = () => page.evaluate(() => (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage.scheduler.pendingAt);
  const sleepAt = await plannedAt();
  await page.evaluate(() => {
    const { scheduler } = (window as unknown as { __tumblebyStage: { scheduler: { plan: (due: number) => void } } }).__tumblebyStage;
    const plan = scheduler.plan.bind(scheduler);
    const counter = window as unknown as { __plans: number };
    counter.__plans = 0;
    scheduler.plan = (due) => {
      counter.__plans += 1;
      plan(due);
    };
  });
  // No input meanwhile: each reading is the time since the last one, give or take its delivery.
  for (let passed = 100; passed < 58_000; ) {
    await page.clock.runFor(2000);
    passed += 2000;
    await reading(passed - (passed % 6000 === 100 ? 60 : 0));
  }
  expect(await page.evaluate(() => (window as unknown as { __plans: number }).__plans)).toBe(0);
  expect(await plannedAt()).toBe(sleepAt);
  expect(await state()).toBe('idle');
  await page.clock.runFor(2000);
  expect(await state()).toBe('sleep');

  await page.clock.runFor(30_000);
  await reading(150);
  await page.clock.runFor(100);
  expect(await state()).toBe('idle');
});
