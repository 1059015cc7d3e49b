import type { Page } from '@playwright/test';
import { gifDataUrl } from '../support/gif';
import { expect, PAGE_START, pauseClock, test } from './fixtures';

const SPRITE =
  'data:image/svg+xml,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><script>window.__hacked = true</script>' +
      '<circle class="body" cx="50" cy="50" r="40" fill="#f90" onclick="window.__hacked = true"/></svg>',
  );

const WALKER = {
  id: 'c1',
  source: {
    assetId: 'seed:blob',
    slug: 'blob',
    name: 'Blob',
    assetType: 'svg',
    origin: 'builtin',
    character: {
      schemaVersion: 1,
      id: 'blob',
      name: 'Blob',
      defaultState: 'walk',
      baseSize: { width: 100, height: 100 },
      states: { walk: { animation: { type: 'svg', src: SPRITE }, moves: true, speedPxPerSec: 100 } },
      behaviors: [{ type: 'random_walk', params: { hopChance: 0 } }, { type: 'gravity' }],
    },
    width: 100,
    height: 100,
  },
  displayId: 'display-0',
  x: 300,
  y: 50,
  size: 100,
  opacity: 1,
  speed: 1,
  petMode: true,
};

function position(page: Page) {
  return page.evaluate(() => {
    const element = document.querySelector<HTMLElement>('#stage .ov');
    const match = /translate3d\(([-\d.]+)px, ([-\d.]+)px/.exec(element?.style.transform ?? '');
    return match ? { x: Number(match[1]), y: Number(match[2]) } : null;
  });
}

test('a character sent in a stage update is drawn, falls onto a window, walks, and reports where it can be clicked', async ({
  openPage,
  page,
}) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', {
      label: 'stage-0-normal',
      displayId: 'display-0',
      layer: 'normal',
      mode: 'edit',
      hidden: false,
      allPaused: false,
      settings: { locale: 'en' },
      overlays: [],
    });
    window.__TUMBLEBY_FAKE__.answer('get_state', { displays: [{ id: 'display-0', primary: true }], overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  const calls = (command: string) => page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((c) => c.body), command);
  expect(await calls('stage_ready')).toEqual([{}]);

  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', [{ id: '42', x: 0, y: 400, width: 800 }]));
  await page.evaluate(
    (walker) =>
      window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', {
        overlays: [walker],
        mode: 'edit',
        hidden: false,
        allPaused: false,
        settings: { locale: 'en' },
      }),
    WALKER,
  );

  // Drawn: the sprite is in the character's shadow root, without the script it carried.
  await expect(page.locator('#stage .ov .r.on svg circle')).toHaveCount(1);
  expect(await page.locator('#stage .ov svg script').count()).toBe(0);
  expect(await page.locator('#stage .ov svg circle').getAttribute('onclick')).toBeNull();

  // Falls onto the window top below it.
  await page.clock.runFor(1500);
  const landed = await position(page);
  expect(landed?.y).toBe(300);

  // Walks along it.
  await page.clock.runFor(1000);
  const walked = await position(page);
  expect(walked?.y).toBe(300);
  expect(Math.abs((walked?.x ?? 0) - (landed?.x ?? 0))).toBeGreaterThan(50);

  // Its clickable box, grown by 14 px, went to the native side, and so did its new position.
  await page.clock.runFor(500);
  const hitLists = (await calls('stage_set_hit_rects')) as { rects: { id: string; x: number; y: number; width: number; height: number }[] }[];
  const last = hitLists.at(-1)!.rects;
  expect(last).toHaveLength(1);
  expect(last[0]).toMatchObject({ id: 'c1', y: 286, width: 128, height: 128 });
  const now = await position(page);
  expect(last[0]!.x).toBe(Math.round(now!.x - 14));
  const moves = (await calls('stage_overlay_moved')) as { id: string; x: number; y: number }[];
  expect(moves.length).toBeGreaterThan(0);
  expect(moves.at(-1)).toMatchObject({ id: 'c1', y: 300 });
  expect(await page.evaluate(() => (window as unknown as { __hacked?: boolean }).__hacked)).toBeUndefined();
});

test('in play mode a stage with nothing to click reports its empty list after its start and after each payload, and an idle stage runs no timer', async ({
  openPage,
  page,
}) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  const still = { ...WALKER, y: 500, source: { ...WALKER.source, character: { ...WALKER.source.character, behaviors: [] } } };
  for (let i = 0; i < 3; i++) {
    await page.evaluate((overlay) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [overlay], mode: 'play' }), still);
    await page.clock.runFor(300);
  }
  // Unchanged, yet sent again each time: a reloaded page or a rebuilt stage table on the native
  // side has no list until the page sends one.
  const hitLists = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('stage_set_hit_rects').map((c) => c.body));
  expect(hitLists).toEqual([{ rects: [] }, { rects: [] }, { rects: [] }, { rects: [] }]);
  await expect(page.locator('#stage .ov')).toHaveCount(1);
  expect(await page.locator('#stage .ov').evaluate((el) => getComputedStyle(el).pointerEvents)).toBe('none');
  const framePending = () =>
    page.evaluate(() => (window as unknown as { __tumblebyStage: { scheduler: { pending: boolean } } }).__tumblebyStage.scheduler.pending);
  expect(await framePending()).toBe(false);
});

test('an animated GIF advances only on the stage timer and freezes while its character is paused', async ({ openPage, page }) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'play', overlays: [] });
  });
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  await page.clock.pauseAt(new Date(PAGE_START.getTime() + 10_000));
  // Four frames of 100 ms: red, blue, white, black.
  const gif = gifDataUrl(8, 8, [0, 1, 2, 3]);
  const overlay = (paused: boolean) => ({
    id: 'g1',
    source: {
      assetType: 'image',
      origin: 'local',
      character: { defaultState: 'idle', baseSize: { width: 8, height: 8 }, states: { idle: { animation: { type: 'image', src: gif } } } },
    },
    x: 10,
    y: 10,
    size: 80,
    paused,
  });
  await page.evaluate((o) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [o], mode: 'play' }), overlay(false));
  const canvas = page.locator('#stage .ov .r.on canvas');
  await expect(canvas).toHaveCount(1);
  const colour = () =>
    canvas.evaluate((element: HTMLCanvasElement) => {
      const [r, , b] = element.getContext('2d')!.getImageData(element.width / 2, element.height / 2, 1, 1).data;
      return ['black', 'blue', 'red', 'white'][(r! > 128 ? 2 : 0) + (b! > 128 ? 1 : 0)]!;
    });
  await expect.poll(colour).toBe('red');
  // Nothing moves while the page's clock stands still.
  expect(await colour()).toBe('red');
  await page.clock.runFor(40);
  expect(await colour()).toBe('red');
  await page.clock.runFor(60);
  await expect.poll(colour).toBe('blue');
  await page.clock.runFor(100);
  await expect.poll(colour).toBe('white');
  await page.clock.runFor(100);
  await expect.poll(colour).toBe('black');

  await page.evaluate((o) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [o], mode: 'play' }), overlay(true));
  for (let i = 0; i < 5; i++) {
    await page.clock.runFor(100);
    expect(await colour()).toBe('black');
  }
  const framePending = () =>
    page.evaluate(() => (window as unknown as { __tumblebyStage: { scheduler: { pending: boolean } } }).__tumblebyStage.scheduler.pending);
  expect(await framePending()).toBe(false);
});
