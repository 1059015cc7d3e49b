// The frame's flows as a person goes through them: the first-run welcome, the update banner, and
// the screens the page shows when the native side is slow to answer or a view fails.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { callsOf, openLibrary } from './library_page';

const FIRST_RUN = { settings: { locale: 'en', theme: 'system', onboardingDone: false, windowWalking: true, apiBaseUrl: 'http://api.tumbleby.test' } };

test.describe('the first-run welcome', () => {
  test('switches language, puts a starter on the screen, then gives the tips and lets the person in', async ({ openPage, page }) => {
    await openLibrary(openPage, page, { state: FIRST_RUN, ready: '.onboarding' });
    const welcome = page.locator('.onboarding');
    await expect(welcome.locator('h1')).toHaveText('Welcome to Tumbleby!');
    await expect(page.locator('.sidebar')).toHaveCount(0);

    await welcome.getByRole('button', { name: 'Türkçe' }).click();
    await expect(welcome.locator('h1')).toHaveText("Tumbleby'ye hoş geldin!");
    await expect.poll(() => callsOf(page, 'set_settings')).toEqual([{ patch: { locale: 'tr' } }]);

    // Up to six starters from the built-in catalogue while the service is away.
    const cards = welcome.locator('.onboarding-card');
    await expect(cards).toHaveCount(6);
    await expect(cards.locator('.sub')).toHaveText(Array(6).fill('Eklemek için dokun'));
    await cards.first().click();
    await expect(cards.first().locator('.sub')).toHaveText('Eklendi ✓');
    const added = (await callsOf(page, 'add_overlay')) as { input: { via: string; source: { slug: string } } }[];
    expect(added.map((call) => call.input.via)).toEqual(['onboarding']);

    // Once something is out, the skip link gives way to the tips and the way in.
    await expect(welcome.getByRole('button', { name: 'Şimdilik geç' })).toHaveCount(0);
    await expect(welcome.locator('.tips li')).toHaveText([
      'Bir karakteri sürükleyerek taşı ya da fırlat.',
      'Boyut ve fazlası için karaktere sağ tıkla.',
      'Oyun moduna geçmek için Ctrl + Alt + L tuşlarına bas: tıklamalar arkaya geçer.',
      'Karakterler pencerelerinin üstünde yürüyebilir.',
    ]);
    await welcome.getByRole('button', { name: 'Hadi başlayalım' }).click();
    await expect(page.locator('.sidebar')).toBeVisible();
    await expect(welcome).toHaveCount(0);
    expect((await callsOf(page, 'set_settings')).at(-1)).toEqual({ patch: { onboardingDone: true } });
  });

  test('can be skipped without adding anything; a refused finish still lets the person in and says why', async ({ openPage, page }) => {
    await openLibrary(openPage, page, { state: FIRST_RUN, ready: '.onboarding' });
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('set_settings', 'The settings could not be saved'));
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await expect(page.locator('.sidebar')).toBeVisible();
    await expect(page.locator('.toast-error')).toContainText('The settings could not be saved');
    expect(await callsOf(page, 'add_overlay')).toEqual([]);
    expect(await callsOf(page, 'set_settings')).toEqual([{ patch: { onboardingDone: true } }]);
  });
});

