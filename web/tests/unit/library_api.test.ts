import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError, createApiClient, type ApiConfig } from '../../src/library/api/client';
import { accountErrorText, errorText, nativeErrorText, palsErrorText } from '../../src/library/api/errors';
import { translate, type Params } from '../../src/library/i18n';

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

type Reply = { status?: number; statusText?: string; body?: string; headers?: Record<string, string> } | 'fail' | 'hang';

/** A web service in memory: records what the client sends and answers from a queue. */
function fakeService(...replies: Reply[]) {
  const sent: Sent[] = [];
  const fetch = vi.fn((url: string, init: RequestInit) => {
    sent.push({ url, method: init.method!, headers: init.headers as Record<string, string>, body: init.body });
    const reply = replies.shift() ?? { status: 200, body: '{}' };
    if (reply === 'fail') return Promise.reject(new TypeError('Failed to fetch'));
    if (reply === 'hang') {
      return new Promise<Response>((_, reject) =>
        init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
      );
    }
    return Promise.resolve(
      new Response(reply.body ?? null, { status: reply.status ?? 200, statusText: reply.statusText ?? '', headers: reply.headers }),
    );
  });
  const events = { unauthorized: [] as [string, string][], network: [] as boolean[] };
  const config: ApiConfig = {
    baseUrl: () => 'https://svc.example/',
    token: () => 'tok',
    locale: () => 'en',
    appVersion: () => '0.3.16',
    onUnauthorized: (code, token) => events.unauthorized.push([code, token]),
    onNetwork: (up) => events.network.push(up),
    fetch: fetch as unknown as typeof globalThis.fetch,
  };
  return { sent, events, config, api: createApiClient(config) };
}

afterEach(() => vi.useRealTimers());

describe('requests', () => {
  it('builds the URL from the base, the prefix, the path and the query parameters that have a value', async () => {
    const { api, sent } = fakeService();
    await api.assets({ category: null, tag: '', q: 'kedi & köpek', sort: 'new', page: 2, limit: 24 });
    expect(sent[0]!.url).toBe('https://svc.example/api/v1/assets?q=kedi%20%26%20k%C3%B6pek&sort=new&page=2&limit=24');
    await api.asset('a/b c');
    expect(sent[1]!.url).toBe('https://svc.example/api/v1/assets/a%2Fb%20c');
  });

  it('sends the locale, the version and the token, and JSON bodies with their type', async () => {
    const { api, sent } = fakeService();
    await api.login({ email: 'a@b.c', password: 'pw' });
    expect(sent[0]).toMatchObject({
      method: 'POST',
      headers: {
        accept: 'application/json',
        'x-tumbleby-locale': 'en',
        'x-tumbleby-app-version': '0.3.16',
        authorization: 'Bearer tok',
        'content-type': 'application/json',
      },
      body: '{"email":"a@b.c","password":"pw"}',
    });
  });

  it('leaves the token out where the endpoint must not carry one', async () => {
    const { api, sent } = fakeService();
    await api.health();
    await api.authDevice({ installId: 'i', platform: 'linux', appVersion: '0.3.16', locale: 'en' });
    for (const request of sent) expect(request.headers['authorization']).toBeUndefined();
  });

  it('resolves with the parsed body, or nothing for an empty one', async () => {
    const { api } = fakeService({ body: '{"email":true}' }, { status: 204 });
    expect(await api.health()).toEqual({ email: true });
    expect(await api.logout()).toBeUndefined();
  });
});

