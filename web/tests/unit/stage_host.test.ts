// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StageHost } from '../../src/stage/stage/host';
import type { OverlayInstance } from '../../src/stage/stage/types';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

const timers = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as number),
};

function character(overrides: Partial<OverlayInstance> = {}, behaviors: unknown[] = []): OverlayInstance {
  return {
    id: 'c1',
    source: {
      assetId: 'local:1',
      slug: 'blob',
      origin: 'local',
      assetType: 'image',
      character: {
        defaultState: 'idle',
        baseSize: { width: 100, height: 50 },
        states: { idle: { animation: { type: 'image', src: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' } } },
        behaviors: behaviors as never,
      },
    },
    x: 100,
    y: 200,
    size: 100,
    ...overrides,
  };
}

let fake: FakeTransport;
let host: StageHost;

async function boot(ready: Record<string, unknown> = {}): Promise<void> {
  fake.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', overlays: [], ...ready });
  host = new StageHost(timers, () => 0.5);
  await host.init();
  // As the native side does right after stage_ready (its window tracker's first pass).
  fake.emit('tumbleby://platforms', []);
}

function update(overlays: OverlayInstance[], extra: Record<string, unknown> = {}): void {
  fake.emit('tumbleby://stage-update', { overlays, mode: 'edit', hidden: false, allPaused: false, settings: {}, ...extra });
}

const GIF = { type: 'image', src: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' };

const hitLists = () => fake.callsOf('stage_set_hit_rects').map((call) => (call.body as { rects: unknown[] }).rects);
// The native side answers each list before the next one goes (as each event arrives in a task
// of its own).
const answered = () => vi.advanceTimersByTimeAsync(0);
const rectOf = (id = 'c1') => host.views.get(id)!.rect();

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 11, 18, 14, 0) });
  document.body.replaceChildren();
  fake = installFakeTransport();
});

afterEach(() => {
  vi.useRealTimers();
  removeTransport();
});

