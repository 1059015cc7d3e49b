import type { Page, Route } from '@playwright/test';
import { expect, test } from './fixtures';

const API = 'http://api.tumbleby.test/api/v1';

/** Opens the settings view on the given route; set_settings merges patches the way the native
 *  side does and refuses an API address other than the official one. */
async function openSettings(
  openPage: (file: string, prepare?: () => void) => Promise<Page>,
  page: Page,
  route: string,
  account: Record<string, unknown>,
  extra: Record<string, unknown> = {},
) {
  await page.addInitScript(
    ([value, more]) => {
      (window as unknown as { __setup: unknown }).__setup = { account: value, extra: more };
    },
    [account, extra] as const,
  );
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const setup = (window as unknown as { __setup: { account: Record<string, unknown>; extra: Record<string, unknown> } }).__setup;
    const state: Record<string, any> = {
      mode: 'edit',
      overlays: [],
      settings: {
        locale: 'en', onboardingDone: true, theme: 'system', batterySaver: false, fpsCap: 30,
        apiBaseUrl: 'http://api.tumbleby.test', webBaseUrl: 'https://tumbleby.test',
      },
      account: setup.account,
      accountRev: 1,
      installId: 'install-1',
      appVersion: '0.3.16',
      ...setup.extra,
    };
    fake.answer('get_state', () => structuredClone(state));
    fake.answer('get_flags', {});
    fake.answer('set_settings', (body: { patch: Record<string, unknown> }) => {
      if ('apiBaseUrl' in body.patch && body.patch['apiBaseUrl'] !== 'http://api.tumbleby.test') {
        throw new Error('apiBaseUrl must be the official Tumbleby API');
      }
      state['settings'] = { ...state['settings'], ...body.patch };
      return structuredClone(state['settings']);
    });
    fake.answer('set_account', (body: { account: Record<string, unknown> }) => {
      state['account'] = body.account;
      state['accountRev'] += 1;
      return null;
    });
  });
  await expect(page.locator('.sidebar')).toBeVisible();
  await page.evaluate((view) => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view }), route);
  await expect(page.locator('.view.settings')).toBeVisible();
}

const calls = (page: Page, command: string) =>
  page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

const anonymous = { token: 'anon-token', userId: 'anon-1', email: null, username: null, isAnonymous: true };

async function fakeService(page: Page, answers: Record<string, (route: Route) => unknown>) {
  const requests: { method: string; path: string; body: unknown; auth: string | null }[] = [];
  await page.route(`${API}/**`, async (route) => {
    const request = route.request();
    const path = new URL(request.url()).pathname.replace('/api/v1', '');
    requests.push({ method: request.method(), path, body: request.postDataJSON(), auth: request.headers()['authorization'] ?? null });
    const answer = answers[`${request.method()} ${path}`];
    if (answer) return answer(route);
    if (path === '/health') return route.fulfill({ json: { ok: true, email: true } });
    if (path === '/flags') return route.fulfill({ json: { flags: {} } });
    return route.fulfill({ status: 404, json: { error: { code: 'not_found', message: 'Not here' } } });
  });
  return requests;
}

