import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, stillCharacter, test } from './fixtures';

const PAL = stillCharacter('c1', 'blob', { x: 120, y: 460, size: 120 });

declare global {
  interface Window {
    __bursts: string[];
  }
}

/** Opens the stage with one character; `random` replaces the page's Math.random. */
async function openStage(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, random: number): Promise<void> {
  await page.setViewportSize({ width: 1000, height: 600 });
  await page.addInitScript((value) => {
    Math.random = () => value;
    window.__bursts = [];
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node instanceof HTMLElement && node.classList.contains('sf-burst')) window.__bursts.push(node.className + ':' + node.textContent);
    }).observe(document, { childList: true, subtree: true });
  }, random);
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stick-fight'))).toBe(1);
  await page.evaluate((pal) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [pal], mode: 'play', settings: { locale: 'en' } }), PAL);
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []));
  await expect(page.locator('#stage .ov')).toHaveCount(1);
}

/** Characters of the user that are stick fighters, 150 px apart on one level. */
function ownFighters(page: Page, slugs: string[]) {
  return page.evaluate(async (wanted) => {
    const list = (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; character: { states: Record<string, { animation: { src: string } }> } }[] };
    return wanted.map((slug, index) => {
      const entry = list.entries.find((e) => e.slug === slug)!;
      for (const state of Object.values(entry.character.states)) state.animation.src = `seed/${state.animation.src}`;
      // They stand still where they are put: walking off would end their closeness.
      const character = entry.character as { behaviors?: unknown[]; triggers?: { on: string }[] };
      character.behaviors = [];
      character.triggers = (character.triggers ?? []).filter((trigger) => trigger.on !== 'random');
      return { id: `f${index}`, source: { assetId: `seed:${slug}`, slug, assetType: 'svg', origin: 'builtin', character: entry.character }, displayId: 'display-0', x: 300 + index * 150, y: 440, size: 140, petMode: true };
    });
  }, slugs);
}

const fighters = (page: Page) => page.locator('#stage .ov[data-id^="visit:duel-stick-"]');

test.describe('stick fights', () => {
  test('a solo fight: misses until the sixth exchange, then every exchange hits until one side has two', async ({ openPage, page }) => {
    // Every draw of chance answers 0.99: no early hit lands, fighter B attacks first.
    await openStage(openPage, page, 0.99);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://stick-fight', { overlayId: 'c1' }));
    await expect(fighters(page)).toHaveCount(2);
    await page.clock.runFor(40_000);
    const bursts = await page.evaluate(() => window.__bursts);
    const blocks = bursts.filter((b) => b.includes('block'));
    const hits = bursts.filter((b) => !b.includes('block') && !b.endsWith('✊'));
    // B, A, B, A, B miss; A hits, B hits, A hits: A wins 2 to 1 and they bump fists.
    expect(blocks).toHaveLength(5);
    expect(hits).toHaveLength(3);
    expect(bursts.at(-1)).toMatch(/✊$/);
    expect(bursts.slice(5, 8).every((b) => /POW!|BAM!|WHAM!/.test(b))).toBe(true);
    const tracked = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body));
    expect(tracked).toContainEqual(expect.objectContaining({ name: 'stick_fight_solo', props: { own: false, a: 'kovboy-cali', b: 'okcu-kurdan' } }));
    await expect(fighters(page)).toHaveCount(0);
  });

  test('hiding the stage mid-fight removes the fighters at once', async ({ openPage, page }) => {
    await openStage(openPage, page, 0.3);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://stick-fight', { overlayId: 'c1' }));
    await expect(fighters(page)).toHaveCount(2);
    await page.clock.runFor(4_000);
    await page.evaluate((pal) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [pal], mode: 'play', hidden: true, settings: { locale: 'en' } }), PAL);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []));
    await expect(fighters(page)).toHaveCount(0);
    await expect(page.locator('.sf')).toHaveCount(0);
  });

  for (const interactions of [true, false]) {
    test(`two idle fighters of the user ${interactions ? 'spar once every four minutes at most' : 'never spar with interactions off'}`, async ({ openPage, page }) => {
      // 0.1 takes every chance: the spar goes ahead at the first check.
      await openStage(openPage, page, 0.1);
      const own = await ownFighters(page, ['ninja-cit', 'sir-cubuk']);
      await page.evaluate(
        ([list, on]) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'play', settings: { locale: 'en', characterInteractions: on } }),
        [own, interactions] as const,
      );
      await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []));
      await expect(page.locator('#stage .ov')).toHaveCount(2);
      await page.clock.runFor(30_000);
      const spars = () => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body as { name: string }).filter((b) => b.name === 'stick_spar'));
      if (!interactions) {
        expect(await spars()).toEqual([]);
        return;
      }
      expect(await spars()).toEqual([expect.objectContaining({ props: { a: 'ninja-cit', b: 'sir-cubuk' } })]);
      // The first strike is blocked, the answer lands, then they bump fists.
      const bursts = await page.evaluate(() => window.__bursts);
      expect(bursts.map((b) => (b.includes('block') ? 'block' : b.endsWith('✊') ? 'bump' : 'hit'))).toEqual(['block', 'hit', 'bump']);
      await page.clock.runFor(200_000);
      expect(await spars()).toHaveLength(1);
      await page.clock.runFor(20_000);
      expect(await spars()).toHaveLength(2);
    });
  }

  test('a solo fight of the user’s own fighter: it stays, one rival runs in, and it is free again after', async ({ openPage, page }) => {
    await openStage(openPage, page, 0.99);
    const own = await ownFighters(page, ['ninja-cit']);
    await page.evaluate((list) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'play', settings: { locale: 'en', characterInteractions: false } }), own);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []));
    await expect(page.locator('#stage .ov')).toHaveCount(1);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://stick-fight', { overlayId: 'f0' }));
    await expect(fighters(page)).toHaveCount(1);
    await expect(page.locator('#stage .ov[data-id="visit:duel-stick-b"]')).toHaveCount(1);
    await page.clock.runFor(40_000);
    const tracked = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body));
    expect(tracked).toContainEqual(expect.objectContaining({ name: 'stick_fight_solo', props: { own: true, a: 'ninja-cit', b: 'kovboy-cali' } }));
    await expect(fighters(page)).toHaveCount(0);
    // Back home and free: a second fight from the menu plays with it again.
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://stick-fight', { overlayId: 'f0' }));
    await expect(fighters(page)).toHaveCount(1);
    const calls = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body as { name: string; props: { own: boolean } }).filter((b) => b.name === 'stick_fight_solo'));
    expect(calls.map((c) => c.props.own)).toEqual([true, true]);
  });
});
