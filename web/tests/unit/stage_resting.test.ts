// @vitest-environment happy-dom
import { EVENTS } from '../../src/bridge';
/// <reference types="node" />
// The built-in characters on a stage: what they do by themselves comes to an end, and while
// they rest the stage's one timer waits for the next planned moment instead of ticking.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CatalogFile } from '../../src/library/catalog/types';
import { StageHost } from '../../src/stage/stage/host';
import type { OverlayInstance } from '../../src/stage/stage/types';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

const seed = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../seed');
const catalog = JSON.parse(readFileSync(path.join(seed, 'catalog.json'), 'utf8')) as CatalogFile;
const GIF = { type: 'image', src: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' };

/** A placed built-in character with its shipped definition; the drawings are swapped for a
 *  tiny image because only the timing is looked at here. */
function placed(slug: string, id: string, x: number): OverlayInstance {
  const entry = catalog.entries.find((e) => e.slug === slug)!;
  const character = structuredClone(entry.character!);
  for (const state of Object.values(character.states)) state.animation = { ...GIF };
  return {
    id,
    source: { assetId: `seed:${slug}`, slug, origin: 'builtin', assetType: 'svg', character: character as never },
    x,
    y: window.innerHeight - entry.height,
    size: entry.width,
  };
}

const timers = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as number),
};

let fake: FakeTransport;
let host: StageHost;
const scheduler = () => (host as unknown as { scheduler: { pending: boolean; pendingAt: number } }).scheduler;

async function stage(overlays: OverlayInstance[], random = 0.5): Promise<void> {
  fake.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', overlays: [] });
  host = new StageHost(timers, () => random);
  await host.init();
  fake.emit('tumbleby://stage-update', { overlays, mode: 'edit', hidden: false, allPaused: false, settings: {} });
  // A new stage holds its characters until its first platform list.
  fake.emit(EVENTS.platforms, []);
}

function countTicks(): { count: number } {
  const counter = { count: 0 };
  for (const view of host.views.values()) {
    const tick = view.tick.bind(view);
    view.tick = (...args: Parameters<typeof tick>) => {
      counter.count += 1;
      return tick(...args);
    };
  }
  return counter;
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
  document.body.replaceChildren();
  fake = installFakeTransport();
});

afterEach(() => {
  vi.useRealTimers();
  removeTransport();
});

describe('resting built-in characters', () => {
  it('decorations that have settled leave the stage without a timer', async () => {
    await stage([placed('kiraz-agaci', 'tree', 40), placed('torii', 'gate', 300), placed('kardan-adam-buyuk', 'snowman', 600)]);
    vi.advanceTimersByTime(5000);
    expect(scheduler().pending).toBe(false);
    const ticks = countTicks();
    vi.advanceTimersByTime(10 * 60_000);
    expect(ticks.count).toBe(0);
  });

  it.each(['pal', 'sleepy-cat', 'ninja-cit', 'red-racer', 'lulu'])('%s walks for a while, stops, and waits for its next random moment without ticking', async (slug) => {
    await stage([placed(slug, 'c1', 200)]);
    const view = host.views.get('c1')!;
    vi.advanceTimersByTime(1000);
    expect(view.state).toBe('idle');
    // Nothing is due before the walk trigger's first period has passed.
    expect(scheduler().pendingAt - Date.now()).toBeGreaterThan(13_000);
    const resting = countTicks();
    vi.advanceTimersByTime(13_000);
    expect(resting.count).toBe(0);
    vi.advanceTimersByTime(1500);
    expect(view.state).toBe('walk');
    // The walk ends by itself (3 to 7 s) and the character is back at rest.
    vi.advanceTimersByTime(7500);
    expect(view.state).toBe('idle');
    const after = countTicks();
    const next = scheduler().pendingAt - Date.now();
    expect(next).toBeGreaterThan(5000);
    vi.advanceTimersByTime(next - 100);
    expect(after.count).toBe(0);
  });

  it('a click reaction ends on its own deadline with a single frame planned for it', async () => {
    await stage([placed('pal', 'c1', 200)]);
    const view = host.views.get('c1')!;
    vi.advanceTimersByTime(1000);
    view.runtime.emit('click');
    host.wake();
    expect(view.state).toBe('happy');
    const ticks = countTicks();
    vi.advanceTimersByTime(1500);
    expect(view.state).toBe('idle');
    expect(ticks.count).toBeLessThanOrEqual(2);
  });

  it('naps once the user has been away two minutes, with only its random checks in between', async () => {
    // A roll of 0.9 fails every random trigger: only the user's absence can start the nap.
    await stage([placed('pal', 'c1', 200)], 0.9);
    fake.emit('tumbleby://env', { idleMs: 0, battery: null, onBattery: false, fullscreenApp: false });
    const view = host.views.get('c1')!;
    const ticks = countTicks();
    vi.advanceTimersByTime(119_000);
    expect(view.state).toBe('idle');
    vi.advanceTimersByTime(2000);
    expect(view.state).toBe('sleep');
    // Two minutes at four checks a second would be 480 frames.
    expect(ticks.count).toBeLessThan(20);
  });
});
