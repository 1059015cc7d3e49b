import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { navigateEvent, openLibrary } from './library_page';

const catalogue = (page: Page) =>
  page.evaluate(async () => (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; category: string; name: string }[] });

test('the shell draws the frame and moves between views from the sidebar and back', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  await expect(page.locator('.status-bar .app-version')).toHaveText('0.3.16');
  await expect(page.locator('.nav-item[data-route="home"]')).toHaveAttribute('aria-current', 'page');
  await expect(page.locator('.top-bar .back')).toHaveCount(0);

  await page.locator('.nav-item[data-route="trending"]').click();
  await expect(page.locator('main')).toHaveAttribute('data-route', 'trending');
  await expect(page.locator('.view.browse h1')).toHaveText('Trending');
  await page.locator('.nav-item[data-route="categories"]').click();
  await expect(page.locator('.tile')).not.toHaveCount(0);
  await page.locator('.tile', { hasText: 'Animals' }).click();
  await expect(page.locator('main')).toHaveAttribute('data-route', 'category:animals');
  // A category route lights the categories item.
  await expect(page.locator('.nav-item[data-route="categories"]')).toHaveAttribute('aria-current', 'page');

  await page.locator('.top-bar .back').click();
  await expect(page.locator('main')).toHaveAttribute('data-route', 'categories');
  await page.locator('.top-bar .back').click();
  await page.locator('.top-bar .back').click();
  await expect(page.locator('main')).toHaveAttribute('data-route', 'home');
  await expect(page.locator('.top-bar .back')).toHaveCount(0);

  await page.locator('.nav-item[data-route="pals"]').click();
  await expect(page.locator('.view.pals h1')).toHaveText('Pals');
});

test('the native side can ask for a view', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  const route = page.locator('main');
  const cases: [unknown, string][] = [
    ['search:cat', 'search:cat'],
    ['plugins', 'search:cat'],
    ['pals:abc', 'pals:abc'],
    ['pals:a b', 'pals'],
    ['settings:account', 'settings:account'],
    [42, 'settings:account'],
    ['category:funny', 'category:funny'],
  ];
  for (const [view, expected] of cases) {
    await navigateEvent(page, view);
    await expect(route, `after ${JSON.stringify(view)}`).toHaveAttribute('data-route', expected);
  }
  await expect(page.locator('.search-box input')).toHaveValue('');
  await navigateEvent(page, 'search:cat');
  await expect(page.locator('.search-box input')).toHaveValue('cat');
  await expect(page.locator('.view.browse h1')).toHaveText('“cat”');
});

test('while the web service is unreachable, discover lists the built-in catalogue', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  const entries = (await catalogue(page)).entries;
  await page.locator('.nav-item[data-route="discover"]').click();
  await expect(page.locator('.view.browse .offline-pill')).toBeVisible();
  await expect(page.locator('.view.browse .card:not(.placeholder)')).toHaveCount(Math.min(24, entries.length));

  await navigateEvent(page, 'category:animals');
  const animals = entries.filter((entry) => entry.category === 'animals');
  await expect(page.locator('.view.browse .card:not(.placeholder)')).toHaveCount(animals.length);
  await expect(page.locator('.view.browse .card-name')).toHaveText(
    // Featured entries come first; the rest keep catalogue order.
    await page.evaluate(
      async (slugs) => {
        const file = (await (await fetch('/seed/catalog.json')).json()) as { entries: { slug: string; name: string; featured?: boolean }[] };
        const rows = slugs.map((slug) => file.entries.find((entry) => entry.slug === slug)!);
        return [...rows.filter((row) => row.featured), ...rows.filter((row) => !row.featured)].map((row) => row.name);
      },
      animals.map((entry) => entry.slug),
    ),
  );

  // A search through the top bar's box runs over the catalogue too.
  await page.locator('.search-box input').fill('sleepy');
  await page.locator('.search-box input').press('Enter');
  await expect(page.locator('main')).toHaveAttribute('data-route', 'search:sleepy');
  await expect(page.locator('.view.browse .card-name')).toHaveText(['Sleepy Cat']);
});

