// A character of the animated sets on the shipped stage page, with its shipped definition: a
// reaction shows one of the set's drawn files under the state's motion, and the state's end
// takes the motion away again.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

interface StageProbe {
  views: Map<string, { state: string }>;
}

async function placeLulu(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page): Promise<void> {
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
  await page.evaluate(async () => {
    const catalog = (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; character: { states: Record<string, { animation: { src: string } }> } }[] };
    const character = catalog.entries.find((entry) => entry.slug === 'lulu')!.character;
    // As the library hands it over: the drawings under seed/.
    for (const state of Object.values(character.states)) state.animation.src = `seed/${state.animation.src}`;
    const overlay = {
      id: 'l1',
      source: { assetId: 'seed:lulu', slug: 'lulu', name: 'Lulu', assetType: 'webp', origin: 'builtin', character, width: 120, height: 120 },
      displayId: 'display-0', x: 300, y: 440, size: 120, opacity: 1, speed: 1, petMode: true,
    };
    window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [overlay], mode: 'edit', hidden: false, allPaused: false, settings: { locale: 'tr' } });
    window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []);
  });
  await expect(page.locator('#stage .ov .r.on canvas')).toHaveCount(1);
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
  await placeLulu(openPage, page);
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
  await placeLulu(openPage, page);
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