describe('failures', () => {
  it.each([
    ['a service error', { status: 409, body: '{"error":{"code":"conflict","message":"Taken","details":{"f":1}}}' }, 409, 'conflict', 'Taken'],
    ['an empty 500', { status: 500, statusText: 'Internal Server Error' }, 500, 'http_500', 'Internal Server Error'],
    ['a body that is not JSON', { status: 502, body: '<html>', statusText: '' }, 502, 'http_502', 'Request failed'],
  ] as const)('%s becomes an ApiError with status, code and message', async (_name, reply, status, code, message) => {
    const { api, events } = fakeService(reply);
    const error = (await api.me().catch((e: unknown) => e)) as ApiError;
    expect(error).toBeInstanceOf(ApiError);
    expect([error.name, error.status, error.code, error.message]).toEqual(['ApiError', status, code, message]);
    expect(events.network).toEqual([true]);
  });

  it.each([
    ['the header, rounded up', { 'retry-after': '7.2' }, '{"error":{"code":"rate_limited"}}', 8],
    ['the details when the header is missing', {}, '{"error":{"code":"rate_limited","details":{"retryAfter":3}}}', 3],
    ['retryAfterSec before retryAfter', { 'retry-after': '0' }, '{"error":{"code":"x","details":{"retryAfterSec":2.1,"retryAfter":9}}}', 3],
    ['none without any', {}, '{}', null],
  ])('the wait of a 429 comes from %s', async (_name, headers, body, expected) => {
    const { api } = fakeService({ status: 429, headers, body });
    const error = (await api.me().catch((e: unknown) => e)) as ApiError;
    expect(error.retryAfterSec).toBe(expected);
  });

  it('reports a rejected token except on the sign-in paths', async () => {
    const unauthorized = { status: 401, body: '{"error":{"code":"invalid_token"}}' };
    const { api, events } = fakeService(unauthorized, unauthorized, unauthorized);
    await api.me().catch(() => {});
    await api.login({ email: 'a', password: 'b' }).catch(() => {});
    await api.authDevice({ installId: 'i', platform: 'linux', appVersion: 'v', locale: 'en' }).catch(() => {});
    expect(events.unauthorized).toEqual([['invalid_token', 'tok']]);
  });

  it('a failed fetch is a network error and reports the service unreachable', async () => {
    const { api, events } = fakeService('fail');
    const error = (await api.home().catch((e: unknown) => e)) as ApiError;
    expect([error.status, error.code, error.message, error.isNetwork]).toEqual([0, 'network', 'Network error', true]);
    expect(events.network).toEqual([false]);
  });

  it('a request past its time-out rejects with "timeout" and reports the service unreachable', async () => {
    vi.useFakeTimers();
    const { api, events } = fakeService('hang');
    const pending = api.health().catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(3_499);
    expect(events.network).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const error = (await pending) as ApiError;
    expect([error.code, error.message]).toEqual(['timeout', 'Request timed out']);
    expect(events.network).toEqual([false]);
  });

  it('a request the caller cancels rejects with "aborted" and reports nothing', async () => {
    const { api, events } = fakeService('hang');
    const controller = new AbortController();
    const pending = api.suggest('cat', controller.signal).catch((e: unknown) => e);
    controller.abort();
    const error = (await pending) as ApiError;
    expect([error.code, error.message]).toEqual(['aborted', 'Request cancelled']);
    expect(events.network).toEqual([]);
  });

  it('knows an unconfigured service', () => {
    expect(new ApiError(501, 'http_501', '').notConfigured).toBe(true);
    expect(new ApiError(400, 'GIFS_NOT_CONFIGURED', '').notConfigured).toBe(true);
    expect(new ApiError(400, 'validation_error', '').notConfigured).toBe(false);
  });
});

describe('error texts', () => {
  const en = (key: string, params?: Params) => translate('en', key, params);

  it.each([
    ['File is larger than 25 MB', en('nativeErrors.tooLarge')],
    ["Couldn't download https://x/y.gif: HTTP 503", en('nativeErrors.downloadHttp', { status: '503' })],
    ["Couldn't download https://x/y.gif: timed out", en('nativeErrors.downloadFailed')],
    ['Unsupported file type .bmp. Use gif, png', en('nativeErrors.unsupportedExt', { ext: 'bmp', allowed: 'gif, png' })],
    ["File content (png) doesn't match its .gif extension", en('nativeErrors.contentMismatch', { ext: 'gif' })],
    ['  at most 50 reminders  ', en('nativeErrors.maxReminders', { n: '50' })],
    ['unknown reminder', en('nativeErrors.reminderNotFound')],
    ['Something nobody wrote down', 'Something nobody wrote down'],
    [new Error('Overlay not found'), en('nativeErrors.overlayNotFound')],
    ['', en('errors.generic')],
    [null, en('errors.generic')],
    [new ApiError(0, 'network', 'Network error'), en('errors.network')],
    [new ApiError(501, 'http_501', 'Not Implemented'), en('errors.notConfigured')],
    [new ApiError(404, 'not_found', 'Nope'), en('errors.notFound')],
    [new ApiError(429, 'slow_down', 'Slow'), en('errors.rateLimited')],
    [new ApiError(400, 'weird', 'The service says so'), 'The service says so'],
  ])('in English %s reads %s', (failure, expected) => {
    expect(errorText(failure, 'en')).toBe(expected);
  });

  it('in Turkish a service message with an unknown code is not shown', () => {
    expect(errorText(new ApiError(400, 'weird', 'The service says so'), 'tr')).toBe(translate('tr', 'errors.generic'));
  });

  it('an empty native text has no translation', () => {
    expect(nativeErrorText('   ', 'en')).toBeNull();
  });

  it.each([
    [new ApiError(401, 'invalid_token', ''), undefined, 'pals.errors.social_requires_account'],
    [new ApiError(400, 'too_many_friends', ''), { max: 200 }, 'pals.errors.too_many_friends'],
    [new ApiError(429, 'rate_limited', '', null, 4), undefined, 'pals.errors.rateLimitedFor'],
    [new ApiError(429, 'rate_limited', ''), undefined, 'pals.errors.rate_limited'],
    [new ApiError(400, 'birthday_not_today', ''), undefined, 'birthday.errors.birthday_not_today'],
  ])('friends failure %#', (failure, params, key) => {
    expect(palsErrorText(failure, 'en', params)).toBe(translate('en', key, { ...params, n: 4 }));
  });

  it.each([
    [new ApiError(0, 'network', ''), 'account.errors.network'],
    [new ApiError(429, 'too_many_attempts', 'Locked for 15 minutes'), 'account.errors.locked'],
    [new ApiError(429, 'too_many_attempts', 'Slow down'), 'account.errors.rateLimited'],
    [new ApiError(400, 'validation_error', ''), 'account.errors.generic'],
    [new ApiError(429, 'other', ''), 'account.errors.rateLimited'],
    [new ApiError(409, 'email_taken', ''), 'account.errors.emailTaken'],
  ])('account failure %#', (failure, key) => {
    expect(accountErrorText(failure, en)).toBe(en(key));
  });
});
