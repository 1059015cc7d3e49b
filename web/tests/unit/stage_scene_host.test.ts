// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DecorationMoments } from '../../src/stage/scenes/decor_moments';
import { ReminderBubbles } from '../../src/stage/scenes/reminder_bubble';
import { MomentOfSilence } from '../../src/stage/scenes/silence';
import { StageHost } from '../../src/stage/stage/host';
import type { OverlayInstance } from '../../src/stage/stage/types';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

const timers = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as number),
};

const GIF = { type: 'image', src: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' };

function character(id: string, slug: string, x: number, states: string[] = ['idle']): OverlayInstance {
  return {
    id,
    source: {
      assetId: `seed:${slug}`,
      slug,
      origin: 'local',
      assetType: 'image',
      character: {
        defaultState: 'idle',
        baseSize: { width: 100, height: 100 },
        states: Object.fromEntries(states.map((name) => [name, { animation: GIF }])),
        behaviors: [],
      },
    },
    x,
    y: 300,
    size: 100,
    petMode: true,
  };
}

let fake: FakeTransport;
let host: StageHost;

async function boot(locale: 'en' | 'tr', overlays: OverlayInstance[]): Promise<void> {
  fake.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays, settings: { locale } });
  host = new StageHost(timers, () => 0.5);
  return host.init();
}

beforeEach(() => {
  document.body.replaceChildren();
  fake = installFakeTransport();
});

afterEach(() => {
  vi.useRealTimers();
  removeTransport();
});

describe('the moment of silence on a stage', () => {
  it.each([
    ['tr', true],
    ['en', false],
  ] as const)('in %s pauses everything: %s, for exactly a minute from 06:05 UTC', async (locale, pauses) => {
    vi.useFakeTimers({ now: Date.parse('2026-11-10T06:04:00Z') });
    await boot(locale, [character('c1', 'blob', 100)]);
    const silence = new MomentOfSilence();
    host.scenes.register(silence);
    host.apply({ overlays: [character('c1', 'blob', 100)], mode: 'play', settings: { locale } }, false);
    await host.primaryKnown.then(() => undefined);  // the moment is planned once the stage knows its display
    expect(host.allPaused).toBe(false);
    vi.advanceTimersByTime(60_000);
    expect(host.allPaused).toBe(pauses);
    vi.advanceTimersByTime(59_999);
    expect(host.allPaused).toBe(pauses);
    vi.advanceTimersByTime(1);
    expect(host.allPaused).toBe(false);
  });

  it('a stage opened half-way through pauses at once until 06:06:00', async () => {
    vi.useFakeTimers({ now: Date.parse('2026-11-10T06:05:30Z') });
    await boot('tr', []);
    host.scenes.register(new MomentOfSilence());
    host.apply({ overlays: [], mode: 'play', settings: { locale: 'tr' } }, false);
    await host.primaryKnown.then(() => undefined);
    expect(host.allPaused).toBe(true);
    vi.advanceTimersByTime(29_999);
    expect(host.allPaused).toBe(true);
    vi.advanceTimersByTime(1);
    expect(host.allPaused).toBe(false);
  });
});

describe('reminder bubbles on a stage', () => {
  it('keep speech off the presenter, wait in order, and close without an answer when the presenter goes', async () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
    await boot('en', [character('c1', 'blob', 100, ['idle', 'eat'])]);
    const bubbles = new ReminderBubbles();
    host.scenes.register(bubbles);
    fake.emit('tumbleby://break-reminder', { id: 'break:water', kind: 'water', title: 'Water', text: 'Drink', dismissSec: 30 });
    fake.emit('tumbleby://break-reminder', { id: 'break:eyes', kind: 'eyes', title: 'Eyes', text: 'Look away' });
    expect(bubbles.current?.id).toBe('break:water');
    expect(bubbles.waiting).toBe(1);
    expect(host.views.get('c1')!.runtime.state).toBe('eat');
    host.showTip('c1', 'hello');
    expect(host.tips.has('c1')).toBe(false);

    // Running out answers "missed"; the waiting one follows 450 ms later.
    vi.advanceTimersByTime(30_000);
    expect(fake.callsOf('reminder_action').map((c) => c.body)).toEqual([{ id: 'break:water', action: 'missed' }]);
    expect(document.querySelector('.burst')).toBeNull();
    vi.advanceTimersByTime(449);
    expect(bubbles.current).toBeNull();
    vi.advanceTimersByTime(1);
    expect(bubbles.current?.id).toBe('break:eyes');

    host.apply({ overlays: [], mode: 'play', settings: { locale: 'en' } }, false);
    expect(bubbles.current).toBeNull();
    expect(fake.callsOf('reminder_action')).toHaveLength(1);
  });

  it('is not shown without any character', async () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
    await boot('en', []);
    const bubbles = new ReminderBubbles();
    host.scenes.register(bubbles);
    fake.emit('tumbleby://break-reminder', { id: 'r1', kind: 'custom', title: 'T' });
    expect(bubbles.current).toBeNull();
    expect(document.querySelector('.tip.break')).toBeNull();
  });
});

