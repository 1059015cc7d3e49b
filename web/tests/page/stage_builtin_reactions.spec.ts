// Built-in characters on the shipped stage page with their shipped definitions: a character of
// the animated sets shows one of the set's drawn files under the state's motion, and the state's
// end takes the motion away again; a decoration answers in the stage's language.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

interface StageProbe {
  views: Map<string, { state: string }>;
}

async function placeBuiltIn(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, slug: string): Promise<void> {
  await page.setViewportSize({ width: 800, height: 600 });
  // Every roll 0.9: no random trigger fires, so only what the test does changes the state.
  await page.addInitScript(() => (Math.random = () => 0.9));
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', overlays: [] });
  });
  // The page's clock runs from its start until it is paused; on a busy machine loading the page
  // can take longer than any fixed instant after the start, so pause a while after its now.
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(new Date(now + 10_000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  await page.evaluate(async (slug) => {
    const catalog = (await (await fetch('/seed/catalog.json')).json()) as {
      entries: { slug: string; name: string; assetType: string; width: number; height: number; character: { states: Record<string, { animation: { src: string } }> } }[];
    };
    const entry = catalog.entries.find((candidate) => candidate.slug === slug)!;
    const character = entry.character;
    // As the library hands it over: the drawings under seed/.
    for (const state of Object.values(character.states)) state.animation.src = `seed/${state.animation.src}`;
    const overlay = {
      id: 'l1',
      source: { assetId: `seed:${slug}`, slug, name: entry.name, assetType: entry.assetType, origin: 'builtin', character, width: entry.width, height: entry.height },
      displayId: 'display-0', x: 300, y: 440, size: 120, opacity: 1, speed: 1, petMode: true,
    };
    window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [overlay], mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'tr' } });
    window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
  }, slug);
  await expect(page.locator('#stage .ov .r.on')).toHaveCount(1);
  await page.clock.runFor(3000);
}

/** Which of the set's drawn files is on: the drawings are made once each, in the order of the
 *  definition's states (idle, walk, sleep, happy, dragged), however many states show them. */
const DRAWN = ['idle', 'walk', 'sleep', 'happy', 'dragged'];
const shown = async (page: Page) => {
  const drawings = page.locator('#stage .ov .r');
  await expect(drawings).toHaveCount(DRAWN.length);
  const on = await drawings.evaluateAll((blocks) => blocks.findIndex((block) => block.classList.contains('on')));
  return DRAWN[on];
};

const state = (page: Page) => page.evaluate(() => (window as unknown as { __tumblebyStage: StageProbe }).__tumblebyStage.views.get('l1')!.state);
/** The transforms of the motion laid over the drawing, or none. */
const motion = (page: Page) =>
  page.locator('#stage .ov .motion').evaluate((block) =>
    block.getAnimations().flatMap((animation) => (animation.effect as KeyframeEffect).getKeyframes().map((frame) => String(frame['transform']))),
  );

test('fed, an animated set eats with its resting drawing under the sip motion, then rests without it', async ({ openPage, page }) => {
  await placeBuiltIn(openPage, page, 'lulu');
  expect(await state(page)).toBe('idle');
  expect(await motion(page)).toEqual([]);
  expect(await shown(page)).toBe('idle');

  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://pet-action', { overlayId: 'l1', action: 'feed' }));
  await page.clock.runFor(100);
  expect(await state(page)).toBe('eat');
  expect(await shown(page)).toBe('idle');
  expect(await motion(page)).toContain('rotate(-3deg) translateY(-1%)');

  // A reaction lasts 1.4 s and goes back to rest.
  await page.clock.runFor(1500);
  expect(await state(page)).toBe('idle');
  expect(await motion(page)).toEqual([]);
});

test('dropped, an animated set falls with its carried drawing under the flail motion', async ({ openPage, page }) => {
  await placeBuiltIn(openPage, page, 'lulu');
  const box = (await page.locator('#stage .ov').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 40, box.y - 200, { steps: 4 });
  expect(await state(page)).toBe('dragged');
  expect(await shown(page)).toBe('dragged');
  await page.mouse.up();
  expect(await state(page)).toBe('fall');
  expect(await shown(page)).toBe('dragged');
  expect(await motion(page)).toContain('rotate(-10deg)');
});

test.describe('a decoration', () => {
  const pet = (page: Page) => page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://pet-action', { overlayId: 'l1', action: 'pet' }));

  test('answers a stroke with its own line in the stage language', async ({ openPage, page }) => {
    await placeBuiltIn(openPage, page, 'kis-feneri');
    await pet(page);
    await expect(page.locator('#stage .tip.say')).toHaveText('Aleve dikkat! 🕯️');
  });
});
