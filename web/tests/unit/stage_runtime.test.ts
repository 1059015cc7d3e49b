import { describe, expect, it } from 'vitest';
import { CharacterRuntime } from '../../src/stage/engine/runtime';
import type { CharacterDefinition, TriggerSpec } from '../../src/stage/engine/types';
import { definition, makeWorld } from './stage_engine_fixture';

const box = { x: 0, y: 0, width: 100, height: 100 };

function make(def: CharacterDefinition, options: { speed?: number; petMode?: boolean } = {}, world = makeWorld()) {
  return { world, runtime: new CharacterRuntime(def, world.env, { rect: box, ...options }) };
}

describe('states', () => {
  it('starts in the first state when the default names none, and returns there', () => {
    const { world, runtime } = make({
      defaultState: 'missing',
      states: { first: {}, short: { loop: false, durationMs: 500 } },
    });
    expect(runtime.state).toBe('first');
    runtime.setState('short');
    world.env.now += 600;
    runtime.tick(16);
    expect(runtime.state).toBe('first');
  });

  it('never ends a looping state, whatever its duration', () => {
    const { world, runtime } = make({ defaultState: 'a', states: { a: { durationMs: 100 }, b: {} } });
    world.env.now += 10_000;
    runtime.tick(16);
    expect(runtime.state).toBe('a');
  });

  it.each([
    { speed: 1, lasts: 3000 },
    { speed: 2, lasts: 1500 },
    { speed: 0.05, lasts: 30000 },
  ])('a 3000 ms state at speed $speed lasts $lasts ms', ({ speed, lasts }) => {
    const { world, runtime } = make(
      { defaultState: 'rest', states: { rest: {}, timed: { loop: false, durationMs: 3000, next: 'rest' } } },
      { speed },
    );
    runtime.setState('timed');
    world.env.now += lasts - 1;
    runtime.tick(16);
    expect(runtime.state).toBe('timed');
    world.env.now += 1;
    runtime.tick(16);
    expect(runtime.state).toBe('rest');
  });

  it('draws the next state by weight; all weights 0 take the first entry', () => {
    const next = [
      { state: 'a', weight: 1 },
      { state: 'b', weight: 3 },
    ];
    const cases = [
      { random: 0.2, expected: 'a' },
      { random: 0.3, expected: 'b' },
    ];
    for (const { random, expected } of cases) {
      const { world, runtime } = make({ defaultState: 'x', states: { x: { loop: false, durationMs: 10, next }, a: {}, b: {} } });
      world.randoms.push(random);
      world.env.now += 10;
      runtime.tick(16);
      expect(runtime.state).toBe(expected);
    }
    const { world, runtime } = make({
      defaultState: 'x',
      states: { x: { loop: false, durationMs: 10, next: [{ state: 'a', weight: 0 }, { state: 'b', weight: 0 }] }, a: {}, b: {} },
    });
    world.env.now += 10;
    runtime.tick(16);
    expect(runtime.state).toBe('a');
  });
});

