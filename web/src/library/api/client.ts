// The library page's own client of the web service: one request convention, one failure type,
// and a method per endpoint.
import { API_PREFIX } from '../../shared/api';

export class ApiError extends Error {
  override name = 'ApiError';
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: unknown = null,
    readonly retryAfterSec: number | null = null,
  ) {
    super(message);
  }
  get isNetwork(): boolean {
    return this.status === 0;
  }
  get notConfigured(): boolean {
    return this.status === 501 || this.code.includes('NOT_CONFIGURED');
  }
}

export function isApiError(value: unknown): value is ApiError {
  return value instanceof ApiError;
}

export interface ApiConfig {
  baseUrl: () => string;
  token: () => string | null | undefined;
  locale: () => string | null | undefined;
  appVersion: () => string | null | undefined;
  onUnauthorized?: (code: string, token: string) => void;
  onNetwork?: (reachable: boolean) => void;
  /** The fetch to use; the browser's by default. */
  fetch?: typeof fetch;
}

export type Query = Record<string, string | number | boolean | null | undefined>;

export interface RequestOptions {
  query?: Query;
  body?: unknown;
  form?: FormData;
  auth?: boolean;
  timeoutMs?: number;
  signal?: AbortSignal;
}

const DEFAULT_TIMEOUT_MS = 10_000;
const NO_UNAUTHORIZED_NOTICE = new Set(['/auth/login', '/auth/register', '/auth/login/2fa', '/auth/device']);

