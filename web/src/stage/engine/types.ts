// The shapes the character engine works on: manifests as the native side sends them, and the
// world a character sees (stage bounds, platforms, pointer, the other characters).

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

/** A walkable top edge of another window, in stage pixels. */
export interface Platform {
  id: string;
  x: number;
  y: number;
  width: number;
  /** The window's own left x; `x` when absent. */
  wx?: number;
}

export interface OtherCharacter {
  id: string;
  rect: Rect;
  tags: string[];
}

export interface Environment {
  /** Wall-clock milliseconds. */
  now: number;
  bounds: Rect;
  cursor: Point | null;
  userIdleMs: number;
  batteryPercent: number | null;
  random: () => number;
  platforms: readonly Platform[];
  others?: () => OtherCharacter[];
}

export interface AnimationSpec {
  type?: string;
  src?: string;
  frames?: string[];
  fps?: number;
  motion?: string;
  mirror?: boolean;
}

export interface CharacterState {
  animation?: AnimationSpec;
  loop?: boolean;
  durationMs?: number | [number, number];
  next?: string | { state: string; weight: number }[];
  moves?: boolean;
  speedPxPerSec?: number;
  emote?: string;
  say?: string;
}

export interface TriggerSpec {
  on: string;
  state: string;
  priority?: number;
  fromStates?: string[];
  chance?: number;
  cooldownMs?: number;
  params?: Record<string, unknown>;
}

export interface BehaviorSpec {
  type: string;
  params?: Record<string, unknown>;
  enabled?: boolean;
}

export interface CharacterDefinition {
  schemaVersion?: number;
  id?: string;
  name?: string;
  defaultState?: string;
  baseSize?: { width: number; height: number };
  facing?: string;
  tags?: string[];
  lines?: Record<string, Record<string, string[]>>;
  states: Record<string, CharacterState>;
  triggers?: TriggerSpec[];
  behaviors?: BehaviorSpec[];
}

/** A number parameter: the value when it is a finite number, else the default. */
export function num(params: Record<string, unknown> | undefined, key: string, fallback: number): number {
  const value = params?.[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** A list of state names; a text is split at commas (trimmed only when asked). */
export function stateList(value: unknown, trim: boolean): string[] | null {
  if (Array.isArray(value)) return value.filter((item): item is string => typeof item === 'string');
  if (typeof value === 'string') return value.split(',').map((item) => (trim ? item.trim() : item));
  return null;
}
