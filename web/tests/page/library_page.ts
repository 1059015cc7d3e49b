/// <reference types="node" />
// Opens the library page on a fake native side: a state snapshot (merged over a signed-out,
// onboarded English one), feature flags, and a web service that cannot be reached unless the
// test answers it.
import type { Page, Route } from '@playwright/test';
import { expect } from './fixtures';

export const API = 'http://api.tumbleby.test';

export type OpenPage = (file: string, prepare?: () => void) => Promise<Page>;

export async function openLibrary(
  openPage: OpenPage,
  page: Page,
  options: { state?: Record<string, unknown>; flags?: Record<string, boolean>; service?: (route: Route) => unknown; ready?: string } = {},
) {
  await page.route(`${API}/**`, options.service ?? ((route) => route.abort('internetdisconnected')));
  await page.addInitScript(
    ([state, flags]) => {
      (window as unknown as { __prepare: unknown }).__prepare = { state, flags };
    },
    [options.state ?? {}, options.flags ?? {}] as const,
  );
  await openPage('index.html', () => {
    const { state, flags } = (window as unknown as { __prepare: { state: Record<string, unknown>; flags: Record<string, boolean> } }).__prepare;
    const fake = window.__TUMBLEBY_FAKE__;
    const current: Record<string, unknown> = {
      mode: 'edit',
      hidden: false,
      allPaused: false,
      overlays: [],
      settings: { locale: 'en', theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
      accountRev: 1,
      installId: 'install-1',
      appVersion: '0.3.16',
      announcements: [],
      ...state,
    };
    fake.answer('get_state', () => structuredClone(current));
    // Settings are kept as the native side keeps them, so a later get_state tells the same.
    fake.answer('set_settings', (body: { patch: Record<string, unknown> }) => {
      current['settings'] = { ...(current['settings'] as object), ...body.patch };
      return structuredClone(current['settings']);
    });
    fake.answer('get_flags', flags);
    fake.answer('add_overlay', { id: 'placed-1' });
  });
  await expect(page.locator(options.ready ?? '.sidebar')).toBeVisible();
  return page;
}

export const callsOf = (page: Page, command: string) =>
  page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

export const navigateEvent = (page: Page, view: unknown) =>
  page.evaluate((payload) => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', payload), { view });