test('a switch sends its setting and shows the answer; a refused server address is translated and put back', async ({ openPage, page }) => {
  await fakeService(page, {});
  await openSettings(openPage, page, 'settings:performance', anonymous);
  const saver = page.getByRole('switch', { name: 'Battery saver' });
  await expect(saver).toHaveAttribute('aria-checked', 'false');
  await saver.click();
  await expect(saver).toHaveAttribute('aria-checked', 'true');
  expect(await calls(page, 'set_settings')).toEqual([{ patch: { batterySaver: true } }]);

  await page.getByRole('tab', { name: 'Advanced' }).click();
  const server = page.getByRole('textbox', { name: 'Server' });
  await expect(server).toHaveValue('http://api.tumbleby.test');
  await server.fill('https://elsewhere.example/');
  await server.blur();
  await expect(page.locator('.toast-error')).toHaveText(/Couldn't save the setting: The server address is invalid\./);
  await expect(server).toHaveValue('http://api.tumbleby.test');
  expect((await calls(page, 'set_settings')).at(-1)).toEqual({ patch: { apiBaseUrl: 'https://elsewhere.example' } });
});

test('an address that is not a full http(s) URL is flagged and never sent', async ({ openPage, page }) => {
  await fakeService(page, {});
  await openSettings(openPage, page, 'settings:advanced', anonymous);
  const web = page.getByRole('textbox', { name: 'Website address' });
  await web.fill('tumbleby test');
  await web.blur();
  await expect(page.getByText('Enter a full http:// or https:// address.')).toBeVisible();
  await web.fill('https://tumbleby.test/site//');
  await web.blur();
  await expect.poll(() => calls(page, 'set_settings')).toEqual([{ patch: { webBaseUrl: 'https://tumbleby.test/site' } }]);
});

test('a shortcut is captured from a key press with a modifier; a plain letter is ignored', async ({ openPage, page }) => {
  await fakeService(page, {});
  await openSettings(openPage, page, 'settings:shortcuts', anonymous);
  const button = page.getByRole('button', { name: /Shortcut for Open the library/ });
  await button.click();
  await expect(button).toHaveText('Press keys…');
  await page.keyboard.press('a');
  await expect(button).toHaveText('Press keys…');
  await page.keyboard.press('Control+Shift+K');
  await expect(button).toHaveText('Ctrl + Shift + K');
  expect(await calls(page, 'set_settings')).toEqual([
    { patch: { shortcuts: { toggleMode: 'CommandOrControl+Alt+L', toggleHidden: 'CommandOrControl+Alt+H', openLibrary: 'CommandOrControl+Shift+K' } } },
  ]);
});

test('a shortcut reads as its keys wherever it is shown', async ({ openPage, page }) => {
  await fakeService(page, {});
  await openSettings(openPage, page, 'settings:shortcuts', anonymous, {
    shortcutErrors: ['toggleHidden: CommandOrControl+Alt+H (taken by another program)', 'something the page does not know'],
  });
  const buttons = page.locator('.settings-section#set-shortcuts button.shortcut');
  await expect(buttons).toHaveText(['Ctrl + Alt + L', 'Ctrl + Alt + H', 'Ctrl + Alt + O']);
  await expect(buttons.first().locator('kbd')).toHaveText(['Ctrl', 'Alt', 'L']);
  await expect(page.locator('.settings-section#set-shortcuts .warning')).toHaveText(
    'These shortcuts are used by another program: Hide or show characters: Ctrl + Alt + H (taken by another program), something the page does not know',
  );
  await expect(page.locator('.top-bar .shortcut-hint')).toHaveText('Ctrl + Alt + L');

  // A changed shortcut reads the same way at once, in the top bar too.
  await buttons.first().click();
  await page.keyboard.press('Control+Alt+Shift+F5');
  await expect(buttons.first()).toHaveText('Ctrl + Alt + Shift + F5');
  await expect(page.locator('.top-bar .shortcut-hint')).toHaveText('Ctrl + Alt + Shift + F5');
});

test('signing up hands the new account to the native side; logging out signs out locally', async ({ openPage, page }) => {
  const requests = await fakeService(page, {
    'POST /auth/register': (route) =>
      route.fulfill({ json: { token: 'user-token', user: { id: 'u1', email: 'ada@example.com', isAnonymous: false, profile: { username: 'ada_l' } } } }),
    'GET /me': (route) => route.fulfill({ json: { user: { id: 'u1', emailVerified: true } } }),
    'POST /auth/logout': (route) => route.fulfill({ status: 500, json: { error: { code: 'internal_error', message: 'boom' } } }),
  });
  await openSettings(openPage, page, 'settings:account', anonymous);
  await expect(page.getByRole('textbox', { name: 'Email' })).toBeFocused();
  await page.getByRole('textbox', { name: 'Email' }).fill(' Ada@Example.com ');
  await page.getByRole('textbox', { name: 'Username' }).fill('Ada_L ');
  await page.getByLabel('Password', { exact: true }).fill('short');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect(page.getByText('Password must be at least 8 characters.')).toBeVisible();
  expect(requests.filter((r) => r.path === '/auth/register')).toEqual([]);

  await page.getByLabel('Password', { exact: true }).fill('correct horse battery');
  await expect(page.locator('[data-strength]')).toHaveAttribute('data-strength', 'strong');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect(page.getByText('Welcome to Tumbleby!')).toBeVisible();
  expect(requests.find((r) => r.path === '/auth/register')?.body).toEqual({
    email: 'ada@example.com', password: 'correct horse battery', username: 'ada_l',
  });
  expect((await calls(page, 'set_account')).at(-1)).toEqual({
    account: { token: 'user-token', userId: 'u1', email: 'ada@example.com', username: 'ada_l', isAnonymous: false },
  });
  await expect(page.locator('.account-box .account-name')).toHaveText('@ada_l');
  await expect(page.locator('.account-box .badge')).toHaveText('Verified');

  await page.locator('.account-head').getByRole('button', { name: 'Log out' }).click();
  await page.locator('.dialog').getByRole('button', { name: 'Log out' }).click();
  await expect(page.getByText("You're logged out.")).toBeVisible();
  expect(requests.some((r) => r.method === 'POST' && r.path === '/auth/logout' && r.auth === 'Bearer user-token')).toBe(true);
  expect((await calls(page, 'set_account')).at(-1)).toEqual({
    account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
  });
});

test('a login refused for too many attempts names the lock-out', async ({ openPage, page }) => {
  await fakeService(page, {
    'POST /auth/login': (route) =>
      route.fulfill({ status: 429, json: { error: { code: 'too_many_attempts', message: 'Try again in 15 minutes' } } }),
  });
  await openSettings(openPage, page, 'settings:account', anonymous);
  await page.getByRole('button', { name: 'Log in' }).click();
  await page.getByRole('textbox', { name: 'Email' }).fill('ada@example.com');
  await page.getByLabel('Password', { exact: true }).fill('x');
  await page.locator('.account-form').getByRole('button', { name: 'Log in' }).click();
  await expect(page.getByRole('alert')).toHaveText('Too many wrong passwords. For your security, try again in 15 minutes.');
  expect(await calls(page, 'set_account')).toEqual([]);
});

test('a birthday is saved once month and day form a date; a year it does not fit is dropped', async ({ openPage, page }) => {
  await fakeService(page, {});
  await openSettings(openPage, page, 'settings:birthday', anonymous);
  await page.getByLabel('Year', { exact: true }).selectOption('2023');
  await page.getByLabel('Day', { exact: true }).selectOption('29');
  expect(await calls(page, 'set_settings')).toEqual([]);
  await page.getByLabel('Month', { exact: true }).selectOption('2');
  await expect(page.getByText('Birthday saved')).toBeVisible();
  expect(await calls(page, 'set_settings')).toEqual([{ patch: { birthday: { month: 2, day: 29, year: null, name: '' }, birthdayShare: false } }]);
  await expect(page.getByLabel('Year', { exact: true })).toHaveValue('');
  await expect(page.getByLabel('Year', { exact: true }).locator('option[value="2023"]')).toHaveCount(0);
  await page.getByLabel('Year', { exact: true }).selectOption('2024');
  await expect.poll(async () => (await calls(page, 'set_settings')).at(-1)).toEqual({
    patch: { birthday: { month: 2, day: 29, year: 2024, name: '' }, birthdayShare: false },
  });
});

test('changing the password keeps the account under the new token; a wrong current password is named in the form', async ({ openPage, page }) => {
  let wrong = true;
  const requests = await fakeService(page, {
    'GET /me': (route) => route.fulfill({ json: { user: { id: 'u1', emailVerified: false } } }),
    'POST /me/password': (route) =>
      wrong
        ? route.fulfill({ status: 400, json: { error: { code: 'wrong_password', message: 'Wrong' } } })
        : route.fulfill({ json: { token: 'fresh-token' } }),
  });
  const account = { token: 'user-token', userId: 'u1', email: 'ada@example.com', username: 'ada_l', isAnonymous: false };
  await openSettings(openPage, page, 'settings:account', account);
  await expect(page.locator('.account-box .badge')).toHaveText('Not verified');
  await page.locator('.account-box .setting-row').getByRole('button', { name: 'Change password' }).click();
  const form = page.locator('.sub-form');
  await form.getByLabel('Current password').fill('old-secret');
  await form.getByLabel('New password').fill('Brand-new-9');
  await form.getByRole('button', { name: 'Change password' }).click();
  await expect(form.getByRole('alert')).toHaveText('That password isn’t right.');
  expect(await calls(page, 'set_account')).toEqual([]);

  wrong = false;
  await form.getByRole('button', { name: 'Change password' }).click();
  await expect(page.getByText('Password changed.')).toBeVisible();
  await expect(form).toHaveCount(0);
  expect(requests.filter((r) => r.path === '/me/password').at(-1)?.body).toEqual({ currentPassword: 'old-secret', newPassword: 'Brand-new-9' });
  expect(await calls(page, 'set_account')).toEqual([{ account: { ...account, token: 'fresh-token' } }]);
});
