// A small world for the character engine: a stage, a clock moved by hand, a scripted random source.
import { CharacterRuntime } from '../../src/stage/engine/runtime';
import type { BehaviorSpec, CharacterDefinition, Environment, OtherCharacter, Platform, Rect } from '../../src/stage/engine/types';

export interface World {
  env: Environment & { now: number; platforms: Platform[]; others: () => OtherCharacter[] };
  others: OtherCharacter[];
  /** Values the random source hands out first; then `fallbackRandom`. */
  randoms: number[];
  fallbackRandom: number;
}

export function makeWorld(start = Date.UTC(2026, 11, 18, 10, 0, 0)): World {
  const world: World = {
    others: [],
    randoms: [],
    fallbackRandom: 0.5,
    env: undefined as never,
  };
  world.env = {
    now: start,
    bounds: { x: 0, y: 0, width: 1000, height: 800 },
    cursor: null,
    userIdleMs: 0,
    batteryPercent: null,
    random: () => (world.randoms.length ? world.randoms.shift()! : world.fallbackRandom),
    platforms: [],
    others: () => world.others,
  };
  return world;
}

export function definition(parts: Partial<CharacterDefinition> = {}): CharacterDefinition {
  return {
    defaultState: 'idle',
    states: { idle: { animation: { type: 'svg', src: 'a.svg' } }, walk: { moves: true } },
    ...parts,
  };
}

export function runtimeWith(
  world: World,
  behaviors: BehaviorSpec[],
  rect: Partial<Rect> = {},
  parts: Partial<CharacterDefinition> = {},
): CharacterRuntime {
  return new CharacterRuntime(definition({ behaviors, ...parts }), world.env, {
    rect: { x: 100, y: 700, width: 100, height: 100, ...rect },
  });
}

/** Runs frames of `frameMs` for `totalMs`, moving the clock with them; answers the events seen. */
export function run(world: World, runtime: CharacterRuntime, totalMs: number, frameMs = 16): string[] {
  const events: string[] = [];
  const stop = runtime.onEvent((event) => events.push(event));
  for (let t = 0; t < totalMs; t += frameMs) {
    world.env.now += frameMs;
    runtime.tick(frameMs);
  }
  stop();
  return events;
}