test('adding a built-in character sends its shipped definition and confirms with a toast', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  await navigateEvent(page, 'search:sleepy');
  await page.locator('.card[data-slug="sleepy-cat"] .add-button').click();
  await expect(page.locator('.toast-success')).toContainText('Sleepy Cat');
  const calls = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('add_overlay'));
  expect(calls).toHaveLength(1);
  const input = (calls[0]!.body as { input: { source: Record<string, unknown>; via: string } }).input;
  expect(input.via).toBe('library');
  expect(input.source).toMatchObject({ assetId: 'seed:sleepy-cat', slug: 'sleepy-cat', origin: 'builtin', thumbnailUrl: 'seed/cat-idle.svg' });
  expect((input.source['character'] as { states: Record<string, { animation: { src: string } }> }).states['sleep']!.animation.src).toBe('seed/cat-sleep.svg');
  // The state is asked for again after the add.
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('get_state').length)).toBeGreaterThan(1);
});

test('a failed add says why, in the page language', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('add_overlay', 'No display found'));
  await navigateEvent(page, 'search:sleepy');
  await page.locator('.card[data-slug="sleepy-cat"] .add-button').click();
  await expect(page.locator('.toast-error')).toHaveText(/Couldn't add Sleepy Cat: No display found\./);
});

test('flags switched off take their items out of the sidebar', async ({ openPage, page }) => {
  await openLibrary(openPage, page, { flags: { wallpapers_enabled: false, social_enabled: false } });
  await expect(page.locator('.nav-item[data-route="reminders"]')).toBeVisible();
  await expect(page.locator('.nav-item[data-route="wallpapers"]')).toHaveCount(0);
  await expect(page.locator('.nav-item[data-route="pals"]')).toHaveCount(0);
});

test('the detail sheet of a built-in opens from a card and shows what the character does', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  await navigateEvent(page, 'search:sleepy');
  await page.locator('.card[data-slug="sleepy-cat"] .card-name').click();
  const sheet = page.locator('.detail-sheet');
  await expect(sheet.locator('.detail-info h2')).toHaveText('Sleepy Cat');
  await expect(sheet.locator('.pet')).toContainText('Interactive pet');
  await expect(sheet.locator('.pet')).toContainText('naps');
  await sheet.locator('.chip', { hasText: 'Sleeping' }).click();
  await expect(sheet.locator('.detail-preview img')).toHaveAttribute('src', '/seed/cat-sleep.svg');
  await page.keyboard.press('Escape');
  await expect(sheet).toHaveCount(0);
});

test('the quick buttons say what they will do, and say it anew the moment they are pressed', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  const quick = page.locator('.top-bar .quick');
  for (const { label, tip, then, thenTip, command, body } of [
    { label: 'Pause', tip: 'Pause all characters', then: 'Resume', thenTip: 'Resume all characters', command: 'set_all_paused', body: { paused: true } },
    { label: 'Hide', tip: 'Hide all characters', then: 'Show', thenTip: 'Show all characters', command: 'set_hidden', body: { hidden: true } },
  ]) {
    const button = quick.getByRole('button', { name: label, exact: true });
    await button.hover();
    await expect(quick.getByRole('tooltip')).toHaveText(tip);
    await expect(button).toHaveAccessibleDescription(tip);
    // Pressed with the pointer still on it: the hint under it follows at once.
    await button.click();
    const pressed = quick.getByRole('button', { name: then, exact: true });
    await expect(pressed).toHaveAccessibleDescription(thenTip);
    await expect(quick.getByRole('tooltip')).toHaveText(thenTip);
    expect(await page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command)).toEqual([body]);
  }
  // Only the hint of the button under the pointer shows.
  await page.mouse.move(5, 5);
  await expect(quick.getByRole('tooltip')).toHaveCount(0);
});

test('a state event with the same account revision keeps the token the page holds', async ({ openPage, page }) => {
  await openLibrary(openPage, page, { state: { account: { token: 'tok', userId: 'u', email: null, username: 'ada', isAnonymous: false } } });
  await expect(page.locator('.account-name')).toHaveText('ada');
  await page.evaluate(() =>
    window.__TUMBLEBY_FAKE__.emit('tumbleby://state', {
      mode: 'play',
      overlays: [],
      settings: { locale: 'en', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, userId: 'u', email: null, username: 'ada', isAnonymous: false },
      accountRev: 1,
      appVersion: '0.3.16',
    }),
  );
  await expect(page.locator('.status-bar')).toContainText('Play mode');
  // Still registered: the token was kept, so the chip still shows the signed-in hint.
  await expect(page.locator('.account-hint')).toHaveText('Signed in');
  expect(await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('get_state').length)).toBe(1);
});