export function buildUrl(baseUrl: string, path: string, query?: Query): string {
  const pairs = Object.entries(query ?? {})
    .filter(([, value]) => value !== undefined && value !== null && value !== '')
    .map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`);
  return `${baseUrl.replace(/\/+$/, '')}${API_PREFIX}${path}${pairs.length ? `?${pairs.join('&')}` : ''}`;
}

function positiveCeil(value: unknown): number | null {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) && number > 0 ? Math.ceil(number) : null;
}

function retryAfter(response: Response, details: unknown): number | null {
  if (response.status !== 429) return null;
  const fromDetails = (key: string) =>
    details && typeof details === 'object' ? positiveCeil((details as Record<string, unknown>)[key]) : null;
  return positiveCeil(response.headers.get('retry-after')) ?? fromDetails('retryAfterSec') ?? fromDetails('retryAfter');
}

const enc = encodeURIComponent;

export function createApiClient(config: ApiConfig) {
  const doFetch = config.fetch ?? ((input, init) => globalThis.fetch(input, init));

  async function request<T = unknown>(method: string, path: string, options: RequestOptions = {}): Promise<T> {
    const headers: Record<string, string> = { accept: 'application/json', 'x-tumbleby-locale': config.locale() || 'tr' };
    const version = config.appVersion();
    if (version) headers['x-tumbleby-app-version'] = version;
    const token = options.auth === false ? null : config.token() || null;
    if (token) headers['authorization'] = `Bearer ${token}`;
    let body: BodyInit | undefined;
    if (options.form) body = options.form;
    else if (options.body !== undefined) {
      body = JSON.stringify(options.body);
      headers['content-type'] = 'application/json';
    }

    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
    const cancel = () => controller.abort();
    if (options.signal?.aborted) controller.abort();
    options.signal?.addEventListener('abort', cancel, { once: true });

    let response: Response;
    try {
      response = await doFetch(buildUrl(config.baseUrl(), path, options.query), { method, headers, body, signal: controller.signal });
    } catch {
      if (options.signal?.aborted && !timedOut) throw new ApiError(0, 'aborted', 'Request cancelled');
      config.onNetwork?.(false);
      throw timedOut ? new ApiError(0, 'timeout', 'Request timed out') : new ApiError(0, 'network', 'Network error');
    } finally {
      clearTimeout(timer);
      options.signal?.removeEventListener('abort', cancel);
    }

    config.onNetwork?.(true);
    let text = '';
    try {
      text = await response.text();
    } catch {
      text = '';
    }
    let parsed: unknown = undefined;
    if (text) {
      try {
        parsed = JSON.parse(text);
      } catch {
        parsed = undefined;
      }
    }
    if (response.status < 200 || response.status > 299) {
      const error = (parsed && typeof parsed === 'object' ? (parsed as { error?: unknown }).error : undefined) as
        | { code?: unknown; message?: unknown; details?: unknown }
        | undefined;
      const code = typeof error?.code === 'string' && error.code ? error.code : `http_${response.status}`;
      if (response.status === 401 && token && !NO_UNAUTHORIZED_NOTICE.has(path)) config.onUnauthorized?.(code, token);
      const message =
        (typeof error?.message === 'string' && error.message) || response.statusText || 'Request failed';
      const details = error?.details ?? null;
      throw new ApiError(response.status, code, message, details, retryAfter(response, details));
    }
    return parsed as T;
  }

  const get = <T = any>(path: string, options?: RequestOptions) => request<T>('GET', path, options);
  const post = <T = any>(path: string, body?: unknown, options?: RequestOptions) => request<T>('POST', path, { ...options, body });
  const del = <T = any>(path: string, body?: unknown, options?: RequestOptions) => request<T>('DELETE', path, { ...options, body });
  const patch = <T = any>(path: string, body?: unknown) => request<T>('PATCH', path, { body });
  const cancellable = (signal?: AbortSignal): RequestOptions => (signal ? { signal } : {});

  return {
    request,
    health: () => get<{ email?: boolean }>('/health', { timeoutMs: 3_500, auth: false }),
    flags: () => get<{ flags?: Record<string, boolean> }>('/flags', { timeoutMs: 5_000 }),
    authDevice: (input: { installId: string; platform: string; appVersion: string; locale: string }) =>
      post('/auth/device', input, { auth: false }),
    register: (input: { email: string; password: string; username: string }) => post('/auth/register', input),
    login: (input: { email: string; password: string }) => post('/auth/login', input),
    me: () => get('/me'),
    changePassword: (input: { currentPassword: string; newPassword: string }) => post('/me/password', input),
    logout: () => post('/auth/logout', undefined, { timeoutMs: 5_000 }),
    logoutAll: () => post('/auth/logout-all'),
    deleteAccount: (input: { password: string } | { confirm: true }) => del('/me', input, { timeoutMs: 60_000 }),
    changeEmail: (input: { newEmail: string; password: string }) => post('/me/email', input),
    refreshSession: () => post<{ token?: string }>('/auth/refresh', undefined, { timeoutMs: 8_000 }),
    sendVerification: () => post('/auth/verify-email/send'),
    forgotPassword: (email: string) => post('/auth/password/forgot', { email }, { auth: false }),
    myAssets: (page = 1, limit = 30) => get('/me/assets', { query: { page, limit } }),
    myFavorites: (page = 1, limit = 60) => get('/me/favorites', { query: { page, limit } }),
    home: () => get('/home'),
    assets: (query: Query, signal?: AbortSignal) => get('/assets', { query, ...cancellable(signal) }),
    asset: (id: string) => get(`/assets/${enc(id)}`),
    recommended: (id: string) => get(`/assets/${enc(id)}/recommended`),
    uploadAsset: (form: FormData) => request('POST', '/assets', { form, timeoutMs: 120_000 }),
    updateAsset: (id: string, change: unknown) => patch(`/assets/${enc(id)}`, change),
    deleteAsset: (id: string) => del(`/assets/${enc(id)}`),
    favorite: (id: string, on: boolean) => (on ? post : del)(`/assets/${enc(id)}/favorite`),
    like: (id: string, on: boolean) => (on ? post : del)<{ liked: boolean; likesCount: number }>(`/assets/${enc(id)}/like`),
    use: (id: string, input: { action: string; source: string }) => post(`/assets/${enc(id)}/use`, input),
    share: (id: string, channel: string) => post(`/assets/${enc(id)}/share`, { channel }),
    report: (id: string, input: { reason: string; details?: string }) => post(`/assets/${enc(id)}/report`, input),
    categories: () => get('/categories'),
    wallpapers: () => get('/wallpapers'),
    tags: (q: string) => get('/tags', { query: { q, limit: 20 } }),
    suggest: (q: string, signal?: AbortSignal) => get('/search/suggest', { query: { q }, timeoutMs: 4_000, ...cancellable(signal) }),
    gifStatus: () => get<{ enabled?: boolean }>('/gifs/status', { timeoutMs: 5_000 }),
    gifSearch: (q: string, offset = 0, limit = 24, signal?: AbortSignal) =>
      get('/gifs/search', { query: { q, offset, limit, rating: 'pg' }, ...cancellable(signal) }),
    gifTrending: (offset = 0, limit = 24, signal?: AbortSignal) =>
      get('/gifs/trending', { query: { offset, limit }, ...cancellable(signal) }),
    gif: (id: string) => get(`/gifs/${enc(id)}`),
    gifUse: (id: string, action: string) => post(`/gifs/${enc(id)}/use`, { action }),
    scene: (id: string) => get(`/scenes/${enc(id)}`),
    createScene: (input: { name: string; visibility: string; items: unknown[] }) => post('/scenes', input),
    social: () => get('/social'),
    updateSocialSettings: (change: Record<string, unknown>) => patch('/social/settings', change),
    sendFriendRequest: (username: string) => post('/social/requests', { username }),
    acceptFriendRequest: (id: string) => post(`/social/requests/${enc(id)}/accept`),
    declineFriendRequest: (id: string) => post(`/social/requests/${enc(id)}/decline`),
    removeFriend: (id: string) => del(`/social/friends/${enc(id)}`),
    blockUser: (userId: string) => post('/social/blocks', { userId }),
    unblockUser: (id: string) => del(`/social/blocks/${enc(id)}`),
    sendPalMessage: (input: { to: string; kind: string; emote?: string | null; phrase?: string | null }) =>
      post('/social/messages', input),
    conversation: (id: string, query: { before?: string; beforeId?: string; limit?: number } = {}) =>
      get(`/social/messages/${enc(id)}`, { query }),
    reportUser: (input: Record<string, unknown>) => post('/social/reports', input),
  };
}

export type ApiClient = ReturnType<typeof createApiClient>;
