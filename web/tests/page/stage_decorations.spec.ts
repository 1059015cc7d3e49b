import { expect, PAGE_START, pauseClock, stillCharacter, test } from './fixtures';

const still = (id: string, slug: string, x: number) => stillCharacter(id, slug, { x, y: 500, size: 100 });

test('a still character next to a decoration comments on it within 12 s, with no other frame work', async ({ openPage, page }) => {
  await page.setViewportSize({ width: 1000, height: 600 });
  await openPage('stage.html', () => {
    Math.random = () => 0.5;
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
  // Both stand on the floor (their bottoms at 600) and have nothing to animate. The first check
  // finds the character too far away; it is then moved next to the lantern, which plans no frame.
  const show = (x: number) =>
    page.evaluate(
      (list) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'play', settings: { locale: 'en', weather: 'off' } }),
      [still('d1', 'tas-fener', 300), still('c1', 'blob', x)],
    );
  await show(900);
  await expect(page.locator('#stage .ov')).toHaveCount(2);
  await page.clock.runFor(1000);
  await show(450);
  await page.clock.runFor(1000);
  await expect(page.locator('.tip')).toHaveCount(0);
  let seconds = 2;
  while (seconds < 13 && (await page.locator('.tip').count()) === 0) {
    await page.clock.runFor(1000);
    seconds++;
  }
  await expect(page.locator('.tip')).toHaveCount(1);
  await expect(page.locator('.tip')).toHaveAttribute('data-for', 'c1');
  const said = await page.locator('.tip').textContent();
  expect(['What a cute lantern. 🏮', 'We’ll light it in the evening. 🕯️', 'That warms my hands. 🕯️', 'Such a calm little light… 🏮']).toContain(said);
  const tracked = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body));
  expect(tracked).toContainEqual({ name: 'decor_noticed', assetId: null, props: { kind: 'lantern' } });
});
