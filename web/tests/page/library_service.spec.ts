import type { Page, Route } from '@playwright/test';
import { expect, test } from './fixtures';

const API = 'http://api.tumbleby.test/api/v1';

interface Service {
  requests: string[];
  up: boolean;
}

/** A web service the test switches on and off; it records the path and method of every request. */
async function fakeService(page: Page, answers: Record<string, (route: Route) => unknown> = {}): Promise<Service> {
  const service: Service = { requests: [], up: false };
  await page.route(`${API}/**`, async (route) => {
    const url = new URL(route.request().url());
    const path = url.pathname.replace('/api/v1', '');
    service.requests.push(`${route.request().method()} ${path}`);
    if (!service.up) return route.abort('internetdisconnected');
    const answer = answers[`${route.request().method()} ${path}`];
    if (answer) return answer(route);
    if (path === '/health') return route.fulfill({ json: { ok: true, email: true } });
    if (path === '/flags') return route.fulfill({ json: { flags: {} } });
    return route.fulfill({ status: 404, json: { error: { code: 'not_found', message: 'Not here' } } });
  });
  return service;
}

/** Opens the library with the given account; the service address is the fake one. */
async function openAs(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, account: Record<string, unknown>) {
  await page.addInitScript((value) => {
    (window as unknown as { __account: unknown }).__account = value;
  }, account);
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const account = (window as unknown as { __account: Record<string, unknown> }).__account;
    const state = {
      mode: 'edit',
      overlays: [],
      settings: { locale: 'en', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account,
      accountRev: 1,
      installId: 'install-1',
      appVersion: '0.3.16-dev',
    };
    fake.answer('get_state', () => structuredClone(state));
    fake.answer('set_account', (body: { account: Record<string, unknown> }) => {
      state.account = body.account;
      state.accountRev += 1;
      return null;
    });
    fake.answer('get_flags', {});
  });
  await expect(page.locator('.sidebar')).toBeVisible();
}

const anonymous = { token: null, userId: null, email: null, username: null, isAnonymous: true };
const count = (service: Service, request: string) => service.requests.filter((r) => r === request).length;

test('while the service is unreachable the views use the catalogue; its return is noticed and data fetched again', async ({ openPage, page }) => {
  const service = await fakeService(page);
  await openAs(openPage, page, { ...anonymous, token: 'tok' });
  await expect.poll(() => count(service, 'GET /health')).toBe(1);
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'discover' }));
  await expect(page.locator('.view.browse .offline-pill')).toBeVisible();
  expect(count(service, 'GET /assets')).toBe(0);

  service.up = true;
  // No wait between checks is longer than a minute. The clock moves a second at a time and stops
  // once the check went out, so that the check's own time-out does not fire before the answer.
  for (let second = 0; second < 60 && count(service, 'GET /health') < 2; second++) await page.clock.runFor(1_000);
  await expect.poll(() => service.requests.join()).toContain('GET /flags');
  await expect.poll(() => count(service, 'GET /assets')).toBe(1);
  await expect(page.locator('.view.browse .offline-pill')).toHaveCount(0);
  expect(count(service, 'GET /health')).toBe(2);
});

test('an installation without a token signs in as a device and hands the account to the native side', async ({ openPage, page }) => {
  const bodies: unknown[] = [];
  const service = await fakeService(page, {
    'POST /auth/device': (route) => {
      bodies.push(route.request().postDataJSON());
      return route.fulfill({ json: { token: 'dev-token', user: { id: 'u1', email: null, isAnonymous: true, profile: { username: null } } } });
    },
  });
  service.up = true;
  await openAs(openPage, page, anonymous);
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('set_account').length)).toBe(1);
  expect(bodies).toEqual([{ installId: 'install-1', platform: 'linux', appVersion: '0.3.16-dev', locale: expect.any(String) }]);
  const [call] = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('set_account'));
  expect(call!.body).toEqual({ account: { token: 'dev-token', userId: 'u1', email: null, username: null, isAnonymous: true } });
  // Requests after the sign-in carry the new token and the version without "-dev".
  const headers = await new Promise<Record<string, string>>((resolve) => {
    page.on('request', (request) => {
      if (request.url().startsWith(API) && request.headers()['authorization']) resolve(request.headers());
    });
    void page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'trending' }));
  });
  expect(headers['authorization']).toBe('Bearer dev-token');
  expect(headers['x-tumbleby-app-version']).toBe('0.3.16');
  expect(headers['x-tumbleby-locale']).toBe('en');
  expect(count(service, 'POST /auth/device')).toBe(1);
});

test('a rejected anonymous token is dropped so that the device signs in again', async ({ openPage, page }) => {
  const service = await fakeService(page, {
    'GET /home': (route) =>
      route.request().headers()['authorization'] === 'Bearer stale'
        ? route.fulfill({ status: 401, json: { error: { code: 'invalid_token', message: 'expired' } } })
        : route.fulfill({ json: { featured: [], trending: [], newest: [], mostUsed: [], categories: [], popularTags: [], starter: [], seasonal: null } }),
    'POST /auth/device': (route) => route.fulfill({ json: { token: 'fresh', user: { id: 'u2', isAnonymous: true } } }),
  });
  service.up = true;
  await openAs(openPage, page, { ...anonymous, token: 'stale', userId: 'u1' });
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('set_account').map((c) => c.body))).toEqual([
    { account: { token: null, userId: null, email: null, username: null, isAnonymous: true } },
    { account: { token: 'fresh', userId: 'u2', email: null, username: null, isAnonymous: true } },
  ]);
});

test('a pending favourite stays until the service has taken it; a built-in it does not know stays a local favourite', async ({ openPage, page }) => {
  const summary = (id: string, slug: string) => ({ id, slug, name: slug, kind: 'character' });
  await page.addInitScript((stored) => localStorage.setItem('tumbleby.favorites.v1', JSON.stringify(stored)), {
    items: {
      // A built-in slug the service has never heard of.
      'only-here': summary('seed:only-here', 'only-here'),
      // Known to the service, which fails the favourite call.
      refused: summary('a-refused', 'refused'),
      // Known to the service, which takes it.
      taken: summary('a-taken', 'taken'),
    },
    pending: { 'only-here': true, refused: true, taken: true },
  });
  const service = await fakeService(page, {
    'POST /assets/a-refused/favorite': (route) => route.fulfill({ status: 500, json: { error: { code: 'internal', message: 'boom' } } }),
    'POST /assets/a-taken/favorite': (route) => route.fulfill({ json: { ok: true } }),
    'GET /me/favorites': (route) => route.fulfill({ json: { items: [summary('a-taken', 'taken')] } }),
  });
  service.up = true;
  await openAs(openPage, page, { ...anonymous, token: 'tok' });
  await expect.poll(() => count(service, 'GET /me/favorites')).toBe(1);
  expect(service.requests).toContain('GET /assets/only-here');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tumbleby.favorites.v1')!));
  expect(Object.keys(stored.items).sort()).toEqual(['only-here', 'refused', 'taken']);
  expect(stored.pending).toEqual({ 'only-here': true, refused: true });
});
