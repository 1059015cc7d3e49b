import { describe, expect, it } from 'vitest';
import { createBehavior, registeredBehaviors } from '../../src/stage/engine/behaviors';
import { makeWorld, run, runtimeWith } from './stage_engine_fixture';

const floorY = 800;

describe('registry', () => {
  it('knows the eleven behaviours in order and skips unknown or disabled entries', () => {
    expect(registeredBehaviors()).toEqual([
      'random_walk', 'wander', 'mouse_follow', 'screen_bounce', 'gravity', 'jump',
      'chase', 'flee', 'kickable', 'edge_sit', 'look_at_cursor',
    ]);
    expect(createBehavior({ type: 'countdown' })).toBeNull();
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'gravity', enabled: false }, { type: 'teleport' }, { type: 'wander' }]);
    expect(runtime.behaviors.map((b) => b.type)).toEqual(['wander']);
  });
});

describe('gravity', () => {
  it('drops a character in mid-air to the floor and says it landed', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'gravity', params: { bounce: 0 } }], { y: 100 });
    const events = run(world, runtime, 2000);
    expect(runtime.rect.y).toBe(floorY - 100);
    expect(runtime.airborne).toBe(false);
    expect(events).toEqual(['fall', 'landed']);
  });

  it('never falls faster than 3200 px/s', () => {
    const world = makeWorld();
    world.env.bounds.height = 100_000;
    const runtime = runtimeWith(world, [{ type: 'gravity' }], { y: 0 });
    let fastest = 0;
    for (let i = 0; i < 200; i++) {
      world.env.now += 16;
      runtime.tick(16);
      fastest = Math.max(fastest, runtime.velocity.y);
    }
    expect(fastest).toBe(3200);
  });

  it('bounces once at a quarter of a 1000 px/s impact; the second impact does not bounce', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'gravity' }], { y: floorY - 100 - 10 });
    runtime.airborne = true;
    runtime.velocity.y = 1000 - 2400 * 0.016;
    world.env.now += 16;
    runtime.tick(16);
    expect(runtime.velocity.y).toBeCloseTo(-250);
    expect(runtime.rect.y).toBe(floorY - 100 - 0.5);
    const events = run(world, runtime, 1000);
    expect(events).toEqual(['landed']);
    expect(runtime.velocity.y).toBe(0);
  });

  it.each([
    { below: 10, lands: true },
    { below: 30, lands: false },
  ])('released $below px below a window top while falling, lands on it: $lands', ({ below, lands }) => {
    const world = makeWorld();
    world.env.platforms = [{ id: '7', x: 0, y: 400, width: 600 }];
    const runtime = runtimeWith(world, [{ type: 'gravity' }], { y: 400 + below - 100 });
    runtime.emit('drag_start');
    runtime.release(0, 0);
    run(world, runtime, 2000);
    expect(runtime.rect.y).toBe(lands ? 300 : floorY - 100);
    expect(runtime.standingOn?.id).toBe(lands ? '7' : undefined);
  });

  it('a slow drop near the floor: settles within 0.5 px, quiet fall within 12 px', () => {
    const cases = [
      { above: 0.4, events: [] },
      { above: 10, events: ['landed'] },
      { above: 40, events: ['fall', 'landed'] },
    ];
    for (const { above, events } of cases) {
      const world = makeWorld();
      const runtime = runtimeWith(world, [{ type: 'gravity' }], { y: floorY - 100 - above });
      runtime.emit('drag_start');
      runtime.release(0, 0);
      expect(run(world, runtime, 1000)).toEqual(events);
      expect(runtime.rect.y).toBe(floorY - 100);
    }
  });

  it('a throw at 1500 px/s says thrown once while airborne and landed on impact', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'gravity', params: { bounce: 0 } }], { x: 400, y: 300 });
    runtime.emit('drag_start');
    runtime.release(1500, 0);
    const events = run(world, runtime, 3000).filter((e) => e !== 'edge_hit');
    expect(events).toEqual(['thrown', 'landed']);
  });

  it.each([
    { shift: 100, rides: true },
    { shift: 200, rides: false },
  ])('a window moved $shift px carries its rider: $rides', ({ shift, rides }) => {
    const world = makeWorld();
    world.env.platforms = [{ id: '9', x: 250, y: 500, width: 150, wx: 200 }];
    const runtime = runtimeWith(world, [{ type: 'gravity' }], { x: 300, y: 400 });
    run(world, runtime, 32);
    expect(runtime.standingOn?.id).toBe('9');
    world.env.platforms = [{ id: '9', x: 250 + shift, y: 500, width: 150, wx: 200 + shift }];
    const events = run(world, runtime, 16);
    if (rides) {
      expect(runtime.rect.x).toBe(300 + shift);
      expect(runtime.rect.y).toBe(400);
      expect(events).toEqual([]);
    } else {
      expect(runtime.airborne).toBe(true);
      expect(events).toEqual(['fall']);
    }
  });

  it('keeps a rider when its window gets a new segment id at the same height', () => {
    const world = makeWorld();
    world.env.platforms = [{ id: '9', x: 100, y: 500, width: 500 }];
    const runtime = runtimeWith(world, [{ type: 'gravity' }], { x: 300, y: 400 });
    run(world, runtime, 16);
    world.env.platforms = [{ id: '3', x: 0, y: 501, width: 900 }];
    run(world, runtime, 16);
    expect(runtime.standingOn?.id).toBe('3');
    expect(runtime.rect.y).toBe(401);
  });
});