test('the shipped pages hold no plain-http fallback address of a development build', async () => {
  const { readFile } = await import('node:fs/promises');
  const dist = process.env['TUMBLEBY_WEB_DIST']!;
  for (const bundle of ['library.js', 'stage.js']) {
    const text = await readFile(`${dist}/${bundle}`, 'utf8');
    expect(text, bundle).not.toMatch(/http:\/\/(?:127\.0\.0\.1|localhost)/);
  }
});

test.describe('the look chosen last time', () => {
  for (const { stored, settings, atStart, after } of [
    // A dark library never starts with a light loading screen.
    { stored: { theme: 'dark', locale: 'en' }, settings: { theme: 'dark', locale: 'en' }, atStart: { theme: 'dark', lang: 'en' }, after: { theme: 'dark', lang: 'en' } },
    // The native settings win once they arrive, and are kept for the next start.
    { stored: { theme: 'dark', locale: 'tr' }, settings: { theme: 'light', locale: 'en' }, atStart: { theme: 'dark', lang: 'tr' }, after: { theme: 'light', lang: 'en' } },
    { stored: { theme: null, locale: null }, settings: { theme: 'system', locale: 'en' }, atStart: { theme: null, lang: 'tr' }, after: { theme: null, lang: 'en' } },
  ]) {
    test(`stored ${JSON.stringify(stored)} then settings ${JSON.stringify(settings)}`, async ({ openPage, page }) => {
      await page.addInitScript((kept) => {
        if (kept.theme) localStorage.setItem('tumbleby.theme', kept.theme);
        if (kept.locale) localStorage.setItem('tumbleby.locale', kept.locale);
        // The moment the document is parsed, only the head's blocking script has run.
        document.addEventListener('readystatechange', () => {
          if (document.readyState !== 'interactive') return;
          const root = document.documentElement;
          (window as unknown as { __atStart: unknown }).__atStart = { theme: root.getAttribute('data-theme'), lang: root.lang };
        });
      }, stored);
      await openLibrary(openPage, page, { state: { settings: { ...settings, onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' } } });
      expect(await page.evaluate(() => (window as unknown as { __atStart: unknown }).__atStart)).toEqual(atStart);
      await expect.poll(() => page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe(after.theme);
      expect(await page.evaluate(() => document.documentElement.lang)).toBe(after.lang);
      expect(await page.evaluate(() => localStorage.getItem('tumbleby.theme'))).toBe(after.theme);
      // Upper-case labels follow the language's own rules: no dotted capital I in English.
      const groups = await page.locator('.nav-group').allInnerTexts();
      expect(groups.join(' ')).toContain('MINE');
    });
  }
});

test('the style sheet carries the named tokens of both themes', async ({ openPage, page }) => {
  await openLibrary(openPage, page);
  const tokens = (names: string[]) =>
    page.evaluate((list) => {
      const style = getComputedStyle(document.documentElement);
      return Object.fromEntries(list.map((name) => [name, style.getPropertyValue(name).trim()]));
    }, names);
  const setTheme = (theme: string) => page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
  await setTheme('light');
  expect(await tokens(['--primary', '--radius-xs', '--radius-xl', '--space-1', '--space-8'])).toEqual({
    '--primary': '#0f766e',
    '--radius-xs': '6px',
    '--radius-xl': '28px',
    '--space-1': '4px',
    '--space-8': '64px',
  });
  await setTheme('dark');
  expect((await tokens(['--primary']))['--primary']).toBe('#5ec4b3');
  const named = ['--bg', '--bg-elevated', '--surface', '--surface-2', '--surface-3', '--border', '--border-strong', '--text', '--text-muted', '--text-subtle', '--primary-hover', '--on-primary', '--success', '--warning', '--danger', '--focus-ring', '--shadow-sm', '--shadow-md', '--shadow-lg', '--checker'];
  for (const theme of ['light', 'dark']) {
    await setTheme(theme);
    const values = await tokens(named);
    for (const name of named) expect(values[name], `${theme} ${name}`).not.toBe('');
  }
  expect(await tokens(['--dur-fast', '--dur-slow'])).toEqual({ '--dur-fast': '120ms', '--dur-slow': '320ms' });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  expect(await tokens(['--dur-fast', '--dur-med', '--dur-slow'])).toEqual({ '--dur-fast': '0ms', '--dur-med': '0ms', '--dur-slow': '0ms' });
});