describe('triggers', () => {
  const states = { idle: {}, one: {}, two: {} };

  it.each([
    { priorities: [5, 5], winner: 'one' },
    { priorities: [5, 6], winner: 'two' },
    { priorities: [undefined, -1], winner: 'one' },
  ])('click triggers of priorities $priorities: $winner wins', ({ priorities, winner }) => {
    const triggers: TriggerSpec[] = [
      { on: 'click', state: 'one', priority: priorities[0] },
      { on: 'click', state: 'two', priority: priorities[1] },
    ];
    const { runtime } = make(definition({ states, triggers }));
    runtime.emit('click');
    expect(runtime.state).toBe(winner);
  });

  it('a failed chance starts the cooldown too', () => {
    const { world, runtime } = make(
      definition({ states, triggers: [{ on: 'click', state: 'one', chance: 0.3, cooldownMs: 20000 }] }),
    );
    world.randoms.push(0.9);
    runtime.emit('click');
    expect(runtime.state).toBe('idle');
    world.fallbackRandom = 0;
    world.env.now += 19_999;
    runtime.emit('click');
    expect(runtime.state).toBe('idle');
    world.env.now += 1;
    runtime.emit('click');
    expect(runtime.state).toBe('one');
  });

  it('skips triggers into missing states and those outside fromStates, and tells listeners whether one fired', () => {
    const { runtime } = make(
      definition({
        states,
        triggers: [
          { on: 'feed', state: 'nowhere', priority: 9 },
          { on: 'feed', state: 'two', fromStates: ['one'], priority: 8 },
          { on: 'feed', state: 'one' },
        ],
      }),
    );
    const seen: [string, boolean][] = [];
    runtime.onEvent((event, detail) => seen.push([event, detail.fired]));
    runtime.emit('feed');
    expect(runtime.state).toBe('one');
    runtime.emit('feed');
    expect(runtime.state).toBe('two');
    runtime.emit('unknown');
    expect(seen).toEqual([
      ['feed', true],
      ['feed', true],
      ['unknown', false],
    ]);
  });

  it('a click fires its trigger without pet mode', () => {
    const { runtime } = make(definition({ states, triggers: [{ on: 'click', state: 'one' }] }), { petMode: false });
    runtime.emit('click');
    expect(runtime.state).toBe('one');
  });

  it.each([
    { clock: '23:30', fires: true },
    { clock: '05:59', fires: true },
    { clock: '06:00', fires: false },
    { clock: '21:59', fires: false },
  ])('a time of day from 22:00 to 06:00 at $clock fires: $fires', ({ clock, fires }) => {
    const [hours, minutes] = clock.split(':').map(Number);
    const world = makeWorld(new Date(2026, 11, 18, hours, minutes).getTime());
    const { runtime } = make(
      definition({ states, triggers: [{ on: 'time_of_day', state: 'one', params: { from: '22:00', to: '06:00' } }] }),
      {},
      world,
    );
    runtime.tick(16);
    expect(runtime.state).toBe(fires ? 'one' : 'idle');
  });

  it('a time of day restricted to dates matches only on those local days', () => {
    const trigger = { on: 'time_of_day', state: 'one', params: { from: '0:00', to: '23:59', dates: '12-17, 12-18' } };
    const on = make(definition({ states, triggers: [trigger] }), {}, makeWorld(new Date(2026, 11, 18, 9, 0).getTime()));
    on.runtime.tick(16);
    expect(on.runtime.state).toBe('one');
    const off = make(definition({ states, triggers: [trigger] }), {}, makeWorld(new Date(2026, 11, 19, 9, 0).getTime()));
    off.runtime.tick(16);
    expect(off.runtime.state).toBe('idle');
  });

  it('an idle trigger without afterMs never fires; with it, idle and active follow the user', () => {
    const without = make(definition({ states, triggers: [{ on: 'idle', state: 'one' }, { on: 'active', state: 'two' }] }));
    without.world.env.userIdleMs = 1e9;
    without.runtime.tick(16);
    expect(without.runtime.state).toBe('idle');

    const { world, runtime } = make(
      definition({ states, triggers: [{ on: 'idle', state: 'one', params: { afterMs: 60000 } }, { on: 'active', state: 'two' }] }),
    );
    world.env.userIdleMs = 60000;
    runtime.tick(16);
    expect(runtime.state).toBe('one');
    world.env.userIdleMs = 10;
    runtime.tick(16);
    expect(runtime.state).toBe('two');
  });

  it('pointer nearness fires on change only, and an absent pointer keeps the flag', () => {
    const { world, runtime } = make(
      definition({ states, triggers: [{ on: 'mouse_near', state: 'one' }, { on: 'mouse_far', state: 'two' }] }),
    );
    world.env.cursor = { x: 150, y: 50 };
    runtime.tick(16);
    expect(runtime.state).toBe('one');
    runtime.setState('idle');
    runtime.tick(16);
    expect(runtime.state).toBe('idle');
    world.env.cursor = null;
    runtime.tick(16);
    expect(runtime.state).toBe('idle');
    world.env.cursor = { x: 900, y: 50 };
    runtime.tick(16);
    expect(runtime.state).toBe('two');
  });

  it('a random trigger waits its period after the first evaluation', () => {
    const { world, runtime } = make(definition({ states, triggers: [{ on: 'random', state: 'one', params: { everyMs: 5000 } }] }));
    runtime.tick(16);
    world.env.now += 4999;
    runtime.tick(16);
    expect(runtime.state).toBe('idle');
    world.env.now += 1;
    runtime.tick(16);
    expect(runtime.state).toBe('one');
  });

  it('meets a tagged character once when it comes near, and again only after it left', () => {
    const { world, runtime } = make(
      definition({ states, triggers: [{ on: 'meet', state: 'one', params: { tag: 'cat', radiusPx: 50 } }] }),
    );
    const meets: (string | undefined)[] = [];
    runtime.onEvent((event, detail) => event === 'meet' && meets.push(detail.other?.id));
    world.others.push({ id: 'dog', rect: { x: 130, y: 0, width: 50, height: 50 }, tags: ['dog'] });
    runtime.tick(16);
    expect(runtime.state).toBe('idle');
    world.others[0] = { id: 'cat', rect: { x: 140, y: 0, width: 50, height: 50 }, tags: ['cat'] };
    runtime.tick(16);
    runtime.tick(16);
    expect(runtime.state).toBe('one');
    expect(meets).toEqual(['dog', 'cat']);
  });
});

describe('releases and pushes', () => {
  it('caps a throw at 2600 px/s keeping its direction, and zeroes bad components', () => {
    const { runtime } = make(definition());
    runtime.emit('drag_start');
    runtime.release(4000, 3000);
    expect(runtime.velocity.x).toBeCloseTo(2080);
    expect(runtime.velocity.y).toBeCloseTo(1560);
    runtime.emit('drag_start');
    runtime.release(Number.NaN, 100);
    expect(runtime.velocity).toEqual({ x: 0, y: 100 });
  });

  it('ignores pushes while dragged, outside pet mode or with bad values', () => {
    const { runtime } = make(definition());
    const thrown: string[] = [];
    runtime.onEvent((event) => thrown.push(event));
    runtime.impulse(Infinity, 0);
    runtime.emit('drag_start');
    runtime.impulse(100, 100);
    runtime.release();
    runtime.petMode = false;
    runtime.impulse(100, 100);
    runtime.petMode = true;
    runtime.impulse(300, -200);
    expect(runtime.velocity).toEqual({ x: 300, y: -200 });
    expect(thrown.filter((event) => event === 'thrown')).toHaveLength(1);
  });

  it('without gravity a push glides, bounces off the wall and dies away', () => {
    const { world, runtime } = make(definition());
    runtime.impulse(-2000, 0);
    for (let i = 0; i < 200; i++) {
      world.env.now += 16;
      runtime.tick(16);
    }
    expect(runtime.rect.x).toBeGreaterThan(0);
    expect(runtime.velocity).toEqual({ x: 0, y: 0 });
    expect(runtime.facing).toBe(1);
  });
});