describe('a reminder bubble the native side waits on', () => {
  const BUBBLE = { id: 'r1', kind: 'custom', title: 'Tea', overlayId: 'c1' };
  const shown = () => document.querySelectorAll('.tip.break').length;

  // The page as it starts: the bubble comes before the reply of stage_ready (its listeners are
  // up), or the reply never comes.
  async function bootWith(ready: 'answered' | 'refused', during: () => void): Promise<void> {
    fake.answer('stage_ready', () => {
      during();
      if (ready === 'refused') throw new Error('display gone');
      return { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [character('c1', 'blob', 100)] };
    });
    host = new StageHost(timers, () => 0.5);
    host.scenes.register(new ReminderBubbles());
    await host.init().catch(() => undefined);
  }

  it.each([
    { name: 'while the page waits for its stage', ready: 'answered' as const },
    { name: 'to a page whose stage was refused', ready: 'refused' as const },
  ])('is refused $name, and the page shows nothing it did not take', async ({ ready }) => {
    vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
    let took: boolean | null = null;
    await bootWith(ready, () => {
      took = fake.deliver('tumbleby://break-reminder', BUBBLE);
    });
    expect(took).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(shown()).toBe(0);
    if (ready === 'answered') {
      // Sent again once the page is up: taken and on screen, once.
      expect(fake.deliver('tumbleby://break-reminder', BUBBLE)).toBe(true);
      expect(fake.deliver('tumbleby://break-reminder', BUBBLE)).toBe(true);
      expect(shown()).toBe(1);
    }
  });

  it.each([
    { name: 'its presenter on the stage', overlays: [character('c1', 'blob', 100)], hidden: false, took: true },
    { name: 'another character to present it', overlays: [character('c2', 'blob', 100)], hidden: false, took: true },
    { name: 'no character on the stage', overlays: [], hidden: false, took: false },
    { name: 'the characters hidden', overlays: [character('c1', 'blob', 100)], hidden: true, took: false },
  ])('is taken only when it is shown: $name', async ({ overlays, hidden, took }) => {
    vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
    await boot('en', overlays);
    host.scenes.register(new ReminderBubbles());
    host.apply({ overlays, mode: 'play', hidden, settings: { locale: 'en' } }, false);
    expect(fake.deliver('tumbleby://break-reminder', BUBBLE)).toBe(took);
    expect(shown()).toBe(took ? 1 : 0);
    // A second one waits behind the open bubble: taken.
    if (took) expect(fake.deliver('tumbleby://break-reminder', { ...BUBBLE, id: 'r2' })).toBe(true);
  });
});

describe('decoration moments', () => {
  it('a character beside a lantern says a lantern line once, then the lantern rests for 4 minutes', async () => {
    const noon = new Date(2026, 11, 18, 12, 0).getTime();
    vi.useFakeTimers({ now: noon });
    await boot('en', []);
    const moments = new DecorationMoments(() => 0.5);
    host.scenes.register(moments);
    host.apply({ overlays: [character('c1', 'blob', 100, ['idle', 'happy']), character('d1', 'tas-fener', 250)], mode: 'play', settings: { locale: 'en' } }, false);
    expect(host.views.get('d1')!.isDecor).toBe(true);
    expect(host.ownViews.map((view) => view.id)).toEqual(['c1']);

    moments.check(host, noon);
    expect(host.tips.get('c1')?.textContent).toBe('We’ll light it in the evening. 🕯️');
    expect(host.views.get('c1')!.runtime.state).toBe('happy');
    expect(fake.callsOf('track_event').map((c) => c.body)).toContainEqual(expect.objectContaining({ name: 'decor_noticed' }));
    host.removeTip('c1');
    moments.check(host, noon + 200_000);
    expect(host.tips.has('c1')).toBe(false);
    moments.check(host, noon + 240_000);
    expect(host.tips.has('c1')).toBe(true);
  });
});

describe('reduced motion on a stage', () => {
  it.each([
    { reduce: false, animations: 2 },
    { reduce: true, animations: 0 },
  ])('slides and shakes start $animations animations when reduce is $reduce', async ({ reduce, animations }) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: reduce && query.includes('reduce'), media: query }));
    try {
      await boot('en', [character('c1', 'blob', 100)]);
      const view = host.views.get('c1')!;
      const started: unknown[] = [];
      view.element.animate = ((...args: unknown[]) => {
        started.push(args);
        return { finished: Promise.resolve() } as unknown as Animation;
      }) as typeof view.element.animate;
      void view.slideTo(400, 300, 800);
      host.shake(view);
      expect(started).toHaveLength(animations);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