test.describe('the update banner', () => {
  const OFFERED = { available: true, version: '0.4.0', notes: '• Faster walking\n• New hats' };

  test('offers the version with its notes, installs it, and shows the download as it goes', async ({ openPage, page }) => {
    await openLibrary(openPage, page, { state: { update: OFFERED } });
    const banner = page.locator('.update-banner');
    await expect(banner).toContainText('Version 0.4.0 is ready');
    await banner.getByRole('button', { name: "What's new" }).click();
    const notes = page.locator('.dialog', { hasText: "What's new in Tumbleby 0.4.0" });
    await expect(notes.locator('pre')).toHaveText(OFFERED.notes);
    await notes.getByRole('button', { name: 'Update & restart' }).click();
    await expect(notes).toHaveCount(0);
    await expect.poll(async () => (await callsOf(page, 'install_update')).length).toBe(1);

    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://update', { available: true, version: '0.4.0', progress: 42.4 }));
    await expect(banner).toContainText('Downloading update… 42%');
    await expect(banner.getByRole('button')).toHaveCount(0);
    const fill = await banner.locator('.progress-fill').evaluate((element) => (element as HTMLElement).style.width);
    expect(fill).toBe('42%');
  });

  test('a failed install is named in the page language; a dismissed version stays away until a newer one', async ({ openPage, page }) => {
    await openLibrary(openPage, page, { state: { update: OFFERED, settings: { locale: 'tr', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' } } });
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('install_update', 'No update available'));
    const banner = page.locator('.update-banner');
    await banner.getByRole('button', { name: 'Güncelle ve yeniden başlat' }).click();
    await expect(page.locator('.toast-error')).toHaveText(/Güncelleme başarısız: Güncelleme yok\./);

    await banner.getByRole('button', { name: 'Kapat' }).click();
    await expect(banner).toHaveCount(0);
    const offer = (update: unknown) => page.evaluate((payload) => window.__TUMBLEBY_FAKE__.emit('tumbleby://update', payload), update);
    await offer(OFFERED);
    await expect(page.locator('.status-bar')).toBeVisible();
    await expect(banner).toHaveCount(0);
    await offer({ ...OFFERED, version: '0.4.1' });
    await expect(banner).toContainText('0.4.1');
  });
});

/** Stops the page's clock two seconds on from where it stands (a pause cannot go back in time,
 *  and the page's clock moves on while the call is on its way). */
const pauseSoon = async (page: Page) => page.clock.pauseAt((await page.evaluate(() => Date.now())) + 2_000);

test.describe('when the native side does not answer', () => {
  test('the slow-start screen comes after 8 s in the stored language, and its retry brings the library up', async ({ openPage, page }) => {
    await page.addInitScript(() => localStorage.setItem('tumbleby.locale', 'tr'));
    await openPage('index.html', () => {
      const fake = window.__TUMBLEBY_FAKE__;
      // The first ask never comes back.
      fake.answer('get_state', () => new Promise(() => {}));
      fake.answer('get_flags', {});
    });
    await expect(page.locator('.start-screen')).toBeVisible();
    await expect(page.locator('.start-screen.slow')).toHaveCount(0);
    await pauseSoon(page);
    await page.clock.runFor(8_000);
    const slow = page.locator('.start-screen.slow');
    await expect(slow.locator('h1')).toHaveText('Tumbleby açılırken takıldı');
    await expect(slow.getByRole('button', { name: 'Pencereyi yenile' })).toBeVisible();

    await page.evaluate(() =>
      window.__TUMBLEBY_FAKE__.answer('get_state', {
        mode: 'edit',
        overlays: [],
        settings: { locale: 'tr', onboardingDone: true },
        account: { token: null, isAnonymous: true },
        appVersion: '0.3.16',
      }),
    );
    await slow.getByRole('button', { name: 'Tekrar dene' }).click();
    await expect(page.locator('.sidebar')).toBeVisible();
  });

  test('a retry that gets no answer either gives up after 8 s and can be tried again', async ({ openPage, page }) => {
    await openPage('index.html', () => {
      window.__TUMBLEBY_FAKE__.answer('get_state', () => new Promise(() => {}));
    });
    await pauseSoon(page);
    await page.clock.runFor(8_000);
    const slow = page.locator('.start-screen.slow');
    await slow.getByRole('button', { name: 'Tekrar dene' }).click();
    await expect(slow.getByRole('button', { name: 'Deneniyor…' })).toBeDisabled();
    await page.clock.runFor(8_000);
    await expect(slow.getByRole('button', { name: 'Tekrar dene' })).toBeEnabled();
  });
});

test('a view that fails to draw shows the crash screen; its details can be copied and its retry draws the view again', async ({ openPage, page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  // A placed character without its source cannot be drawn in the on-screen list.
  await openLibrary(openPage, page, { state: { overlays: [{ id: 'broken', x: 0, y: 0 }] } });
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'onscreen' }));
  const crash = page.locator('.crash');
  await expect(crash.locator('h1')).toHaveText('Oops — Tumbleby tripped over something.');
  // The rest of the frame stays usable.
  await expect(page.locator('.sidebar')).toBeVisible();
  await crash.getByRole('button', { name: 'Copy details' }).click();
  await expect(crash.getByRole('button', { name: 'Copied' })).toBeVisible();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied).toMatch(/^TypeError: .+\n/);
  await crash.locator('summary', { hasText: 'Technical details' }).click();
  await expect(crash.locator('pre')).toHaveText(copied.split('\n')[0]!);

  // Once the state is whole again, retrying draws the view.
  await page.evaluate(() =>
    window.__TUMBLEBY_FAKE__.emit('tumbleby://state', {
      mode: 'edit',
      overlays: [],
      settings: { locale: 'en', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, isAnonymous: true },
      accountRev: 1,
      appVersion: '0.3.16',
    }),
  );
  await crash.getByRole('button', { name: 'Try again' }).click();
  await expect(page.locator('.view.onscreen h1')).toHaveText('On screen');
});
