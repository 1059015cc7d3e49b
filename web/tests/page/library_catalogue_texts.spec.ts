// The built-in catalogue as a reader of the default language sees it on the detail sheet: the
// entry's Turkish name in its description, a label for every state, and the art's credits.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

const API = 'http://api.tumbleby.test';

/** Opens the library in Turkish with the web service out of reach, so that every sheet is the
 *  built-in catalogue's; `patch` may change entries of the shipped catalogue on the way. */
async function openTurkishLibrary(
  openPage: (file: string, prepare?: () => void) => Promise<Page>,
  page: Page,
  patch: Record<string, Record<string, unknown>> = {},
) {
  await page.route(`${API}/**`, (route) => route.abort('internetdisconnected'));
  await page.route('**/seed/catalog.json', async (route) => {
    const shipped = (await (await route.fetch()).json()) as { entries: { slug: string }[] };
    shipped.entries = shipped.entries.map((entry) => ({ ...entry, ...patch[entry.slug] }));
    await route.fulfill({ json: shipped });
  });
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    fake.answer('get_state', {
      mode: 'edit',
      overlays: [],
      settings: { locale: 'tr', theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
      accountRev: 1,
      appVersion: '0.3.16',
      announcements: [],
    });
    fake.answer('get_flags', {});
  });
  await expect(page.locator('.sidebar')).toBeVisible();
}

async function openSheet(page: Page, search: string, slug: string) {
  await page.evaluate((view) => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view }), `search:${search}`);
  await page.locator(`.card[data-slug="${slug}"] .card-name`).click();
  return page.locator('.detail-sheet');
}

const missingKeys = (page: Page) => {
  const warnings: string[] = [];
  page.on('console', (message) => {
    if (message.text().startsWith('[i18n] missing key')) warnings.push(message.text());
  });
  return warnings;
};

test.describe('a detail sheet in Turkish', () => {
  test.use({ viewport: { width: 1100, height: 800 } });

  const sheets = [
    // search text, slug, Turkish name, English name, state chips it shows (none for a still image)
    ['uykucu', 'sleepy-cat', 'Uykucu Kedi', 'Sleepy Cat', ['Bekliyor', 'Yürüyor', 'Uyuyor', 'Yiyor', 'Yere iniyor', 'Sıçrıyor', 'Kafası karışık', 'Pes ediyor']],
    ['lulu', 'lulu', 'Lulu', 'Lulu', ['Bekliyor', 'Yürüyor', 'Düşüyor', 'El sallıyor', 'Coşuyor', 'Dans ediyor', 'Şaşırmış']],
    ['yağışı', 'snowfall', 'Kar Yağışı', 'Snowfall', []],
  ] as const;
  for (const [search, slug, name, english, chips] of sheets) {
  test(`${slug} reads in Turkish, with a label for every state and its credits`, async ({ openPage, page }) => {
    const warnings = missingKeys(page);
    await openTurkishLibrary(openPage, page);
    const sheet = await openSheet(page, search, slug);
    await expect(sheet.locator('.detail-info h2')).toHaveText(name);
    await expect(sheet.locator('.description')).toContainText(name);
    if (english !== name) await expect(sheet.locator('.description')).not.toContainText(english);
    const labels = await sheet.locator('.chips[aria-label="Durumlar"] .chip').allTextContents();
    for (const chip of chips) expect(labels).toContain(chip);
    // No chip shows a raw state id: each is a dictionary text, which begins with a capital.
    expect(labels.filter((label) => !/^\p{Lu}/u.test(label))).toEqual([]);
    await expect(sheet.locator('.credit')).toHaveText(['Lisans: Tüm hakları saklıdır (Tumbleby)', 'Emeği geçen: Tumbleby ekibi çizdi']);
    await page.screenshot({ path: test.info().outputPath(`${slug}.png`) });
    expect(warnings).toEqual([]);
  });
  }

  test('shows the licence, the source by its host and the attribution of an entry that has all three', async ({ openPage, page }) => {
    await openTurkishLibrary(openPage, page, { 'galloping-horse': { sourceUrl: 'https://www.example.org/studies/horse' } });
    const sheet = await openSheet(page, 'nala', 'galloping-horse');
    await expect(sheet.locator('.credit')).toHaveText([
      'Lisans: Tüm hakları saklıdır (Tumbleby)',
      'Kaynak: example.org',
      'Emeği geçen: Tumbleby ekibi, ilk fotoğraflı hareket çalışmalarından esinlenerek çizdi',
    ]);
    await sheet.locator('.credit .link').click();
    await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('open_external').map((call) => call.body))).toEqual([{ url: 'https://www.example.org/studies/horse' }]);
  });
});
