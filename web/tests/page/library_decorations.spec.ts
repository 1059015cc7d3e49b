// What the library animates by itself: only while someone can see it, never in the background,
// never under the welcome, never under reduced motion.
import type { Page } from '@playwright/test';
import { gifDataUrl } from '../support/gif';
import { expect, PAGE_START, test } from './fixtures';

const API = 'http://api.tumbleby.test';

async function openLibrary(
  page: Page,
  openPage: (file: string, prepare?: () => void) => Promise<Page>,
  options: { settings?: Record<string, unknown>; answers?: Record<string, unknown> } = {},
) {
  // The web service cannot be reached: home is the built-in catalogue's, with its seasonal
  // shelf of the page clock's day (December: the new year's, with snow).
  await page.route(`${API}/**`, (route) => route.abort('internetdisconnected'));
  await page.addInitScript((given) => ((window as unknown as { __prepare: unknown }).__prepare = given), {
    settings: options.settings ?? {},
    answers: options.answers ?? {},
  });
  await openPage('index.html', () => {
    const given = (window as unknown as { __prepare: { settings: Record<string, unknown>; answers: Record<string, unknown> } }).__prepare;
    const fake = window.__TUMBLEBY_FAKE__;
    fake.answer('get_state', {
      mode: 'edit',
      overlays: [],
      settings: { locale: 'en', theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test', ...given.settings },
      account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
      appVersion: '0.3.16',
      announcements: [],
    });
    fake.answer('get_flags', {});
    for (const [command, value] of Object.entries(given.answers)) fake.answer(command, value);
  });
}

/** The play states of the snowflakes' animations. */
const flakeStates = (page: Page) =>
  page.evaluate(() =>
    document
      .getAnimations()
      .filter((animation) => (animation.effect as KeyframeEffect | null)?.target?.classList.contains('flake'))
      .map((animation) => animation.playState),
  );

/** Every animation of the page that still runs. */
const running = (page: Page) =>
  page.evaluate(() => document.getAnimations().filter((animation) => animation.playState === 'running').length);

const toBackground = (page: Page) =>
  page.evaluate(() => {
    document.hasFocus = () => false;
    window.dispatchEvent(new Event('blur'));
  });

const toForeground = (page: Page) =>
  page.evaluate(() => {
    document.hasFocus = () => true;
    window.dispatchEvent(new Event('focus'));
  });

/** Ends every fall of the current burst of snow at once, as if its seconds had passed, and
 *  waits until the snow has taken note. */
async function endTheBurst(page: Page): Promise<void> {
  await page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      if ((animation.effect as KeyframeEffect | null)?.target?.classList.contains('flake')) animation.finish();
    }
  });
  await expect(page.locator('.seasonal .snow')).toHaveAttribute('data-falling', 'false');
}

