import type { Page, Route } from '@playwright/test';
import { expect, test } from './fixtures';

const API = 'http://api.tumbleby.test/api/v1';

const me = {
  id: 'me1', username: 'ada_l', displayName: 'Ada', avatarUrl: null, messengerSlug: 'pal', messengerAccessory: null,
  unlockedAccessories: [], allowRequests: true, birthday: null,
  duel: { wins: 2, losses: 1, draws: 0, streak: 2, bestStreak: 2, weekWins: 1 },
};
const bob = {
  id: 'f1', username: 'bob', displayName: 'Bob', messengerSlug: 'pal', since: '2026-12-01T10:00:00Z',
  lastMessageAt: null, unread: 0, birthday: null, birthdayWishSentAt: null, duelWeekWins: 3,
};
const cleo = { id: 'u-cleo', username: 'cleo', displayName: 'Cleo', avatarUrl: null, messengerSlug: null };

interface Request {
  method: string;
  path: string;
  body: unknown;
}

interface Social {
  me: typeof me;
  friends: Record<string, unknown>[];
  incoming: { id: string; user: typeof cleo; direction: string }[];
  outgoing: unknown[];
  blocked: unknown[];
}

/** A friends service that keeps its own record: requests, acceptances and messages change it. */
async function palsService(page: Page, social: Social, answers: Record<string, (route: Route, body: any) => unknown> = {}) {
  const requests: Request[] = [];
  let messageCount = 0;
  await page.route(`${API}/**`, async (route) => {
    const request = route.request();
    const path = new URL(request.url()).pathname.replace('/api/v1', '');
    const body = request.postDataJSON();
    requests.push({ method: request.method(), path, body });
    const answer = answers[`${request.method()} ${path}`];
    if (answer) return answer(route, body);
    if (path === '/health') return route.fulfill({ json: { ok: true } });
    if (path === '/flags') return route.fulfill({ json: { flags: {} } });
    if (path === '/social') return route.fulfill({ json: social });
    if (path === '/social/requests') return route.fulfill({ json: { status: 'pending' } });
    const accept = /^\/social\/requests\/([^/]+)\/accept$/.exec(path);
    if (accept) {
      const found = social.incoming.find((row) => row.id === accept[1]);
      social.incoming = social.incoming.filter((row) => row.id !== accept[1]);
      if (found) social.friends.push({ ...found.user, since: '2026-12-18T10:00:00Z', lastMessageAt: null, unread: 0 });
      return route.fulfill({ json: { ok: true } });
    }
    if (/^\/social\/messages\/[^/]+$/.test(path)) return route.fulfill({ json: { items: [], hasMore: false } });
    if (path === '/social/messages') {
      messageCount += 1;
      return route.fulfill({
        json: { ...body, id: `m${messageCount}`, from: { id: me.id, username: me.username }, toId: body.to, createdAt: new Date().toISOString() },
      });
    }
    return route.fulfill({ status: 404, json: { error: { code: 'not_found', message: 'Not here' } } });
  });
  return requests;
}

async function openPals(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, view: string, locale = 'en', overlays: unknown[] = []) {
  await page.addInitScript((setup) => {
    (window as unknown as { __setup: unknown }).__setup = setup;
  }, { locale, overlays });
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const setup = (window as unknown as { __setup: { locale: string; overlays: unknown[] } }).__setup;
    const state: Record<string, any> = {
      mode: 'edit',
      overlays: setup.overlays,
      settings: { locale: setup.locale, onboardingDone: true, theme: 'system', apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: 'user-token', userId: 'me1', email: 'ada@example.com', username: 'ada_l', isAnonymous: false },
      accountRev: 1,
      installId: 'install-1',
      appVersion: '0.3.16',
    };
    fake.answer('get_state', () => structuredClone(state));
    fake.answer('get_flags', {});
    fake.answer('pals_status', { connected: true, pendingRequests: 0 });
    fake.answer('birthday_status', { today: '2026-12-18' });
    fake.answer('set_settings', (body: { patch: Record<string, unknown> }) => {
      state['settings'] = { ...state['settings'], ...body.patch };
      return structuredClone(state['settings']);
    });
  });
  await expect(page.locator('.sidebar')).toBeVisible();
  await page.evaluate((target) => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: target }), view);
  await expect(page.locator('.view.pals .pals-layout')).toBeVisible();
}