describe('stage host', () => {
  it('subscribes to the sixteen stage events before applying the reply of stage_ready', async () => {
    await boot({ overlays: [character()] });
    const names = [
      'stage-update', 'cursor', 'env', 'tip', 'custom-size', 'stick-fight', 'weather-clean', 'window-rects',
      'platforms', 'break-reminder', 'pet-action', 'pal-visit', 'pals-reset', 'duel', 'pals-status', 'birthday',
    ];
    for (const name of names) expect(fake.listenerCount(`tumbleby://${name}`), name).toBe(1);
    expect(host.views.has('c1')).toBe(true);
    expect(fake.callsOf('birthday_pending')).toHaveLength(1);
  });

  it('keeps the events that come while stage_ready is on its way and applies them after the reply', async () => {
    fake.answer('stage_ready', () => {
      // The window tracker's first pass and a newer payload, both before the page has the reply.
      fake.emit('tumbleby://platforms', [{ id: '7', x: 0, y: 300, width: 800 }]);
      update([character({ id: 'newer' })]);
      return { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit', overlays: [character()] };
    });
    host = new StageHost(timers, () => 0.5);
    await host.init();
    expect(host.platformList).toEqual([{ id: '7', x: 0, y: 300, width: 800 }]);
    expect([...host.views.keys()]).toEqual(['newer']);
  });

  it('holds a falling character until the first platform list came, at most a second', async () => {
    fake.answer('stage_ready', { label: 'stage-0-normal', displayId: 'display-0', layer: 'normal', mode: 'edit',
      overlays: [character({ y: 0 }, [{ type: 'gravity', params: { bounce: 0 } }])] });
    host = new StageHost(timers, () => 0.5);
    await host.init();
    vi.advanceTimersByTime(900);
    expect(rectOf().y).toBe(0);
    fake.emit('tumbleby://platforms', [{ id: '7', x: 0, y: 300, width: 800 }]);
    vi.advanceTimersByTime(2000);
    expect(rectOf().y).toBe(250);

    // No list at all: it falls after the second has passed.
    host.views.clear();
    document.body.replaceChildren();
    host = new StageHost(timers, () => 0.5);
    await host.init();
    vi.advanceTimersByTime(3000);
    expect(rectOf().y).toBe(window.innerHeight - 50);
  });

  it('sends its hit-rect list, grown by 14 px, after every payload, also one that changes nothing', async () => {
    await boot();
    update([character()]);
    await vi.advanceTimersByTimeAsync(200);
    update([character()]);
    await vi.advanceTimersByTimeAsync(200);
    const box = { id: 'c1', x: 86, y: 186, width: 128, height: 78 };
    expect(hitLists()).toEqual([[], [box], [box]]);
  });

  it('gives a click-through character no hit region and no pointer in edit mode; play mode reports none', async () => {
    await boot();
    update([character({ clickThrough: true }), character({ id: 'c2', x: 400 })]);
    expect(host.views.get('c1')!.element.style.pointerEvents).toBe('none');
    expect(host.views.get('c2')!.element.style.pointerEvents).toBe('auto');
    await answered();
    expect(hitLists().at(-1)).toEqual([{ id: 'c2', x: 386, y: 186, width: 128, height: 78 }]);
    await vi.advanceTimersByTimeAsync(200);
    update([character({ clickThrough: true }), character({ id: 'c2', x: 400 })], { mode: 'play' });
    await answered();
    expect(hitLists().at(-1)).toEqual([]);
    expect(host.views.get('c2')!.element.style.pointerEvents).toBe('none');
  });

  it('an echo of the page’s own report does not move the character; 2 px off does', async () => {
    await boot();
    update([character()]);
    const view = host.views.get('c1')!;
    view.runtime.setRect({ x: 150.4 });
    view.reported = { x: 150, y: 200 };
    update([character({ x: 151, y: 200 })]);
    expect(rectOf().x).toBe(150.4);
    update([character({ x: 153, y: 200 })]);
    expect(rectOf().x).toBe(153);
  });

  it('a size change from the native side keeps the feet and the horizontal centre', async () => {
    await boot();
    update([character()]);
    update([character({ size: 200 })]);
    expect(rectOf()).toEqual({ x: 50, y: 150, width: 200, height: 100 });
  });

  it('removes the views and bubbles of characters that left the payload, but keeps visitors', async () => {
    await boot();
    update([character(), character({ id: 'c2' })]);
    host.addView(character({ id: 'visit:bday' }));
    fake.emit('tumbleby://tip', { overlayId: 'c2', text: '<b>hi</b>' });
    const tip = document.querySelector('.tip')!;
    expect(tip.textContent).toBe('<b>hi</b>');
    expect(tip.querySelector('b')).toBeNull();
    update([character()]);
    expect([...host.views.keys()]).toEqual(['c1', 'visit:bday']);
    expect(document.querySelector('.tip')).toBeNull();
    expect(document.querySelectorAll('#stage .ov')).toHaveLength(2);
  });

  it('battery saver stops walking below 20 percent, and an env update that changes nothing leaves pet mode alone', async () => {
    await boot();
    update([character()], { settings: { batterySaver: true } });
    const runtime = host.views.get('c1')!.runtime;
    fake.emit('tumbleby://env', { idleMs: 0, battery: 19, onBattery: true, fullscreenApp: false });
    expect(runtime.petMode).toBe(false);
    runtime.petMode = true;
    fake.emit('tumbleby://env', { idleMs: 5, battery: 18, onBattery: true, fullscreenApp: false });
    expect(runtime.petMode).toBe(true);
    fake.emit('tumbleby://env', { idleMs: 5, battery: 20, onBattery: true, fullscreenApp: false });
    expect(runtime.petMode).toBe(true);
  });

  it('a falling character ticks on the one timer until it lands, then the timer stops', async () => {
    await boot();
    update([character({ y: 0 }, [{ type: 'gravity', params: { bounce: 0 } }])]);
    vi.advanceTimersByTime(3000);
    expect(rectOf().y).toBe(window.innerHeight - 50);
    expect((host as unknown as { scheduler: { pending: boolean } }).scheduler.pending).toBe(false);
    vi.advanceTimersByTime(2000);
    const moves = fake.callsOf('stage_overlay_moved').map((call) => call.body);
    expect(moves.at(-1)).toEqual({ id: 'c1', x: 100, y: window.innerHeight - 50 });
  });

  it('a walking character reports its position about once a second, and once more when it stops', async () => {
    await boot();
    const walker = character({ y: window.innerHeight - 50 }, [{ type: 'random_walk' }, { type: 'gravity' }]);
    walker.source.character!.states = { walk: { animation: GIF, moves: true, speedPxPerSec: 50 }, idle: { animation: GIF } };
    walker.source.character!.defaultState = 'walk';
    update([walker]);
    vi.advanceTimersByTime(3050);
    const moving = fake.callsOf('stage_overlay_moved');
    expect(moving.length).toBeGreaterThanOrEqual(2);
    expect(moving.length).toBeLessThanOrEqual(4);
    host.views.get('c1')!.runtime.setState('idle');
    vi.advanceTimersByTime(2000);
    const all = fake.callsOf('stage_overlay_moved').map((call) => call.body as { x: number });
    expect(all.at(-1)!.x).toBe(Math.round(rectOf().x));
    const count = all.length;
    vi.advanceTimersByTime(5000);
    expect(fake.callsOf('stage_overlay_moved')).toHaveLength(count);
  });

  it('a walker that reaches the edge turns round on the frame it turns, and keeps its size', async () => {
    await boot();
    const walker = character({ x: window.innerWidth - 110, y: window.innerHeight - 50 }, [{ type: 'random_walk' }, { type: 'gravity' }]);
    walker.source.character!.states = { walk: { animation: GIF, moves: true, speedPxPerSec: 50 } };
    walker.source.character!.defaultState = 'walk';
    update([walker]);
    const view = host.views.get('c1')!;
    const flip = view.shadow.querySelector<HTMLElement>('.flip')!;
    const facing = () => view.runtime.facing;
    const start = facing();
    for (let ms = 0; ms < 10_000 && facing() === start; ms += 100) vi.advanceTimersByTime(100);
    expect(facing()).not.toBe(start);
    expect(flip.style.transform).toBe(facing() === 1 ? '' : 'scaleX(-1)');
    expect([view.element.style.width, view.element.style.height]).toEqual(['100px', '50px']);
    expect(view.element.style.transform).toBe(`translate3d(${rectOf().x}px, ${rectOf().y}px, 0)`);
  });

  it('shows the emote of a state as text and a flashed emote for its time', async () => {
    await boot();
    const sleeper = character({}, [{ type: 'gravity' }]);
    sleeper.source.character!.states = { sleep: { animation: GIF }, idle: { animation: GIF } };
    sleeper.source.character!.defaultState = 'sleep';
    update([sleeper]);
    const emote = host.views.get('c1')!.shadow.querySelector('.emote')!;
    expect(emote.className).toBe('emote on zzz');
    expect(Array.from(emote.children, (span) => span.textContent)).toEqual(['z', 'z', 'Z']);
    host.views.get('c1')!.flashEmote('hearts', 1000);
    expect(emote.className).toBe('emote on hearts');
    vi.advanceTimersByTime(1000);
    expect(emote.className).toBe('emote on zzz');
  });

  it('hands every event to the registered scenes and adds their interface regions in every mode', async () => {
    await boot();
    const seen: string[] = [];
    host.scenes.register({
      name: 'probe',
      onEvent: (name) => {
        seen.push(name);
      },
      hitRects: () => [{ id: 'ui:break', x: 1, y: 2, width: 3, height: 4 }],
    });
    fake.emit('tumbleby://break-reminder', { kind: 'water' });
    fake.emit('tumbleby://duel', {});
    update([], { mode: 'play' });
    expect(seen).toEqual(['tumbleby://break-reminder', 'tumbleby://duel', 'tumbleby://stage-update']);
    await answered();
    expect(hitLists().at(-1)).toEqual([{ id: 'ui:break', x: 1, y: 2, width: 3, height: 4 }]);
    update([], { mode: 'play', hidden: true });
    await answered();
    expect(hitLists().at(-1)).toEqual([]);
  });
});

describe('speech, greetings and toasts', () => {
  const talker = (id = 'c1') =>
    character({
      id,
      source: {
        ...character().source,
        character: {
          ...character().source.character!,
          lines: { en: { click: ['hey'], morning: ['good morning'] }, tr: { click: ['hey'], morning: ['günaydın'] } },
        },
      },
    });

  it('paces lines per character and key: pet lines at most every 6 s, click lines by chance', async () => {
    await boot();
    update([talker()], { settings: { locale: 'en' } });
    const view = host.views.get('c1')!;
    expect(host.say(view, 'pet')).toBe(true);
    vi.advanceTimersByTime(5999);
    expect(host.say(view, 'pet')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(host.say(view, 'pet')).toBe(true);
    expect(host.say(view, 'click')).toBe(false);
    expect(host.say(view, 'click', true)).toBe(true);
    expect(document.querySelector('.tip.say')!.textContent).toBe('hey');
    expect(host.say(view, 'no-such-key', true)).toBe(false);
  });

  it('greets in the morning once a day for all stages', async () => {
    vi.setSystemTime(new Date(2026, 11, 18, 8, 30));
    localStorage.clear();
    await boot();
    update([talker()], { settings: { locale: 'en' } });
    vi.advanceTimersByTime(8000);
    expect(document.querySelector('.tip')?.textContent).toBe('good morning');
    expect(localStorage.getItem('tumbleby.greet.2026-12-18.morning')).toBe('1');
    document.querySelector('.tip')!.remove();
    host.tips.clear();
    host.dayGreeting();
    expect(document.querySelector('.tip')).toBeNull();
  });

  it.each([
    { name: 'the stage of the first character, primary first', displayId: 'display-1', layer: 'normal', shown: true },
    { name: 'another display', displayId: 'display-2', layer: 'normal', shown: false },
    { name: 'the other layer', displayId: 'display-1', layer: 'top', shown: false },
  ])('a mode change shows the toast on $name: $shown', async ({ displayId, layer, shown }) => {
    fake.answer('get_state', {
      displays: [{ id: 'display-2', primary: false }, { id: 'display-1', primary: true }],
      overlays: [{ displayId: 'display-2' }, { displayId: 'display-1', alwaysOnTop: false }],
    });
    await boot({ displayId, layer });
    update([], { mode: 'play', settings: { locale: 'en', shortcuts: { toggleMode: 'CommandOrControl+Alt+L' } } });
    await vi.advanceTimersByTimeAsync(10);
    const toast = document.querySelector('.toast');
    expect(toast !== null).toBe(shown);
    if (toast) {
      expect(toast.querySelector('b')!.textContent).toBe('Play Mode');
      expect(toast.textContent).toBe('Play Mode — clicks go through · Ctrl+Alt+L to edit');
      await vi.advanceTimersByTimeAsync(1900);
      expect(document.querySelector('.toast')).toBeNull();
    }
  });
});

describe('gestures', () => {
  function pointer(type: string, x: number, y: number, buttons = 1): PointerEvent {
    return new PointerEvent(type, { clientX: x, clientY: y, button: 0, buttons, pointerId: 1, bubbles: true, composed: true });
  }

  it.each([
    { name: 'inside the window', end: { x: 300, y: 300 }, transfer: false },
    { name: 'outside the window', end: { x: -20, y: 300 }, transfer: true },
  ])('a drag released $name', async ({ end, transfer }) => {
    await boot();
    update([character()]);
    const element = host.views.get('c1')!.element;
    element.dispatchEvent(pointer('pointerdown', 150, 220));
    element.dispatchEvent(pointer('pointermove', 160, 230));
    element.dispatchEvent(pointer('pointermove', end.x, end.y));
    vi.advanceTimersByTime(200);
    element.dispatchEvent(pointer('pointerup', end.x, end.y, 0));
    await answered();
    expect(fake.callsOf('stage_drag_state').map((call) => call.body)).toEqual([{ dragging: true }, { dragging: false }]);
    expect(fake.callsOf('stage_transfer')).toHaveLength(transfer ? 1 : 0);
    const moves = fake.callsOf('stage_overlay_moved').map((call) => call.body);
    if (transfer) expect(moves).toEqual([]);
    else expect(moves).toEqual([{ id: 'c1', x: 250, y: 280 }]);
  });

  it('a drag onto a display on the left follows the pointer there while the window reaches over it, and lets go where it was drawn', async () => {
    const viewport = (width: number, height: number) => {
      Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
      Object.defineProperty(window, 'innerHeight', { value: height, configurable: true });
      window.dispatchEvent(new Event('resize'));
    };
    viewport(1024, 768);
    fake.answer('stage_drag_state', (body: { dragging: boolean }) => (body.dragging ? { x: -1280, y: 0, width: 2304, height: 768 } : null));
    await boot();
    update([character({}, [{ type: 'gravity', params: { bounce: 0 } }])]);
    const element = host.views.get('c1')!.element;
    element.dispatchEvent(pointer('pointerdown', 150, 220));
    element.dispatchEvent(pointer('pointermove', 140, 220));
    await answered();
    // The window grows leftwards a moment later: the same spot on the screen is now 1280 px
    // further right in it, and the stage's own area moved there with its characters.
    viewport(2304, 768);
    element.dispatchEvent(pointer('pointermove', 1280 + 40, 220));
    expect(rectOf()).toMatchObject({ x: -10, y: 200 });
    expect(host.bounds()).toEqual({ width: 1024, height: 768 });
    const root = host.root.style;
    expect([root.left, root.top, root.width, root.height, root.overflow]).toEqual(['1280px', '0px', '1024px', '768px', 'visible']);
    // Over the other display.
    element.dispatchEvent(pointer('pointermove', 600, 300));
    expect(rectOf()).toMatchObject({ x: -730, y: 280 });

    let placed = () => {};
    fake.answer('stage_transfer', () => new Promise<null>((resolve) => (placed = () => resolve(null))));
    element.dispatchEvent(pointer('pointerup', 600, 300, 0));
    expect(rectOf()).toMatchObject({ x: -730, y: 280 });  // not pulled back onto this stage
    expect(fake.callsOf('stage_transfer').map((call) => call.body)).toEqual([{ id: 'c1', x: -730, y: 280 }]);
    // While the native side places it on the other display, this stage says nothing of where
    // it is here: a late report would move it back to these coordinates.
    await vi.advanceTimersByTimeAsync(2000);
    expect(fake.callsOf('stage_overlay_moved')).toEqual([]);
    placed();
    await answered();
    expect(fake.callsOf('stage_drag_state').map((call) => call.body)).toEqual([{ dragging: true }, { dragging: false }]);
    expect(root.left).toBe('1280px');  // until the window is back to its own size
    viewport(1024, 768);
    expect([root.left, root.width, root.overflow]).toEqual(['', '', '']);
  });

  it('dragging the south-east handle resizes and sends the new size and place once', async () => {
    await boot();
    update([character()]);
    const view = host.views.get('c1')!;
    const handle = view.shadow.querySelector('.h[data-corner="se"]')!;
    handle.dispatchEvent(pointer('pointerdown', 200, 250));
    view.element.dispatchEvent(pointer('pointermove', 250, 250));
    view.element.dispatchEvent(pointer('pointerup', 250, 250, 0));
    expect(rectOf()).toEqual({ x: 100, y: 200, width: 150, height: 75 });
    expect(fake.callsOf('update_overlay').map((call) => call.body)).toEqual([{ id: 'c1', patch: { size: 150, x: 100, y: 200 } }]);
    expect(fake.callsOf('stage_drag_state')).toEqual([]);
    expect(view.resizing).toBe(true);
    vi.advanceTimersByTime(12_000);
    expect(view.resizing).toBe(false);
  });

  it('a locked character is clicked, never dragged', async () => {
    await boot();
    update([character({ locked: true })]);
    const view = host.views.get('c1')!;
    const events: string[] = [];
    view.runtime.onEvent((event) => events.push(event));
    const element = view.element;
    element.dispatchEvent(pointer('pointerdown', 150, 220));
    element.dispatchEvent(pointer('pointerup', 150, 220, 0));
    element.dispatchEvent(pointer('pointerdown', 150, 220));
    element.dispatchEvent(pointer('pointermove', 250, 220));
    element.dispatchEvent(pointer('pointerup', 250, 220, 0));
    expect(events).toEqual(['click']);
    expect(fake.callsOf('stage_drag_state')).toEqual([]);
    expect(rectOf().x).toBe(100);
  });

  it('right click opens the context menu only in edit mode', async () => {
    await boot();
    update([character()]);
    const element = host.views.get('c1')!.element;
    element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    update([character()], { mode: 'play' });
    element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    expect(fake.callsOf('stage_context_menu').map((call) => call.body)).toEqual([{ id: 'c1' }]);
  });
});