test.describe('the seasonal snow', () => {
  test('falls a few times and rests until the user does something in the window', async ({ openPage, page }) => {
    await openLibrary(page, openPage);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
    expect(await flakeStates(page)).toEqual(Array(18).fill('running'));
    const iterations = await page.locator('.seasonal .flake').first().evaluate((flake) => getComputedStyle(flake).animationIterationCount);
    expect(Number(iterations)).toBeGreaterThan(1);

    await endTheBurst(page);
    await expect(page.locator('.seasonal .flake')).toHaveCount(0);
    expect(await running(page)).toBe(0);

    // Any movement of the pointer over the window starts a new burst.
    await page.mouse.move(200, 200);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
    expect(await flakeStates(page)).toEqual(Array(18).fill('running'));

    // The web view repeats the pointer's last position when what lies under it changes: that
    // is no movement.
    const pointerAt = (x: number) =>
      page.evaluate((screenX) => window.dispatchEvent(new PointerEvent('pointermove', { screenX, screenY: 5 })), x);
    await endTheBurst(page);
    await pointerAt(5);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
    await endTheBurst(page);
    await expect(page.locator('.seasonal .flake')).toHaveCount(0);
    await pointerAt(5);
    await expect(page.locator('.seasonal .snow')).toHaveAttribute('data-falling', 'false');
    await pointerAt(6);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
  });

  test('waits while the window is in the background and goes on when it is back', async ({ openPage, page }) => {
    await openLibrary(page, openPage);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
    await page.clock.pauseAt(new Date(PAGE_START.getTime() + 60_000));
    await toBackground(page);
    await page.clock.runFor(50);
    expect(await flakeStates(page)).toEqual(Array(18).fill('paused'));
    expect(await running(page)).toBe(0);
    await toForeground(page);
    expect(await flakeStates(page)).toEqual(Array(18).fill('running'));

    // A burst that ended does not start again in the background, whatever the pointer does.
    // (The page's effects run after a frame of its clock.)
    await endTheBurst(page);
    await expect(page.locator('.seasonal .flake')).toHaveCount(0);
    await page.clock.runFor(200);
    await toBackground(page);
    await page.clock.runFor(200);
    await page.mouse.move(200, 200);
    await page.mouse.move(300, 250);
    await page.clock.runFor(200);
    await expect(page.locator('.seasonal .snow')).toHaveAttribute('data-falling', 'false');
    await toForeground(page);
    await page.clock.runFor(200);
    await page.mouse.move(200, 200);
    await expect(page.locator('.seasonal .flake')).toHaveCount(18);
    expect(await flakeStates(page)).toEqual(Array(18).fill('running'));
  });

  test('does not fall under reduced motion', async ({ openPage, page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await openLibrary(page, openPage);
    await expect(page.locator('.shelf.seasonal')).toBeVisible();
    expect(await flakeStates(page)).toEqual([]);
    expect(await running(page)).toBe(0);
  });
});

test('under the first-run welcome nothing of the frame is drawn; it appears once the welcome is done', async ({ openPage, page }) => {
  await openLibrary(page, openPage, { settings: { onboardingDone: false }, answers: { set_settings: null } });
  await expect(page.locator('.onboarding')).toBeVisible();
  await expect(page.locator('.onboarding-card')).not.toHaveCount(0);
  await expect(page.locator('.sidebar')).toHaveCount(0);
  await expect(page.locator('.flake')).toHaveCount(0);
  expect(await running(page)).toBe(0);

  await page.locator('.onboarding .link').click();
  await expect(page.locator('.onboarding')).toHaveCount(0);
  await expect(page.locator('.sidebar')).toBeVisible();
  await expect(page.locator('.seasonal .flake')).toHaveCount(18);
});

test('a frame animation in a preview waits in the background on the frame it showed', async ({ openPage, page }) => {
  // Three one-colour stills, each a frame of its own.
  const frames = [gifDataUrl(16, 16, [0]), gifDataUrl(16, 16, [1]), gifDataUrl(16, 16, [2])];
  await openLibrary(page, openPage, {
    answers: {
      list_local_assets: [
        { id: 'a2', name: 'Walk', assetType: 'frames', path: frames[0], fileSize: 100, width: 80, height: 80, motionPreset: null, frames, fps: 10, createdAt: '2026-12-18T09:00:00Z' },
      ],
    },
  });
  await expect(page.locator('.sidebar')).toBeVisible();
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'mine' }));
  const image = page.locator('.mine-card.local .preview img');
  await expect(image).toHaveAttribute('src', frames[0]!);
  await page.clock.pauseAt(new Date(PAGE_START.getTime() + 60_000));
  const shown = async () => frames.indexOf((await image.getAttribute('src')) ?? '');
  // One or two frames of 100 ms on (three would be the same again), from wherever the minute
  // before the pause left it.
  const before = await shown();
  await page.clock.runFor(150);
  expect(await shown()).not.toBe(before);

  // (The page's effects run after a frame of its clock.)
  await toBackground(page);
  await page.clock.runFor(200);
  const paused = await shown();
  await page.clock.runFor(1000);
  expect(await shown()).toBe(paused);

  await toForeground(page);
  await page.clock.runFor(200);
  expect(await shown()).not.toBe(paused);
});