const fresh = (): Social => ({ me: structuredClone(me), friends: [structuredClone(bob)], incoming: [], outgoing: [], blocked: [] });
const calls = (page: Page, command: string) =>
  page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

test('adding a friend: the field cleans what is typed, refuses bad and own names, and sends a good one', async ({ openPage, page }) => {
  const requests = await palsService(page, fresh());
  await openPals(openPage, page, 'pals');
  const field = page.getByRole('textbox', { name: 'Friend’s username' });
  const add = page.locator('.pals-add').getByRole('button', { name: 'Add' });

  await field.pressSequentially('@Bo');
  await expect(field).toHaveValue('bo');
  await add.click();
  await expect(page.locator('.pals-add .field-error')).toHaveText('Usernames are 3–24 characters: letters, numbers or _.');
  await field.fill('');
  await field.pressSequentially('@@Ada_L');
  await add.click();
  await expect(page.locator('.pals-add .field-error')).toHaveText('You can’t add yourself 🙂');
  expect(requests.filter((r) => r.path === '/social/requests')).toEqual([]);

  await field.fill('');
  await field.pressSequentially('@Cleo');
  await expect(field).toHaveValue('cleo');
  const socialBefore = requests.filter((r) => r.path === '/social').length;
  await add.click();
  await expect(page.locator('.toast').filter({ hasText: 'Request sent to @cleo' })).toBeVisible();
  await expect(field).toHaveValue('');
  expect(requests.filter((r) => r.path === '/social/requests')).toEqual([{ method: 'POST', path: '/social/requests', body: { username: 'cleo' } }]);
  await expect.poll(() => requests.filter((r) => r.path === '/social').length).toBeGreaterThan(socialBefore);
});

test('a refused friend request shows the service’s reason under the field', async ({ openPage, page }) => {
  await palsService(page, fresh(), {
    'POST /social/requests': (route) => route.fulfill({ status: 409, json: { error: { code: 'too_many_friends', message: 'limit' } } }),
  });
  await openPals(openPage, page, 'pals');
  await page.getByRole('textbox', { name: 'Friend’s username' }).fill('cleo');
  await page.locator('.pals-add').getByRole('button', { name: 'Add' }).click();
  await expect(page.locator('.pals-add .field-error')).toHaveText('You’ve reached the friend limit (200).');
});

test('accepting a request makes the person a friend; declining removes the row at once', async ({ openPage, page }) => {
  const social = fresh();
  social.incoming = [
    { id: 'r1', user: cleo, direction: 'incoming' },
    { id: 'r2', user: { ...cleo, id: 'u-dan', username: 'dan', displayName: 'Dan' }, direction: 'incoming' },
  ];
  const requests = await palsService(page, social, {
    'POST /social/requests/r2/decline': (route) => {
      social.incoming = social.incoming.filter((request) => request.id !== 'r2');
      return route.fulfill({ json: { ok: true } });
    },
  });
  await openPals(openPage, page, 'pals');
  const incoming = page.locator('.pals-incoming');
  await expect(incoming.locator('h3')).toContainText('2');
  await incoming.getByRole('button', { name: 'Accept Cleo’s request' }).click();
  await expect(page.locator('.toast').filter({ hasText: 'You and Cleo are friends now!' })).toBeVisible();
  await expect(page.locator('.pals-friends').getByRole('button', { name: 'Open the conversation with Cleo' })).toBeVisible();

  await incoming.getByRole('button', { name: 'Decline Dan’s request' }).click();
  await expect(page.locator('.pals-incoming')).toHaveCount(0);
  expect(requests.filter((r) => r.path.startsWith('/social/requests/')).map((r) => r.path)).toEqual([
    '/social/requests/r1/accept',
    '/social/requests/r2/decline',
  ]);
});

