// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EVENTS } from '../../src/bridge';
import { SnowCanvas, type Bit } from '../../src/stage/scenes/snow_canvas';
import { pileShape } from '../../src/stage/scenes/snow_pile';
import { WeatherDirector } from '../../src/stage/scenes/weather';
import { dropDirection, refitDrifts, SEASON_LOOKS, uncoveredParts, wantedDrifts } from '../../src/stage/scenes/weather_looks';
import { StageHost } from '../../src/stage/stage/host';
import type { OverlayInstance } from '../../src/stage/stage/types';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

const timers = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as number),
};

const GIF = { type: 'image', src: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' };

function character(id: string, x: number, y = 980): OverlayInstance {
  return {
    id,
    source: {
      assetId: 'seed:blob',
      slug: 'blob',
      origin: 'local',
      assetType: 'image',
      character: { defaultState: 'idle', baseSize: { width: 100, height: 100 }, states: { idle: { animation: GIF } }, behaviors: [] },
    },
    x,
    y,
    size: 100,
    petMode: true,
  };
}

describe('snow canvas and piles', () => {
  it('keeps at most 700 loose particles', () => {
    const canvas = new SnowCanvas(() => 0.5);
    const bit: Bit = { x: 0, y: 0, vx: 0, vy: 0, s: 1, opacity: 1, age: 0, life: 1 };
    expect(canvas.addBits(Array.from({ length: 800 }, () => ({ ...bit })))).toBe(700);
    expect(canvas.addBits([{ ...bit }])).toBe(0);
    canvas.pause();
    expect(canvas.busy).toBe(false);
  });

  it('a step of a slow frame moves the flakes as far as that time takes them', () => {
    vi.stubGlobal('devicePixelRatio', 1);
    const canvas = new SnowCanvas(() => 0.5);
    canvas.resize(400, 1000);
    canvas.setFlakes(1, 1);
    const flake = canvas.flakesNow()[0]!;
    const y = flake.y;
    canvas.step(0);
    canvas.step(125);
    expect(flake.y - y).toBeCloseTo(flake.v * 0.125);
    vi.unstubAllGlobals();
  });

  it('draws the same pile for the same seed, width and depth, and another for another seed', () => {
    expect(pileShape(300, 12, 1234, true)).toEqual(pileShape(300, 12, 1234, true));
    expect(pileShape(300, 12, 1235, true)).not.toEqual(pileShape(300, 12, 1234, true));
  });

  it.each([
    ['a thin pile', 2, true, ['sh', 'bd']],
    ['a window pile of depth 9', 9, true, ['sh', 'bd', 'hl', 'dk', 'sp', 'ic']],
    ['the floor pile of depth 9', 9, false, ['sh', 'bd', 'hl', 'dk', 'sp']],
  ] as const)('%s has only the parts its depth allows', (_name, depth, icicles, classes) => {
    const drawn = new Set(pileShape(280, depth, 7, icicles).map((part) => part.attrs['class']));
    expect([...drawn]).toEqual(classes);
  });
});

describe('drift fitting', () => {
  const stage = { width: 1920, height: 1080 };
  const winter = SEASON_LOOKS.winter;

  it('keeps narrow tops, tops at the stage edges and the floor out or in as they should be', () => {
    const drifts = wantedDrifts(
      [
        { id: '7', x: 100, y: 400, width: 600 },
        { id: '8', x: 800, y: 400, width: 30 },
        { id: '9', x: 100, y: 20, width: 600 },
        { id: '10', x: 100, y: 1075, width: 600 },
        { id: '7:1', x: 900, y: 400, width: 300 },
      ],
      stage,
      winter,
    );
    expect(drifts.map((d) => [d.key, d.win, d.max])).toEqual([
      ['7', '7', 15],
      ['7:1', '7', 15],
      ['floor', 'floor', 20],
    ]);
  });

  it('a window moved 100 px to the right drops the left 100 px and keeps the rest', () => {
    const before = { key: '7', win: '7', x: 100, y: 400, w: 600 };
    const after = wantedDrifts([{ id: '7', x: 200, y: 400, width: 600 }], stage, winter);
    const fit = refitDrifts([before], after);
    expect(fit.reused[0]).toBe(0);
    expect(uncoveredParts(before, after[0]!)).toEqual([{ x0: 100, x1: 200 }]);
  });

  it('a closed window drops its whole drift straight down', () => {
    const fit = refitDrifts([{ key: '7', win: '7', x: 100, y: 400, w: 600 }], wantedDrifts([], stage, winter));
    expect(fit.dropped).toEqual([0]);
    expect(dropDirection(100, null)).toBe(0);
    expect(dropDirection(100, 500)).toBe(1);
  });
});

describe('the weather director on a stage', () => {
  let fake: FakeTransport;
  let host: StageHost;
  let weather: WeatherDirector;

  async function boot(layer: string, settings: Record<string, unknown>, date = '2026-12-19T12:00:00Z', overlays: OverlayInstance[] = []): Promise<void> {
    vi.useFakeTimers({ now: Date.parse(date) });
    fake.answer('stage_ready', { label: `stage-0-${layer}`, displayId: 'display-0', layer, mode: 'play', overlays, settings: { locale: 'en', ...settings } });
    host = new StageHost(timers, () => 0.5);
    weather = new WeatherDirector(() => 0.5, () => new Date(Date.now()));
    host.scenes.register(weather);
    await host.init();
    // A new stage waits for its first platform list before anything moves.
    fake.emit(EVENTS.platforms, []);
  }

  beforeEach(() => {
    document.body.replaceChildren();
    fake = installFakeTransport();
    Object.defineProperty(window, 'innerWidth', { value: 1920, configurable: true });
    Object.defineProperty(window, 'innerHeight', { value: 1080, configurable: true });
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    removeTransport();
  });

  it.each([
    ['the normal layer in winter', 'normal', 'winter', '2026-12-19T12:00:00Z', null],
    ['automatic weather on 10 November', 'top', 'auto', '2026-11-10T12:00:00Z', null],
    ['automatic weather on 11 November', 'top', 'auto', '2026-11-11T12:00:00Z', 'winter'],
    ['automatic weather in July', 'top', 'auto', '2026-07-01T12:00:00Z', null],
    ['spring asked for', 'top', 'spring', '2026-07-01T12:00:00Z', 'spring'],
    ['weather off', 'top', 'off', '2026-12-19T12:00:00Z', null],
  ] as const)('%s: %s', async (_name, layer, setting, date, season) => {
    await boot(layer, { weather: setting }, date);
    expect(weather.season).toBe(season);
    expect(document.querySelector('.wx') !== null).toBe(season !== null);
  });

  it('a 1080p winter stage draws the canvas flakes of its area, and drifts grow to their maximum only', async () => {
    await boot('top', { weather: 'winter' });
    fake.emit(EVENTS.platforms, [{ id: '7', x: 100, y: 500, width: 600 }]);
    expect([...weather.drifts.keys()]).toEqual(['7', 'floor']);
    expect(weather.drifts.get('floor')!.depth).toBeCloseTo(20 * 0.45);
    // Five minutes take both drifts (4.5 and 9 px deep, growing about 0.18 px a tick) to their
    // maximum; each minute is some 900 steps of the snow.
    vi.advanceTimersByTime(5 * 60_000);
    for (const drift of weather.drifts.values()) expect(drift.depth).toBeLessThanOrEqual(drift.max);
    expect(weather.drifts.get('7')!.depth).toBe(15);
    const canvas = document.querySelector('canvas.wx-canvas');
    expect(canvas).not.toBeNull();
  });

  it('moving a window keeps its drift where it still lies, and closing it removes the drift', async () => {
    await boot('top', { weather: 'winter' });
    fake.emit(EVENTS.platforms, [{ id: '7', x: 100, y: 500, width: 600 }]);
    const drift = weather.drifts.get('7')!;
    fake.emit(EVENTS.platforms, [{ id: '7', x: 200, y: 500, width: 600 }]);
    expect(weather.drifts.get('7')).toBe(drift);
    expect(drift.x).toBe(200);
    fake.emit(EVENTS.platforms, []);
    expect([...weather.drifts.keys()]).toEqual(['floor']);
    expect(drift.element.isConnected).toBe(false);
  });

  it('summer has no drifts to speak of', async () => {
    await boot('top', { weather: 'summer' });
    fake.emit(EVENTS.platforms, [{ id: '7', x: 100, y: 500, width: 600 }]);
    vi.advanceTimersByTime(10 * 60_000);
    for (const drift of weather.drifts.values()) expect(drift.depth).toBe(0);
  });

  it.each([
    [{ weather: 'winter' }, 'snow-beanie'],
    [{ weather: 'autumn' }, 'autumn-beret'],
    [{ weather: 'winter', weatherPlay: false }, null],
    [{ weather: 'winter', characterInteractions: false }, null],
  ])('with %o the characters wear %s', async (settings, hat) => {
    await boot('top', settings, '2026-12-19T12:00:00Z', [character('c1', 400)]);
    expect(host.views.get('c1')!.weatherHat).toBe(hat);
  });

  it('under reduced motion nothing falls, and so no frame is asked for', async () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('reduce'), media: query }));
    await boot('top', { weather: 'spring' });
    expect(document.querySelectorAll('.wx-f')).toHaveLength(0);
    expect(weather.nextDeadline()).toBe(Date.now() + 3000);
  });

  it('spring puts its falling things on the stage as elements, moved at 12 frames a second', async () => {
    await boot('top', { weather: 'spring' });
    expect(document.querySelectorAll('.wx-f.petal')).toHaveLength(28);
    const petal = document.querySelector<HTMLElement>('.wx-f.petal')!;
    const before = petal.style.transform;
    vi.advanceTimersByTime(1000 / 12 + 1);
    expect(petal.style.transform).not.toBe(before);
  });

  it('hovering over a deep drift shows the build button after 600 ms and reports its region', async () => {
    await boot('top', { weather: 'winter' });
    fake.emit(EVENTS.platforms, []);
    vi.advanceTimersByTime(60_000);
    fake.emit(EVENTS.cursor, { x: 900, y: 1075 });
    vi.advanceTimersByTime(599);
    expect(document.querySelector('.wx-build')).toBeNull();
    // Steps run on the host's frames, so it shows within one frame (at most 1/30 s) of 600 ms.
    await vi.advanceTimersByTimeAsync(35);
    const button = document.querySelector<HTMLButtonElement>('.wx-build');
    expect(button?.getAttribute('aria-label')).toBe('Build a snowman here');
    expect(weather.hitRects(host).map((rect) => rect.id)).toEqual(['ui:wx']);
    const sent = fake.callsOf('stage_set_hit_rects').map((call) => (call.body as { rects: { id: string }[] }).rects.map((rect) => rect.id));
    expect(sent.at(-1)).toContain('ui:wx');
  });

  it('the build button never shows over another window', async () => {
    await boot('top', { weather: 'winter' });
    fake.emit(EVENTS.platforms, []);
    fake.emit(EVENTS.windowRects, [[800, 900, 300, 180]]);
    vi.advanceTimersByTime(60_000);
    fake.emit(EVENTS.cursor, { x: 900, y: 1075 });
    vi.advanceTimersByTime(1000);
    expect(document.querySelector('.wx-build')).toBeNull();
  });

  it.each([
    ['spring', false],
    ['winter', true],
  ] as const)('calling the cleaner in %s: it comes %s, even to a thin floor drift', async (season, comes) => {
    await boot('top', { weather: season });
    fake.emit(EVENTS.platforms, []);
    expect(weather.callCleaner(host, 'c1')).toBe(comes);
    expect(document.querySelector('.wx-plow') !== null).toBe(comes);
  });

  it.each([
    ['drawn with GL', 30, false, false],
    ['painted without GL', 15, false, true],
    ['drawn with damage tracking', 7, true, false],
  ])('the snow of a stage %s steps on the host\'s frames, %d a second, and stops with them', async (_name, fps, damage, painted) => {
    vi.stubGlobal('__TUMBLEBY_DAMAGE_DRAWING__', damage);
    vi.stubGlobal('__TUMBLEBY_PAINTED_DRAWING__', painted);
    const step = vi.spyOn(SnowCanvas.prototype, 'step');
    await boot('top', { weather: 'winter' });
    await vi.advanceTimersByTimeAsync(1000);
    step.mockClear();
    await vi.advanceTimersByTimeAsync(2000);
    expect(step.mock.calls.length).toBeGreaterThanOrEqual(2 * fps - 1);
    expect(step.mock.calls.length).toBeLessThanOrEqual(2 * fps + 1);
    host.apply({ hidden: true }, false);
    step.mockClear();
    await vi.advanceTimersByTimeAsync(2000);
    expect(step).not.toHaveBeenCalled();
    expect(weather.nextDeadline()).toBeNull();
    step.mockRestore();
  });

  it('hiding the stage stops the weather tick and the falling things, and keeps the drifts', async () => {
    await boot('top', { weather: 'spring' });
    fake.emit(EVENTS.platforms, [{ id: '7', x: 100, y: 500, width: 600 }]);
    host.apply({ hidden: true }, false);
    expect(weather.nextDeadline()).toBeNull();
    expect(document.querySelector('.wx')!.classList.contains('hidden')).toBe(true);
    expect(weather.drifts.size).toBe(2);
  });
});