describe('random_walk', () => {
  function walkerOn(hopDraw: number) {
    const world = makeWorld();
    world.env.platforms = [{ id: '1', x: 200, y: 500, width: 400 }];
    const runtime = runtimeWith(world, [{ type: 'random_walk' }, { type: 'gravity' }], { x: 300, y: 400 }, {
      defaultState: 'walk',
      states: { walk: { moves: true, speedPxPerSec: 100 } },
    });
    world.fallbackRandom = hopDraw;
    return { world, runtime };
  }

  it('turns at 30 percent of its width before the left end and 70 percent before the right end', () => {
    const { world, runtime } = walkerOn(0.9);
    runtime.setFacing(-1);
    run(world, runtime, 16);
    let leftmost = Infinity;
    let rightmost = -Infinity;
    for (let i = 0; i < 1500; i++) {
      world.env.now += 16;
      runtime.tick(16);
      leftmost = Math.min(leftmost, runtime.rect.x);
      rightmost = Math.max(rightmost, runtime.rect.x);
    }
    expect(leftmost).toBeCloseTo(200 - 30);
    expect(rightmost).toBeCloseTo(600 - 70);
    expect(runtime.standingOn?.id).toBe('1');
  });

  it('walks off the end when the draw says hop, and falls to the floor', () => {
    const { world, runtime } = walkerOn(0.1);
    runtime.setFacing(-1);
    run(world, runtime, 4000);
    expect(runtime.standingOn).toBeNull();
    expect(runtime.rect.y).toBe(floorY - 100);
  });

  it('turns round at the stage walls', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'random_walk' }], { x: 5 }, { defaultState: 'walk', states: { walk: { moves: true } } });
    runtime.setFacing(-1);
    const events = run(world, runtime, 200);
    expect(events[0]).toBe('edge_hit');
    expect(runtime.facing).toBe(1);
    expect(runtime.rect.x).toBeGreaterThan(0);
  });
});

describe('jump', () => {
  const jumpy = { type: 'jump', params: { everyMs: 2000, chance: 1 } };

  it('never jumps without gravity or while another behaviour holds the lock', () => {
    const world = makeWorld();
    world.env.platforms = [{ id: '1', x: 0, y: 500, width: 800 }];
    const plain = runtimeWith(world, [jumpy]);
    expect(run(world, plain, 10_000)).not.toContain('jump');
    const locked = runtimeWith(world, [{ type: 'gravity' }, jumpy], { y: 700 });
    locked.exclusive = 'chase';
    expect(run(world, locked, 10_000)).not.toContain('jump');
  });

  it('jumps up onto a window within reach and lands on it', () => {
    const world = makeWorld();
    world.env.platforms = [{ id: '1', x: 100, y: 500, width: 400 }];
    world.fallbackRandom = 0.3;
    const runtime = runtimeWith(world, [{ type: 'gravity' }, jumpy], { y: 700 });
    const events = run(world, runtime, 6000);
    expect(events.slice(0, 2)).toEqual(['jump', 'landed']);
    expect(runtime.standingOn?.id).toBe('1');
    expect(runtime.rect.y).toBe(400);
  });
});