test('sending a message: one emote per quick double tap, shown at once and confirmed', async ({ openPage, page }) => {
  const requests = await palsService(page, fresh());
  await openPals(openPage, page, 'pals:f1');
  await expect(page.locator('.conversation .conv-name')).toContainText('Bob');
  await expect(page.locator('.conv-empty')).toBeVisible();
  await page.clock.pauseAt(new Date('2026-12-18T10:05:00Z'));
  const wave = page.getByRole('button', { name: 'Send Wave' });
  await wave.click();
  await wave.click({ force: true });
  await expect(page.locator('.message.mine')).toHaveCount(1);
  await expect(page.locator('.message.mine .bubble-glyph')).toHaveText('👋');
  await expect(page.locator('.message.mine')).toHaveAttribute('data-id', 'm1');
  expect(requests.filter((r) => r.path === '/social/messages').map((r) => r.body)).toEqual([{ to: 'f1', kind: 'emote', emote: 'wave' }]);

  await page.getByRole('tab', { name: 'Quick phrases' }).click();
  await page.locator('.phrase-groups').getByRole('button', { name: 'Breaks' }).click();
  await page.clock.runFor(700);
  await page.getByRole('button', { name: 'Send “Coffee break?”' }).click();
  await expect(page.locator('.message.mine')).toHaveCount(2);
  expect(requests.filter((r) => r.path === '/social/messages').at(-1)!.body).toEqual({ to: 'f1', kind: 'phrase', phrase: 'coffee' });
  expect(await page.evaluate(() => localStorage.getItem('tumbleby.palsComposerTab'))).toBe('breaks');
});

test('a refused nudge waits as long as the service says; a failed message can be sent again', async ({ openPage, page }) => {
  let refuse = true;
  const requests = await palsService(page, fresh(), {
    'POST /social/messages': (route, body) => {
      if (body.kind === 'nudge') return route.fulfill({ status: 429, json: { error: { code: 'rate_limited', message: 'slow', details: { retryAfterSec: 25 } } } });
      if (refuse) return route.fulfill({ status: 500, json: { error: { code: 'internal_error', message: 'boom' } } });
      return route.fulfill({ json: { ...body, id: 'm9', from: { id: 'me1' }, toId: body.to, createdAt: new Date().toISOString() } });
    },
  });
  await openPals(openPage, page, 'pals:f1');
  await page.clock.pauseAt(new Date('2026-12-18T10:05:00Z'));
  const nudge = page.getByRole('button', { name: 'Nudge Bob' });
  await nudge.click();
  await expect(page.locator('.toast-error').filter({ hasText: 'Try again in 25s' })).toBeVisible();
  await expect(nudge).toBeDisabled();
  await expect(nudge).toContainText('Nudge in 25s');
  await expect(page.locator('.system-line')).toHaveCount(0);
  await page.clock.runFor(24_000);
  await expect(nudge).toContainText('Nudge in 1s');
  await page.clock.runFor(1_500);
  await expect(nudge).toBeEnabled();

  await page.getByRole('button', { name: 'Send Heart' }).click();
  const failed = page.locator('.message.failed');
  await expect(failed).toContainText('Not sent');
  refuse = false;
  await failed.getByRole('button', { name: 'Retry' }).click();
  await expect(page.locator('.message.mine')).toHaveAttribute('data-id', 'm9');
  await expect(page.locator('.message.failed')).toHaveCount(0);
  expect(requests.filter((r) => r.path === '/social/messages').map((r) => (r.body as { kind: string }).kind)).toEqual(['nudge', 'emote', 'emote']);
});

