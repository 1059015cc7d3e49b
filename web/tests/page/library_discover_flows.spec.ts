// Finding things as a person does: the search box and its suggestions, browsing page by page,
// the GIF view when the service has no GIF search, and the detail sheet's like, share and report.
import type { Page, Route } from '@playwright/test';
import { expect, pauseClock, SPRITE, test } from './fixtures';
import { callsOf, openLibrary } from './library_page';

const ONLINE = { settings: { locale: 'en', theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test', webBaseUrl: 'https://tumbleby.test' } };
const SIGNED_IN = { ...ONLINE, account: { token: 'tok', userId: 'u1', email: 'ada@example.com', username: 'ada', isAnonymous: false } };

/** An asset as the web service lists it. */
const asset = (n: number) => ({
  id: `a${n}`,
  slug: `pal-${n}`,
  name: `Pal ${n}`,
  kind: 'overlay',
  assetType: 'svg',
  thumbnailUrl: SPRITE,
  previewUrl: SPRITE,
  assetUrl: SPRITE,
  width: 100,
  height: 100,
  transparent: true,
  category: null,
  creator: { id: 'c1', username: 'maker', displayName: 'Maker', avatarUrl: null, verified: false },
  status: 'published',
  visibility: 'public',
  motionPreset: null,
  isFeatured: false,
  usesCount: 0,
  likesCount: 0,
  favoritesCount: 0,
  downloadsCount: 0,
  createdAt: '2026-12-01T10:00:00Z',
});

/** The same asset as its detail page has it. */
const detail = (n: number, extra: Record<string, unknown>) => ({
  ...asset(n),
  description: 'A small pal',
  durationMs: null,
  fileSize: 1000,
  tags: [],
  files: [],
  character: null,
  sharesCount: 0,
  viewsCount: 0,
  shareUrl: '',
  isFavorited: false,
  isLiked: false,
  isOwner: false,
  rejectionReason: null,
  updatedAt: '2026-12-01T10:00:00Z',
  publishedAt: '2026-12-01T10:00:00Z',
  license: null,
  sourceUrl: null,
  attribution: null,
  ...extra,
});

interface Request {
  method: string;
  path: string;
  query: URLSearchParams;
  body: unknown;
}

/** A reachable web service: health and flags answer, `answers` the rest by "METHOD /path";
 *  anything else is not found. Every request is recorded. */
function service(answers: Record<string, (route: Route, request: Request) => unknown>) {
  const requests: Request[] = [];
  const handle = (route: Route) => {
    const url = new URL(route.request().url());
    const request = { method: route.request().method(), path: url.pathname.replace('/api/v1', ''), query: url.searchParams, body: route.request().postDataJSON() };
    requests.push(request);
    const answer = answers[`${request.method} ${request.path}`];
    if (answer) return answer(route, request);
    if (request.path === '/health') return route.fulfill({ json: { ok: true, email: true } });
    if (request.path === '/flags') return route.fulfill({ json: { flags: {} } });
    return route.fulfill({ status: 404, json: { error: { code: 'not_found', message: 'Not here' } } });
  };
  return { requests, handle, of: (key: string) => requests.filter((r) => `${r.method} ${r.path}` === key) };
}

test.describe('the search box', () => {
  for (const { locale, textOption, first, none } of [
    { locale: 'en', textOption: 'Search for “animal”', first: 'Sleepy Cat', none: 'Nothing else found' },
    { locale: 'tr', textOption: '“animal” için ara', first: 'Uykucu Kedi', none: 'Başka bir şey bulunamadı' },
  ]) {
    test(`suggests the text, characters and tags; the keys choose among them (${locale})`, async ({ openPage, page }) => {
      await openLibrary(openPage, page, { state: { settings: { locale, onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' } } });
      const box = page.getByRole('search').locator('input');
      const options = page.getByRole('search').getByRole('option');
      await box.fill('animal');
      // The built-in catalogue answers while the service is away: six characters, then tags.
      await expect(options.first()).toHaveText(textOption);
      await expect(options).toHaveCount(1 + 6 + 2);
      await expect(options.nth(1)).toContainText(first);
      await expect(options.filter({ hasText: '#' })).toHaveText(['#animal', '#animals']);

      await box.press('ArrowDown');
      await expect(options.nth(1)).toHaveAttribute('aria-selected', 'true');
      const name = (await options.nth(1).locator('span').first().textContent())!;
      await box.press('Enter');
      const sheet = page.locator('.detail-sheet');
      await expect(sheet.locator('.detail-info h2')).toHaveText(name);
      await sheet.locator('.dialog-close').click();
      await expect(sheet).toHaveCount(0);

      await box.fill('zzqqxx');
      await expect(page.getByRole('search').locator('.none')).toHaveText(none);
      await box.press('Escape');
      await expect(box).toHaveValue('');

      // A tag leads to its list.
      await box.fill('animal');
      await options.filter({ hasText: '#animals' }).click();
      await expect(page.locator('main')).toHaveAttribute('data-route', 'tag:animals');
    });
  }

  // A person (or a quick test) who opens a suggestion's sheet, closes it and types again before
  // the box's close delay is over: the delay that the sheet's taking the focus started must not
  // close the list over the new text afterwards.
  test('the list stays open for text typed when the focus came back before the list closed', async ({ openPage, page }) => {
    await openLibrary(openPage, page);
    const box = page.getByRole('search').locator('input');
    await box.fill('animal');
    await expect(page.getByRole('search').getByRole('option')).toHaveCount(1 + 6 + 2);
    // From here the page's time moves only by hand.
    await pauseClock(page, new Date(await page.evaluate(() => Date.now())));
    await box.press('ArrowDown');
    await box.press('Enter');
    const sheet = page.locator('.detail-sheet');
    await expect(sheet.locator('.detail-info h2')).toBeVisible();
    // The sheet takes the focus once it is drawn; the box starts its close delay.
    await page.clock.runFor(50);
    await expect(box).not.toBeFocused();
    await sheet.locator('.dialog-close').click();
    await expect(box).toBeFocused();
    await box.fill('zzqqxx');
    // Long past the close delay and the suggestions' delay.
    await page.clock.runFor(1000);
    await expect(page.getByRole('search').locator('.none')).toHaveText('Nothing else found');
  });

  test('Enter right after typing searches at once, without waiting for suggestions', async ({ openPage, page }) => {
    await openLibrary(openPage, page);
    // Time stands still: the suggestions' delay never ends.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 10_000);
    const box = page.getByRole('search').locator('input');
    await box.fill(' sleepy ');
    await box.press('Enter');
    await expect(page.locator('main')).toHaveAttribute('data-route', 'search:sleepy');
    await expect(page.getByRole('search').getByRole('option')).toHaveCount(0);
  });
});

test('browsing loads eight pages as the list scrolls, and the ninth only from the button', async ({ openPage, page }) => {
  const fake = service({
    'GET /assets': (route, request) => {
      const number = Number(request.query.get('page'));
      const items = Array.from({ length: 24 }, (_, i) => asset((number - 1) * 24 + i + 1));
      return route.fulfill({ json: { items, total: 24 * 20, hasMore: true } });
    },
  });
  await openLibrary(openPage, page, { state: ONLINE, service: fake.handle });
  await page.locator('.nav-item[data-route="discover"]').click();
  const cards = page.locator('.view.browse .card:not(.placeholder)');
  await expect(cards).toHaveCount(24);
  const pages = () => fake.of('GET /assets').map((r) => Number(r.query.get('page')));
  const main = page.locator('main');
  // Each scroll to the end brings the next page near (sometimes two pages come at once).
  for (let shown = 2; shown <= 8; shown++) {
    await main.evaluate((element) => element.scrollTo(0, element.scrollHeight));
    await expect.poll(() => cards.count()).toBeGreaterThanOrEqual(24 * shown);
  }
  // After the eighth the button takes over.
  const more = page.getByRole('button', { name: 'Load more' });
  await expect(more).toBeVisible();
  await main.evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await expect(cards).toHaveCount(24 * 8);
  expect(Math.max(...pages())).toBe(8);
  await more.click();
  await expect(cards).toHaveCount(24 * 9);
  expect(Math.max(...pages())).toBe(9);
});

test.describe('the GIF view', () => {
  for (const { name, answers } of [
    { name: 'the service says GIF search is off', answers: { 'GET /gifs/status': (route: Route) => route.fulfill({ json: { enabled: false } }) } },
    {
      name: 'a search is answered 503',
      answers: {
        'GET /gifs/status': (route: Route) => route.fulfill({ json: { enabled: true } }),
        'GET /gifs/trending': (route: Route) => route.fulfill({ status: 503, json: { error: { code: 'gifs_not_configured', message: 'No key' } } }),
      },
    },
  ]) {
    test(`says GIF search is not available when ${name}`, async ({ openPage, page }) => {
      const fake = service(answers);
      await openLibrary(openPage, page, { state: ONLINE, service: fake.handle });
      await expect.poll(() => fake.of('GET /gifs/status').length).toBeGreaterThan(0);
      await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'gifs' }));
      const view = page.locator('main');
      await expect(view).toContainText("GIF search isn't available");
      await expect(view).toContainText("GIF search isn't set up on this server.");
      await expect(view.locator('.inline-error')).toHaveCount(0);
    });
  }
});

test.describe('the detail sheet', () => {
  async function openDetail(openPage: Parameters<typeof openLibrary>[0], page: Page, answers: Record<string, (route: Route, request: Request) => unknown> = {}) {
    const fake = service({
      'GET /assets': (route) => route.fulfill({ json: { items: [asset(1)], total: 1, hasMore: false } }),
      'GET /assets/pal-1': (route) => route.fulfill({ json: detail(1, { likesCount: 4, usesCount: 10 }) }),
      ...answers,
    });
    await openLibrary(openPage, page, { state: SIGNED_IN, service: fake.handle });
    await page.locator('.nav-item[data-route="discover"]').click();
    await page.locator('.card[data-slug="pal-1"] .card-name').click();
    const sheet = page.locator('.detail-sheet');
    await expect(sheet.locator('.detail-info h2')).toHaveText('Pal 1');
    await expect(sheet.getByRole('button', { name: 'Report' })).toBeEnabled();
    return { fake, sheet };
  }

  test('a like shows at once and takes the count the service answers; a refused like is taken back', async ({ openPage, page }) => {
    let refuse = false;
    const { fake, sheet } = await openDetail(openPage, page, {
      'POST /assets/a1/like': (route) =>
        refuse ? route.fulfill({ status: 500, json: { error: { code: 'internal', message: 'boom' } } }) : route.fulfill({ json: { liked: true, likesCount: 7 } }),
      'DELETE /assets/a1/like': (route) => route.fulfill({ status: 500, json: { error: { code: 'internal', message: 'boom' } } }),
    });
    const like = sheet.locator('.button.like');
    await expect(like).toHaveText('Like 4');
    await like.click();
    await expect(like).toHaveAttribute('aria-pressed', 'true');
    await expect(like).toHaveText('Like 7');
    expect(fake.of('POST /assets/a1/like')).toHaveLength(1);

    refuse = true;
    await like.click();
    await expect(page.locator('.toast-error')).toBeVisible();
    await expect(like).toHaveText('Like 7');
    await expect(like).toHaveAttribute('aria-pressed', 'true');
  });

  test('share copies the link or opens the post pages, and tells the service the channel', async ({ openPage, page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const { fake, sheet } = await openDetail(openPage, page, { 'POST /assets/a1/share': (route) => route.fulfill({ json: { ok: true } }) });
    const share = async (item: string) => {
      await sheet.getByRole('button', { name: 'Share' }).click();
      await sheet.getByRole('menuitem', { name: item }).click();
    };
    await share('Copy link');
    await expect(page.locator('.toast-success')).toHaveText(/Link copied/);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('https://tumbleby.test/c/pal-1');
    await share('Share on X');
    await share('Share on Reddit');
    const opened = ((await callsOf(page, 'open_external')) as { url: string }[]).map((call) => new URL(call.url));
    expect(opened.map((url) => `${url.host}${url.pathname}`)).toEqual(['x.com/intent/tweet', 'www.reddit.com/submit']);
    expect(Object.fromEntries(opened[0]!.searchParams)).toEqual({ text: 'Pal 1 lives on my desktop now', url: 'https://tumbleby.test/c/pal-1' });
    expect(Object.fromEntries(opened[1]!.searchParams)).toEqual({ url: 'https://tumbleby.test/c/pal-1', title: 'Pal 1 lives on my desktop now' });
    await expect.poll(() => fake.of('POST /assets/a1/share').map((r) => r.body)).toEqual([{ channel: 'link' }, { channel: 'x' }, { channel: 'reddit' }]);
  });

  test('a report needs a reason, sends it with the trimmed details, and stays open when refused', async ({ openPage, page }) => {
    let refuse = true;
    const { fake, sheet } = await openDetail(openPage, page, {
      'POST /assets/a1/report': (route) =>
        refuse ? route.fulfill({ status: 429, json: { error: { code: 'rate_limited', message: 'slow down' } } }) : route.fulfill({ json: { ok: true } }),
    });
    await sheet.getByRole('button', { name: 'Report' }).click();
    const dialog = page.locator('.dialog.report');
    await expect(dialog.getByRole('heading')).toHaveText('Report Pal 1');
    const send = dialog.getByRole('button', { name: 'Send report' });
    await expect(send).toBeDisabled();
    await dialog.getByLabel('Spam').check();
    const details = dialog.getByPlaceholder('Details (optional)');
    await details.fill(`  ${'x'.repeat(1_100)}  `);
    await expect(details).toHaveValue(`  ${'x'.repeat(998)}`);
    await details.fill('  posted again and again  ');
    await send.click();
    await expect(dialog.getByRole('alert')).toHaveText('Too many tries. Wait a little and try again.');
    refuse = false;
    await send.click();
    await expect(page.locator('.toast-success')).toHaveText(/Thanks, we'll take a look\./);
    await expect(dialog).toHaveCount(0);
    expect(fake.of('POST /assets/a1/report').map((r) => r.body)).toEqual([
      { reason: 'spam', details: 'posted again and again' },
      { reason: 'spam', details: 'posted again and again' },
    ]);
  });
});