describe('chase', () => {
  it('first chase after 4 s, gives up after 6 s, next one 20 s later', () => {
    const world = makeWorld();
    world.others.push({ id: 'mouse', rect: { x: 800, y: 700, width: 100, height: 100 }, tags: [] });
    const runtime = runtimeWith(world, [{ type: 'chase', params: { speed: 0.01 } }], { x: 0, y: 700 }, {
      states: { idle: {}, walk: {} },
    });
    run(world, runtime, 3990, 10);
    expect(runtime.exclusive).toBeNull();
    run(world, runtime, 20, 10);
    expect(runtime.exclusive).toBe('chase');
    expect(runtime.state).toBe('walk');
    run(world, runtime, 5980, 10);
    expect(runtime.exclusive).toBe('chase');
    run(world, runtime, 40, 10);
    expect(runtime.exclusive).toBeNull();
    run(world, runtime, 19_900, 10);
    expect(runtime.exclusive).toBeNull();
    run(world, runtime, 200, 10);
    expect(runtime.exclusive).toBe('chase');
  });

  it('catches a near character and reports whom it caught', () => {
    const world = makeWorld();
    world.others.push({ id: 'ball', rect: { x: 300, y: 700, width: 100, height: 100 }, tags: ['ball'] });
    const runtime = runtimeWith(world, [{ type: 'chase', params: { targetTag: 'ball' } }], { x: 0, y: 700 });
    const caught: string[] = [];
    runtime.onEvent((event, detail) => event === 'caught' && caught.push(detail.other!.id));
    run(world, runtime, 10_000);
    expect(caught).toEqual(['ball']);
  });
});

describe('flee', () => {
  it('without gravity pressed against the left wall turns vertical, and at a corner rests 6 s', () => {
    const world = makeWorld();
    world.env.cursor = { x: 120, y: 350 };
    const runtime = runtimeWith(world, [{ type: 'flee', params: { fromCursor: true, speed: 200 } }], { x: 0, y: 300 });
    run(world, runtime, 16);
    expect(runtime.rect.x).toBe(0);
    expect(runtime.rect.y).not.toBe(300);
    world.env.cursor = { x: 120, y: 120 };
    runtime.setRect({ y: 0 });
    run(world, runtime, 16);
    expect(runtime.rect.y).toBe(0);
    expect(runtime.exclusive).toBeNull();
    runtime.setRect({ x: 400, y: 300 });
    world.env.cursor = { x: 380, y: 350 };
    run(world, runtime, 5900);
    expect(runtime.rect.x).toBe(400);
    run(world, runtime, 200);
    expect(runtime.rect.x).toBeGreaterThan(400);
  });
});

describe('kickable, edge_sit and look_at_cursor', () => {
  it('a click kicks the ball up; rolling turns it', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'gravity' }, { type: 'kickable' }], { y: 700 });
    run(world, runtime, 16);
    runtime.emit('click');
    expect(runtime.velocity.y).toBeLessThan(0);
    expect(runtime.airborne).toBe(true);
    run(world, runtime, 100);
    expect(runtime.visual['rot']).not.toBe(0);
  });

  it('edge_sit drops to the nearer of the top and the bottom', () => {
    const world = makeWorld();
    const runtime = runtimeWith(world, [{ type: 'edge_sit' }], { y: 300 });
    runtime.emit('drag_start');
    runtime.release();
    expect(runtime.rect.y).toBe(0);
    runtime.setRect({ y: 450 });
    runtime.emit('drag_start');
    runtime.release();
    expect(runtime.rect.y).toBe(700);
  });

  it('eyes turn towards the pointer in steps of 0.05, at most one unit', () => {
    const world = makeWorld();
    world.env.cursor = { x: 900, y: 730 };
    const runtime = runtimeWith(world, [{ type: 'look_at_cursor' }], { y: 700 });
    run(world, runtime, 2000);
    expect(runtime.visual['lx']).toBeCloseTo(1);
    expect(runtime.visual['ly']).toBeCloseTo(0);
    expect(Math.round(runtime.visual['lx']! / 0.05) * 0.05).toBeCloseTo(runtime.visual['lx']!);
  });
});