test('older messages are asked for before the oldest one shown and merged in order', async ({ openPage, page }) => {
  const queries: string[] = [];
  const item = (id: string, createdAt: string) => ({ id, from: { id: 'f1', username: 'bob' }, toId: 'me1', kind: 'emote', emote: 'wave', createdAt });
  await palsService(page, fresh(), {
    'GET /social/messages/f1': (route) => {
      const query = new URL(route.request().url()).search;
      queries.push(query);
      return query.includes('before=')
        ? route.fulfill({ json: { items: [item('m1', '2026-12-18T08:00:00Z'), item('m2', '2026-12-18T08:30:00Z')], hasMore: false } })
        : route.fulfill({ json: { items: [item('m2', '2026-12-18T08:30:00Z'), item('m3', '2026-12-18T09:00:00Z')], hasMore: true } });
    },
  });
  await openPals(openPage, page, 'pals:f1');
  await expect(page.locator('.message')).toHaveCount(2);
  await page.getByRole('button', { name: 'Show older messages' }).click();
  await expect(page.locator('.message')).toHaveCount(3);
  expect(await page.locator('.message').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-id')))).toEqual(['m1', 'm2', 'm3']);
  await expect(page.getByRole('button', { name: 'Show older messages' })).toHaveCount(0);
  expect(queries[0]).toBe('?limit=50');
  expect(queries.at(-1)).toBe(`?before=${encodeURIComponent('2026-12-18T08:30:00Z')}&beforeId=m2&limit=50`);
});

test('a live message from the friend joins the open conversation', async ({ openPage, page }) => {
  await palsService(page, fresh());
  await openPals(openPage, page, 'pals:f1');
  await expect(page.locator('.conv-empty')).toBeVisible();
  await page.evaluate(() =>
    window.__TUMBLEBY_FAKE__.emit('tumbleby://pals-message', {
      id: 'live1', from: { id: 'f1', username: 'bob' }, toId: 'me1', kind: 'phrase', phrase: 'lunch', createdAt: new Date().toISOString(),
    }),
  );
  await expect(page.locator('.message.theirs')).toContainText('Lunch?');
  // A message between two other people is not this conversation's.
  await page.evaluate(() =>
    window.__TUMBLEBY_FAKE__.emit('tumbleby://pals-message', {
      id: 'other', from: { id: 'zed' }, toId: 'me1', kind: 'emote', emote: 'wow', createdAt: new Date().toISOString(),
    }),
  );
  await expect(page.locator('.message')).toHaveCount(1);
});

test('a duel invitation is sent with the chosen theme, and refusals are named', async ({ openPage, page }) => {
  await palsService(page, fresh());
  await openPals(openPage, page, 'pals', 'en', [{ id: 'o1', source: { kind: 'builtin', assetId: 'seed:pal', name: 'Pal' } }]);
  await page.evaluate(() => {
    let first = true;
    window.__TUMBLEBY_FAKE__.answer('duel_action', () => {
      if (first) {
        first = false;
        throw new Error('duel_busy: already dueling');
      }
      return { id: 'd1', status: 'invited', inviter: true };
    });
  });
  await page.getByRole('button', { name: 'Duel with Snowball fight' }).click();
  const dialog = page.getByRole('dialog', { name: 'Start a duel' });
  await expect(dialog.getByRole('radio', { name: /Snowball fight/ })).toHaveAttribute('aria-checked', 'true');
  await dialog.getByRole('radio', { name: /Snowball fight/ }).press('ArrowRight');
  await expect(dialog.getByRole('radio', { name: /Stick fight/ })).toHaveAttribute('aria-checked', 'true');
  await expect(dialog.locator('.stick-pair')).toBeVisible();
  await dialog.getByRole('button', { name: 'Challenge Bob' }).click();
  await expect(page.locator('.toast-error')).toHaveText(/Bob is in another duel right now\./);
  await dialog.getByRole('button', { name: 'Challenge Bob' }).click();
  await expect(page.locator('.toast').filter({ hasText: 'Duel invitation sent to Bob' })).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(await calls(page, 'duel_action')).toEqual([
    { input: { action: 'invite', to: 'f1', theme: 'stick' } },
    { input: { action: 'invite', to: 'f1', theme: 'stick' } },
  ]);
  expect(await page.evaluate(() => localStorage.getItem('tumbleby.duelTheme'))).toBe('stick');
});

test('without a character on screen a duel cannot be sent', async ({ openPage, page }) => {
  await palsService(page, fresh());
  await openPals(openPage, page, 'pals:f1');
  await page.locator('.conv-head').getByRole('button', { name: 'Invite Bob to a duel' }).click();
  const dialog = page.getByRole('dialog', { name: 'Duel with Bob' });
  await expect(dialog).toContainText('Put a character on your screen first');
  await expect(dialog.getByRole('button', { name: 'Challenge Bob' })).toBeDisabled();
});

test('an invitation that reached the library is answered there', async ({ openPage, page }) => {
  await palsService(page, fresh());
  await openPals(openPage, page, 'pals');
  // The view listens once it has been drawn (an effect), a moment after it shows.
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://duel'))).toBe(1);
  await page.evaluate(() => {
    window.__TUMBLEBY_FAKE__.answer('duel_action', (body: { input: { duelId: string } }) => ({ id: body.input.duelId, rev: 2, status: 'active', inviter: false }));
    window.__TUMBLEBY_FAKE__.emit('tumbleby://duel', {
      id: 'd7', rev: 1, status: 'invited', inviter: false, theme: 'snow', opponent: { id: 'f1', username: 'bob', displayName: 'Bob' },
    });
  });
  const invite = page.locator('.incoming-duel');
  await expect(invite).toContainText('Duel with Bob');
  await expect(invite).toContainText('Snowball fight');
  await invite.getByRole('button', { name: 'Accept' }).click();
  await expect(page.locator('.incoming-duel')).toHaveCount(0);
  expect(await calls(page, 'duel_action')).toEqual([{ input: { action: 'accept', duelId: 'd7' } }]);
});

test('the messenger picker saves the chosen character', async ({ openPage, page }) => {
  const requests = await palsService(page, fresh(), {
    'PATCH /social/settings': (route, body) => route.fulfill({ json: { ...me, ...body } }),
  });
  await openPals(openPage, page, 'pals');
  await page.getByRole('button', { name: 'Change your messenger' }).click();
  const dialog = page.getByRole('dialog', { name: 'Choose your messenger' });
  await expect(dialog.locator('.picker-item.selected')).toContainText('Current');
  await dialog.getByRole('searchbox').fill('zzzz-nothing');
  await expect(dialog).toContainText('No character matches.');
  await dialog.getByRole('searchbox').fill('');
  const second = dialog.locator('.picker-item').nth(1);
  const name = (await second.locator('span').first().textContent())!;
  await second.click();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(page.locator('.toast').filter({ hasText: `${name} is your messenger now` })).toBeVisible();
  const patch = requests.find((r) => r.path === '/social/settings')!;
  expect(patch.body).toEqual({ messengerSlug: expect.any(String), messengerAccessory: null });
  expect((patch.body as { messengerSlug: string }).messengerSlug).not.toBe('pal');
  expect(await calls(page, 'pals_refresh')).not.toEqual([]);
});

for (const [action, title, confirmLabel, request, done] of [
  ['Remove friend', 'Remove Bob?', 'Remove', 'DELETE /social/friends/f1', 'Bob was removed'],
  ['Block', 'Block Bob?', 'Block', 'POST /social/blocks', 'Bob is blocked'],
] as const) {
  test(`${action}: asks first, then takes the friend off the list`, async ({ openPage, page }) => {
    const requests = await palsService(page, fresh(), { [request]: (route: Route) => route.fulfill({ json: { ok: true } }) });
    await openPals(openPage, page, 'pals:f1');
    await page.getByRole('button', { name: 'More actions' }).click();
    await page.getByRole('menuitem', { name: action }).click();
    await page.getByRole('dialog', { name: title }).getByRole('button', { name: confirmLabel }).click();
    await expect(page.locator('.toast').filter({ hasText: done })).toBeVisible();
    await expect(page.locator('.duel-arena')).toBeVisible();
    await expect(page.locator('.pals-friends')).toContainText('No friends yet');
    expect(requests.filter((r) => `${r.method} ${r.path}` === request)).toHaveLength(1);
    if (action === 'Block') await expect(page.locator('.blocked-list')).toContainText('Bob');
  });
}

test('reporting a message sends the reason and the message, and can block too', async ({ openPage, page }) => {
  const requests = await palsService(page, fresh(), {
    'GET /social/messages/f1': (route) =>
      route.fulfill({ json: { items: [{ id: 'x1', from: { id: 'f1', username: 'bob' }, toId: 'me1', kind: 'emote', emote: 'wow', createdAt: '2026-12-18T09:00:00Z' }], hasMore: false } }),
    'POST /social/reports': (route) => route.fulfill({ json: { ok: true } }),
    'POST /social/blocks': (route) => route.fulfill({ json: { ok: true } }),
  });
  await openPals(openPage, page, 'pals:f1');
  await page.getByRole('button', { name: 'Report this message' }).click();
  const dialog = page.getByRole('dialog', { name: 'Report Bob' });
  const send = dialog.getByRole('button', { name: 'Send report' });
  await expect(send).toBeDisabled();
  await dialog.getByLabel('Spam').check();
  await dialog.getByRole('textbox').fill('  again and again  ');
  await dialog.getByLabel('Also block this person').check();
  await send.click();
  await expect(page.locator('.toast').filter({ hasText: 'They’re blocked now' })).toBeVisible();
  expect(requests.find((r) => r.path === '/social/reports')!.body).toEqual({ userId: 'f1', reason: 'spam', details: 'again and again', messageId: 'x1' });
  expect(requests.find((r) => r.path === '/social/blocks')!.body).toEqual({ userId: 'f1' });
  await expect(page.locator('.blocked-list')).toContainText('Bob');
});

test('allowing requests is switched at once and put back when the service refuses', async ({ openPage, page }) => {
  await palsService(page, fresh(), {
    'PATCH /social/settings': (route) => route.fulfill({ status: 503, json: { error: { code: 'social_disabled', message: 'off' } } }),
  });
  await openPals(openPage, page, 'pals');
  const allow = page.getByRole('switch', { name: 'Allow friend requests' });
  await expect(allow).toHaveAttribute('aria-checked', 'true');
  await allow.click();
  await expect(page.locator('.toast-error')).toHaveText(/Pals is temporarily unavailable/);
  await expect(allow).toHaveAttribute('aria-checked', 'true');

  await page.getByRole('switch', { name: 'Message sound' }).click();
  expect(await calls(page, 'set_settings')).toContainEqual({ patch: { palsSound: false } });
});

test('an unknown friend in the route is looked for once, then reported missing', async ({ openPage, page }) => {
  const requests = await palsService(page, fresh());
  await openPals(openPage, page, 'pals:nobody');
  await expect(page.locator('.pals-not-found')).toContainText('This friend isn’t in your list anymore.');
  const socialCalls = requests.filter((r) => r.path === '/social').length;
  await page.locator('.pals-not-found').getByRole('button', { name: 'Back' }).click();
  await expect(page.locator('.duel-arena')).toBeVisible();
  expect(requests.filter((r) => r.path === '/social').length).toBe(socialCalls);
});

/** A full record: requests both ways, a blocked user, birthdays today and tomorrow, a long unread
 *  count, and a conversation holding every kind of message. */
async function openFullPals(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, view: string, locale: string) {
  const social = fresh();
  social.incoming = [{ id: 'r1', user: cleo, direction: 'incoming' }];
  social.outgoing = [{ id: 'r3', user: { id: 'u-eve', username: 'eve', displayName: 'Eve' }, direction: 'outgoing' }];
  social.blocked = [{ id: 'u-zed', username: 'zed', displayName: 'Zed' }];
  social.friends.push({ ...bob, id: 'f2', username: 'ece', displayName: 'Ece', birthday: { month: 12, day: 18 }, unread: 150 });
  social.friends.push({ ...bob, id: 'f3', username: 'fan', displayName: 'Fan', birthday: { month: 12, day: 19 } });
  await palsService(page, social, {
    'GET /social/messages/f1': (route) =>
      route.fulfill({
        json: {
          items: [
            { id: 'a', from: { id: 'f1' }, toId: 'me1', kind: 'nudge', createdAt: '2026-12-17T09:00:00Z' },
            { id: 'b', from: { id: 'me1' }, toId: 'f1', kind: 'phrase', phrase: 'thanks', createdAt: '2026-12-18T09:00:00Z', readAt: '2026-12-18T09:01:00Z' },
            { id: 'c', from: { id: 'f1' }, toId: 'me1', kind: 'birthday', createdAt: '2026-12-18T09:02:00Z' },
            { id: 'd', from: { id: 'f1' }, toId: 'me1', kind: 'phrase', phrase: 'from_the_future', createdAt: '2026-12-18T09:03:00Z' },
          ],
          hasMore: true,
        },
      }),
  });
  const warnings: string[] = [];
  page.on('console', (message) => message.text().includes('[i18n] missing key') && warnings.push(message.text()));
  await openPals(openPage, page, view, locale, [{ id: 'o1', source: { kind: 'builtin', assetId: 'seed:pal', name: 'Pal' } }]);
  return warnings;
}

/** No text of the view (and its open dialogs) is a raw key, and no key was missing. */
async function expectTranslated(page: Page, warnings: string[]) {
  for (const text of await page.locator('.view.pals, .dialog').allInnerTexts()) {
    expect(text).not.toMatch(/\b(pals|birthday|common|errors|onscreen)\.[a-zA-Z_.]+/);
  }
  expect(warnings).toEqual([]);
}

for (const locale of ['en', 'tr']) {
  test.describe(`translated texts only (${locale})`, () => {
    test('the side panel, arena and settings', async ({ openPage, page }) => {
      const warnings = await openFullPals(openPage, page, 'pals', locale);
      await expect(page.locator('.pals-friends .unread').first()).toHaveText('99+');
      await expect(page.locator('.pals-birthdays .birthday-upcoming')).toHaveCount(1);
      await expect(page.locator('.pals-outgoing')).toBeVisible();
      await expect(page.locator('.blocked-list')).toBeVisible();
      await expectTranslated(page, warnings);
    });

    test('the picker and the duel dialog', async ({ openPage, page }) => {
      const warnings = await openFullPals(openPage, page, 'pals', locale);
      await page.locator('.pals-me-avatar').click();
      await expect(page.locator('.pals-picker .picker-item').first()).toBeVisible();
      await expectTranslated(page, warnings);
      await page.keyboard.press('Escape');
      await page.locator('.arena-cta').click();
      await page.locator('.duel-dialog .duel-friends .chip').first().click();
      await page.locator('.duel-dialog [data-theme-id="stick"]').click();
      await expect(page.locator('.duel-dialog .stick-pair')).toBeVisible();
      await expectTranslated(page, warnings);
    });

    test('the conversation, composer and report', async ({ openPage, page }) => {
      const warnings = await openFullPals(openPage, page, 'pals:f1', locale);
      await expect(page.locator('.conversation .message')).toHaveCount(3);
      await expect(page.locator('.conversation .seen')).toHaveCount(1);
      await page.locator('.composer [role="tab"]').nth(1).click();
      await expect(page.locator('.phrase-list .phrase')).not.toHaveCount(0);
      await page.locator('.conversation .report-message').first().click();
      await expect(page.locator('.pals-report')).toBeVisible();
      await expectTranslated(page, warnings);
    });
  });
}

test('celebrating a friend’s birthday sends the wish once and tells the native side', async ({ openPage, page }) => {
  const social = fresh();
  social.friends.push({ ...bob, id: 'f2', username: 'ece', displayName: 'Ece', birthday: { month: 12, day: 18 } });
  const requests = await palsService(page, social);
  await openPals(openPage, page, 'pals');
  const today = page.locator('.pals-birthdays .birthday-today');
  await expect(today).toContainText('Ece');
  await today.getByRole('button', { name: 'Celebrate Ece’s birthday' }).click();
  await expect(page.locator('.toast').filter({ hasText: 'Birthday wishes sent to Ece' })).toBeVisible();
  await expect(today.getByRole('button', { name: 'Celebrate Ece’s birthday' })).toBeDisabled();
  await expect(today).toContainText('Celebrated');
  expect(requests.filter((r) => r.path === '/social/messages').map((r) => r.body)).toEqual([{ to: 'f2', kind: 'birthday' }]);
  expect(await calls(page, 'birthday_friend_wished')).toEqual([{ friendId: 'f2' }]);
  // The wished friend moves to the top of the list.
  await expect(page.locator('.pals-friends .pals-row').first()).toContainText('Ece');
});

test.describe('a record that cannot be loaded', () => {
  const cases: [string, (route: Route) => unknown, string, string | null][] = [
    ['switched off', (route) => route.fulfill({ status: 503, json: { error: { code: 'social_disabled', message: 'off' } } }), 'Pals is taking a break', null],
    ['unreachable', (route) => route.abort('internetdisconnected'), 'Couldn’t load your pals', 'Can\'t reach Tumbleby right now. Check your connection.'],
  ];
  for (const [name, answer, title, body] of cases) {
    test(`${name}: says so and offers a retry`, async ({ openPage, page }) => {
      const requests = await palsService(page, fresh(), { 'GET /social': answer });
      await page.addInitScript(() => {
        (window as unknown as { __setup: unknown }).__setup = { locale: 'en', overlays: [] };
      });
      await openPage('index.html', () => {
        const fake = window.__TUMBLEBY_FAKE__;
        fake.answer('get_state', {
          mode: 'edit', overlays: [], settings: { locale: 'en', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
          account: { token: 'user-token', userId: 'me1', email: 'a@b.c', username: 'ada_l', isAnonymous: false }, accountRev: 1, installId: 'i', appVersion: '0.3.16',
        });
        fake.answer('get_flags', {});
      });
      await expect(page.locator('.sidebar')).toBeVisible();
      await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'pals' }));
      await expect(page.locator('.view.pals h2')).toHaveText(title);
      if (body) await expect(page.locator('.view.pals')).toContainText(body);
      const before = requests.filter((r) => r.path === '/social').length;
      await page.locator('.view.pals').getByRole('button', { name: /Try again/ }).click();
      await expect.poll(() => requests.filter((r) => r.path === '/social').length).toBeGreaterThan(before);
    });
  }
});

test('without an account the introduction leads to the account settings', async ({ openPage, page }) => {
  await palsService(page, fresh());
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    fake.answer('get_state', {
      mode: 'edit', overlays: [], settings: { locale: 'en', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: 'anon', userId: 'a1', email: null, username: null, isAnonymous: true }, accountRev: 1, installId: 'i', appVersion: '0.3.16',
    });
    fake.answer('get_flags', {});
  });
  await expect(page.locator('.sidebar')).toBeVisible();
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'pals' }));
  await expect(page.locator('.pals-intro')).toContainText('Meet your pals');
  await expect(page.locator('.pals-intro')).toContainText('kept for 30 days');
  await page.getByRole('button', { name: 'Create a free account' }).click();
  await expect(page.locator('.view.settings')).toBeVisible();
});
