/// <reference types="node" />
// Page tests open the shipped pages from a local server, with the fake transport installed
// before any page script runs and the page's clock under the test's control.
import { test as base, expect, type Page } from '@playwright/test';
import { serveFolder, type StaticServer } from '../support/static_server';
import type { FakeTransport } from '../support/fake_transport';

declare global {
  interface Window {
    __TUMBLEBY_FAKE__: FakeTransport;
  }
}

export const PAGE_START = new Date('2026-12-18T10:00:00Z');

interface Fixtures {
  /** Opens a shipped page (for example "index.html") with the fake transport; `prepare` runs in
   *  the page before the page's own scripts, to set up answers of the fake; the page's clock
   *  starts at `start` (PAGE_START unless given). */
  openPage: (file: string, prepare?: () => void, start?: Date) => Promise<Page>;
}

export const test = base.extend<Fixtures, { server: StaticServer }>({
  server: [
    async ({}, use) => {
      const server = await serveFolder(process.env['TUMBLEBY_WEB_DIST']!);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  openPage: async ({ page, server }, use) => {
    await use(async (file, prepare, start = PAGE_START) => {
      // The page's timers run on Playwright's clock; a test that needs time to stand still
      // pauses it and moves it by hand.
      await page.clock.install({ time: start });
      await page.addInitScript({ path: process.env['TUMBLEBY_FAKE_TRANSPORT_SCRIPT']! });
      if (prepare) await page.addInitScript(prepare);
      await page.goto(`${server.origin}/${file}`);
      return page;
    });
  },
});

/** Stops the page's clock at `at`; where loading the page on a busy machine already took its
 *  clock past `at`, it stops a moment after the page's now instead (pausing in the past fails). */
export async function pauseClock(page: Page, at: Date): Promise<void> {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(new Date(Math.max(at.getTime(), now + 250)));
}

/** A one-colour square drawing for characters whose look does not matter. */
export const SPRITE =
  'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>');

/** A placed built-in character that stands still where it is put (one state, no behaviours). */
export function stillCharacter(id: string, slug: string, at: { x: number; y: number; size: number }) {
  return {
    id,
    source: {
      assetId: `seed:${slug}`,
      slug,
      assetType: 'svg',
      origin: 'builtin',
      character: { defaultState: 'idle', baseSize: { width: 100, height: 100 }, states: { idle: { animation: { type: 'svg', src: SPRITE } } }, behaviors: [] },
    },
    displayId: 'display-0',
    ...at,
    petMode: true,
  };
}

/** A placed character that walks at `speed` px/s, without gravity, from where it is put. */
export function walkingCharacter(id: string, at: { x: number; y: number; size: number }, speed: number) {
  return {
    id,
    source: {
      assetId: 'seed:blob',
      slug: 'blob',
      assetType: 'svg',
      origin: 'builtin',
      character: {
        defaultState: 'walk',
        baseSize: { width: 100, height: 100 },
        states: { walk: { animation: { type: 'svg', src: SPRITE }, moves: true, speedPxPerSec: speed } },
        behaviors: [{ type: 'random_walk', params: { hopChance: 0 } }],
      },
    },
    displayId: 'display-0',
    ...at,
    opacity: 1,
    speed: 1,
    petMode: true,
  };
}

/** A bubble the native side sends to a stage ("tumbleby://break-reminder"), over character c1. */
export function bubblePayload(extra: Record<string, unknown>) {
  return {
    okLabel: 'Drank it',
    snoozeLabel: 'Later',
    closeLabel: 'Close',
    snoozeMin: 10,
    dismissSec: 0,
    sound: false,
    overlayId: 'c1',
    ...extra,
  };
}

export { expect };
