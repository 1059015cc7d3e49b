// One character's state machine: states with deadlines, triggers fired by the character's own
// events and by continuous conditions, and the behaviours that move it.
import { createBehavior, type Behavior, type BehaviorContext } from './behaviors';
import { gapDistance } from './geometry';
import type {
  CharacterDefinition,
  CharacterState,
  Environment,
  OtherCharacter,
  Platform,
  Point,
  Rect,
  TriggerSpec,
} from './types';

export const CONTINUOUS_EVENTS = new Set([
  'idle',
  'active',
  'mouse_near',
  'mouse_far',
  'time_of_day',
  'battery_low',
  'random',
  'meet',
]);

/** Behaviours that do nothing while the character stands still and nothing happens to it. */
const EVENT_DRIVEN = new Set(['gravity', 'kickable', 'edge_sit']);

/** Continuous triggers that need no watching frame by frame: "random" and "idle" are due at
 *  instants known in advance (`nextDue`); the user's return ("active") and a meeting come with
 *  something else that wakes the stage: a report of the user's activity, a moving character. */
const SELF_TIMED = new Set(['random', 'idle', 'active', 'meet']);

const randomPeriod = (trigger: TriggerSpec): number =>
  typeof trigger.params?.['everyMs'] === 'number' ? (trigger.params['everyMs'] as number) : 10000;

const MAX_STEP_MS = 100;
const MAX_RELEASE_SPEED = 2600;
const GLIDE_DECAY_MS = 280;

export interface Snapshot {
  state: string;
  rect: Rect;
  facing: number;
  visual: Record<string, number>;
  airborne: boolean;
}

export type ChangeListener = (snapshot: Snapshot, previous: string) => void;
export type EventListener = (event: string, detail: { other: OtherCharacter | null; fired: boolean }) => void;

type TriggerFilter = (trigger: TriggerSpec) => boolean;

function parseClock(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const match = /^(\d{1,2}):(\d{2})$/.exec(text);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

export class CharacterRuntime {
  readonly definition: CharacterDefinition;
  env: Environment;
  readonly behaviors: Behavior[] = [];
  readonly hasGravity: boolean;
  rect: Rect;
  facing: number;
  readonly visual: Record<string, number> = {};
  velocity: Point = { x: 0, y: 0 };
  support: Platform | null = null;
  exclusive: string | null = null;
  airborne = false;
  dragging = false;
  gravityAccel = 2400;
  petMode: boolean;
  speed: number;

  private current = '';
  private deadline: number | null = null;
  private readonly triggers: TriggerSpec[];
  private readonly cooldowns = new Map<TriggerSpec, number>();
  private readonly randomChecks = new Map<TriggerSpec, number>();
  private wasIdle = false;
  private wasNear = false;
  private near = new Set<string>();
  private readonly changeListeners = new Set<ChangeListener>();
  private readonly eventListeners = new Set<EventListener>();
  private readonly context: BehaviorContext;
  private readonly hasContinuous: boolean;
  private readonly hasWatched: boolean;

  constructor(
    definition: CharacterDefinition,
    env: Environment,
    options: { rect: Rect; petMode?: boolean; speed?: number },
  ) {
    this.definition = definition;
    this.env = env;
    this.rect = { ...options.rect };
    this.petMode = options.petMode ?? true;
    this.speed = options.speed ?? 1;
    this.facing = definition.facing === 'left' ? -1 : 1;
    this.triggers = Array.isArray(definition.triggers) ? definition.triggers : [];
    this.hasContinuous = this.triggers.some((trigger) => CONTINUOUS_EVENTS.has(trigger.on));
    this.hasWatched = this.triggers.some((trigger) => CONTINUOUS_EVENTS.has(trigger.on) && !SELF_TIMED.has(trigger.on));
    for (const spec of Array.isArray(definition.behaviors) ? definition.behaviors : []) {
      if (!spec || spec.enabled === false) continue;
      const behavior = createBehavior(spec);
      if (behavior) this.behaviors.push(behavior);
    }
    this.hasGravity = this.behaviors.some((behavior) => behavior.type === 'gravity');
    this.context = this.makeContext();
    this.enterState(definition.defaultState ?? '', true);
  }

  get state(): string {
    return this.current;
  }

  get stateDef(): CharacterState {
    return this.definition.states[this.current] ?? {};
  }

  get isAnimated(): boolean {
    return this.behaviors.length > 0 || Object.keys(this.definition.states).length > 1;
  }

  /** Whether time alone can change anything at any moment: a continuous trigger that has to be
   *  watched, or a behaviour that watches the pointer, the clock or the others (a random walk
   *  only while the state walks). Deadlines and random triggers are due at known instants
   *  instead (`nextDue`). A character without any of these changes only through events. */
  get watchesTime(): boolean {
    const moves = this.stateDef.moves === true;
    return this.hasWatched || this.behaviors.some((behavior) => !EVENT_DRIVEN.has(behavior.type) && (moves || behavior.type !== 'random_walk'));
  }

  /** The wall-clock instant at which time alone next changes something without being watched,
   *  seen in the given surroundings: the state's deadline, the next check of a random trigger
   *  (now when one was never checked), or the moment the user counts as idle (now when that
   *  has already changed); null when none is due. */
  nextDue(env: Environment = this.env): number | null {
    let due = this.deadline;
    const sooner = (at: number) => {
      if (due === null || at < due) due = at;
    };
    if (this.petMode && !this.dragging) {
      for (const trigger of this.triggers) {
        if (trigger.on !== 'random') continue;
        const last = this.randomChecks.get(trigger);
        sooner(last === undefined ? env.now : last + randomPeriod(trigger));
      }
      const afterMs = this.idleAfterMs();
      if (afterMs !== null) {
        const idle = env.userIdleMs >= afterMs;
        if (idle !== this.wasIdle) sooner(env.now);
        else if (!idle) sooner(env.now + afterMs - env.userIdleMs);
      }
    }
    return due;
  }

  private idleAfterMs(): number | null {
    const afterMs = this.triggers.find((trigger) => trigger.on === 'idle')?.params?.['afterMs'];
    return typeof afterMs === 'number' ? afterMs : null;
  }

  get standingOn(): Platform | null {
    return this.support;
  }

  get exclusiveMovement(): string | null {
    return this.exclusive;
  }

  get inMotion(): boolean {
    return this.airborne || Math.abs(this.velocity.x) > 1 || Math.abs(this.velocity.y) > 1;
  }

  get snapshot(): Snapshot {
    return {
      state: this.current,
      rect: { ...this.rect },
      facing: this.facing,
      visual: { ...this.visual },
      airborne: this.airborne,
    };
  }

  onChange(listener: ChangeListener): () => void {
    this.changeListeners.add(listener);
    return () => this.changeListeners.delete(listener);
  }

  onEvent(listener: EventListener): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  setRect(partial: Partial<Rect>): void {
    Object.assign(this.rect, partial);
  }

  setFacing(facing: number): void {
    this.facing = facing < 0 ? -1 : 1;
  }

  setEnvironment(env: Environment): void {
    this.env = env;
  }

  setState(name: string): void {
    if (this.definition.states[name]) this.enterState(name, false);
  }

  tick(dt: number): boolean {
    const step = Math.min(dt, MAX_STEP_MS);
    const before = { state: this.current, x: this.rect.x, y: this.rect.y };
    const now = this.env.now;
    if (this.deadline !== null && now >= this.deadline) this.pickNext(this.stateDef.next);
    if (this.petMode && !this.dragging) {
      if (this.hasContinuous) this.evaluateContinuous(now);
      if (this.env.others) this.evaluateMeetings(now);
      for (const behavior of this.behaviors) behavior.update(this.context, step);
      if (!this.hasGravity) this.glide(step);
    } else if (!this.petMode) {
      this.velocity.x = 0;
      this.velocity.y = 0;
      this.airborne = false;
    }
    return before.state !== this.current || before.x !== this.rect.x || before.y !== this.rect.y;
  }

  emit(event: string, other: OtherCharacter | null = null): void {
    if (event === 'drag_start') {
      this.dragging = true;
      this.support = null;
      this.airborne = false;
      this.velocity.x = 0;
      this.velocity.y = 0;
    } else if (event === 'drag_end') {
      this.dragging = false;
    }
    for (const behavior of this.behaviors) behavior.onEvent?.(this.context, event);
    this.fireAndTell(event, other);
  }

  impulse(vx: number, vy: number): void {
    if (this.dragging || !this.petMode || !Number.isFinite(vx) || !Number.isFinite(vy)) return;
    this.velocity.x = vx;
    this.velocity.y = vy;
    this.support = null;
    if (this.hasGravity) this.airborne = true;
    this.fireAndTell('thrown', null);
  }

  release(vx = 0, vy = 0): void {
    let x = Number.isFinite(vx) ? vx : 0;
    let y = Number.isFinite(vy) ? vy : 0;
    const speed = Math.hypot(x, y);
    if (speed > MAX_RELEASE_SPEED) {
      x = (x * MAX_RELEASE_SPEED) / speed;
      y = (y * MAX_RELEASE_SPEED) / speed;
    }
    if (!this.petMode) x = y = 0;
    this.velocity.x = x;
    this.velocity.y = y;
    this.emit('drag_end');
  }

  private enterState(name: string, silent: boolean): void {
    const previous = this.current;
    const states = this.definition.states;
    let chosen = name;
    if (!states[chosen]) chosen = this.definition.defaultState ?? '';
    if (!states[chosen]) chosen = Object.keys(states)[0] ?? '';
    this.current = chosen;
    const state = states[chosen] ?? {};
    const duration = state.durationMs;
    this.deadline = null;
    if (state.loop === false && duration !== undefined) {
      let ms: number | null = null;
      if (typeof duration === 'number' && Number.isFinite(duration)) ms = duration;
      else if (Array.isArray(duration) && duration.length >= 2) {
        const [min, max] = duration as [number, number];
        ms = min + this.env.random() * (max - min);
      }
      if (ms !== null) this.deadline = this.env.now + ms / Math.max(0.1, this.speed);
    }
    for (const behavior of this.behaviors) behavior.onEvent?.(this.context, 'state_enter');
    if (!silent) {
      const snapshot = this.snapshot;
      for (const listener of [...this.changeListeners]) listener(snapshot, previous);
    }
  }

  private pickNext(next: CharacterState['next']): void {
    const fallback = this.definition.defaultState ?? '';
    if (next === undefined || next === null) return this.enterState(fallback, false);
    if (typeof next === 'string') return this.enterState(next, false);
    if (!Array.isArray(next) || next.length === 0) return this.enterState(fallback, false);
    const total = next.reduce((sum, entry) => sum + Math.max(0, Number(entry?.weight) || 0), 0);
    let r = this.env.random() * total;
    for (const entry of next) {
      r -= Math.max(0, Number(entry?.weight) || 0);
      if (r <= 0) return this.enterState(entry.state, false);
    }
    this.enterState(next[next.length - 1]?.state ?? fallback, false);
  }

  /** Fires the first trigger that can fire; answers whether one did. */
  private fire(event: string, filter?: TriggerFilter): boolean {
    const now = this.env.now;
    const candidates = this.triggers
      .map((trigger, index) => ({ trigger, index }))
      .filter(({ trigger }) => trigger && trigger.on === event && (!filter || filter(trigger)))
      .filter(({ trigger }) => !((event === 'time_of_day' || event === 'battery_low') && trigger.state === this.current))
      .sort((a, b) => (b.trigger.priority ?? 0) - (a.trigger.priority ?? 0) || a.index - b.index);
    for (const { trigger } of candidates) {
      if (Array.isArray(trigger.fromStates) && !trigger.fromStates.includes(this.current)) continue;
      if (!this.definition.states[trigger.state]) continue;
      if ((this.cooldowns.get(trigger) ?? -Infinity) > now) continue;
      const cooldown = typeof trigger.cooldownMs === 'number' ? trigger.cooldownMs : 0;
      if (typeof trigger.chance === 'number' && this.env.random() > trigger.chance) {
        if (cooldown > 0) this.cooldowns.set(trigger, now + cooldown);
        continue;
      }
      if (cooldown > 0) this.cooldowns.set(trigger, now + cooldown);
      this.enterState(trigger.state, false);
      return true;
    }
    return false;
  }

  private fireAndTell(event: string, other: OtherCharacter | null, filter?: TriggerFilter): void {
    const fired = this.fire(event, filter);
    if (event === 'meet' || !CONTINUOUS_EVENTS.has(event)) {
      for (const listener of [...this.eventListeners]) listener(event, { other, fired });
    }
  }

  private evaluateContinuous(now: number): void {
    const env = this.env;
    const afterMs = this.idleAfterMs();
    const idle = afterMs !== null && env.userIdleMs >= afterMs;
    if (idle !== this.wasIdle) {
      this.wasIdle = idle;
      this.fire(idle ? 'idle' : 'active');
    }
    if (env.cursor) {
      const r = this.rect;
      const distance =
        Math.hypot(env.cursor.x - (r.x + r.width / 2), env.cursor.y - (r.y + r.height / 2)) - Math.max(r.width, r.height) / 2;
      const nearTrigger = this.triggers.find((trigger) => trigger.on === 'mouse_near');
      const near = distance < (typeof nearTrigger?.params?.['radiusPx'] === 'number' ? (nearTrigger.params['radiusPx'] as number) : 100);
      if (near !== this.wasNear) {
        this.wasNear = near;
        this.fire(near ? 'mouse_near' : 'mouse_far');
      }
    }
    if (this.triggers.some((trigger) => trigger.on === 'time_of_day')) {
      const date = new Date(now);
      const minutes = date.getHours() * 60 + date.getMinutes();
      const day = `${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
      this.fire('time_of_day', (trigger) => {
        const params = trigger.params ?? {};
        const dates = params['dates'];
        if (typeof dates === 'string' && !dates.split(',').map((item) => item.trim()).includes(day)) return false;
        const from = parseClock(params['from']);
        const to = parseClock(params['to']);
        if (from === null || to === null) return false;
        return from <= to ? from <= minutes && minutes < to : minutes >= from || minutes < to;
      });
    }
    if (env.batteryPercent !== null && env.batteryPercent !== undefined) {
      const level = env.batteryPercent;
      this.fire('battery_low', (trigger) => level < (typeof trigger.params?.['belowPercent'] === 'number' ? (trigger.params['belowPercent'] as number) : 20));
    }
    for (const trigger of this.triggers) {
      if (trigger.on !== 'random') continue;
      const last = this.randomChecks.get(trigger);
      const period = randomPeriod(trigger);
      if (last === undefined) this.randomChecks.set(trigger, now);
      else if (now - last >= period) {
        this.randomChecks.set(trigger, now);
        this.fire('random', (candidate) => candidate === trigger);
      }
    }
  }

  private evaluateMeetings(_now: number): void {
    const others = this.env.others?.() ?? [];
    const meetTriggers = this.triggers.filter((trigger) => trigger.on === 'meet');
    const radiusOf = (trigger: TriggerSpec): number =>
      typeof trigger.params?.['radiusPx'] === 'number' ? (trigger.params['radiusPx'] as number) : 80;
    const radius = meetTriggers.length ? Math.max(...meetTriggers.map(radiusOf)) : 80;
    const nearNow = new Set<string>();
    for (const other of others) {
      const gap = gapDistance(this.rect, other.rect);
      if (gap > radius) continue;
      nearNow.add(other.id);
      if (this.near.has(other.id)) continue;
      this.fireAndTell('meet', other, (trigger) => {
        if (gap > radiusOf(trigger)) return false;
        const tag = trigger.params?.['tag'];
        return typeof tag !== 'string' || other.tags.includes(tag);
      });
    }
    this.near = nearNow;
  }

  private glide(step: number): void {
    const v = this.velocity;
    if (Math.abs(v.x) < 4 && Math.abs(v.y) < 4) {
      v.x = 0;
      v.y = 0;
      return;
    }
    const r = this.rect;
    const b = this.env.bounds;
    r.x += (v.x * step) / 1000;
    r.y += (v.y * step) / 1000;
    const maxX = b.x + Math.max(0, b.width - r.width);
    const maxY = b.y + Math.max(0, b.height - r.height);
    if (r.x < b.x || r.x > maxX) {
      r.x = Math.min(Math.max(r.x, b.x), maxX);
      v.x = -0.6 * v.x;
    }
    if (r.y < b.y || r.y > maxY) {
      r.y = Math.min(Math.max(r.y, b.y), maxY);
      v.y = -0.6 * v.y;
    }
    const decay = Math.exp(-step / GLIDE_DECAY_MS);
    v.x *= decay;
    v.y *= decay;
    if (Math.abs(v.x) > 30) this.facing = v.x > 0 ? 1 : -1;
  }

  private makeContext(): BehaviorContext {
    // One live object per runtime: behaviours read and write the runtime through it without
    // a fresh allocation every frame.
    const runtime = this;
    const types = this.behaviors.map((behavior) => behavior.type);
    return {
      get env() {
        return runtime.env;
      },
      get stateKey() {
        return runtime.current;
      },
      get state() {
        return runtime.stateDef;
      },
      get speed() {
        const own = runtime.stateDef.speedPxPerSec;
        return (typeof own === 'number' && Number.isFinite(own) ? own : 60) * runtime.speed;
      },
      get rect() {
        return runtime.rect;
      },
      get dragging() {
        return runtime.dragging;
      },
      move(dx: number, dy: number) {
        runtime.rect.x += dx;
        runtime.rect.y += dy;
      },
      setPosition(x: number, y: number) {
        if (runtime.rect.x !== x) runtime.rect.x = x;
        if (runtime.rect.y !== y) runtime.rect.y = y;
      },
      get facing() {
        return runtime.facing;
      },
      set facing(value: number) {
        runtime.facing = value < 0 ? -1 : 1;
      },
      emit(event: string, other: OtherCharacter | null = null) {
        runtime.fireAndTell(event, other);
      },
      setVisual(key: string, value: number) {
        runtime.visual[key] = value;
      },
      setState(name: string) {
        if (runtime.definition.states[name] && name !== runtime.current) runtime.enterState(name, false);
      },
      get support() {
        return runtime.support;
      },
      set support(value: Platform | null) {
        runtime.support = value;
      },
      get exclusive() {
        return runtime.exclusive;
      },
      set exclusive(value: string | null) {
        runtime.exclusive = value;
      },
      get velocity() {
        return runtime.velocity;
      },
      get airborne() {
        return runtime.airborne;
      },
      set airborne(value: boolean) {
        runtime.airborne = value;
      },
      get gravityAccel() {
        return runtime.gravityAccel;
      },
      set gravityAccel(value: number) {
        runtime.gravityAccel = value;
      },
      get behaviorTypes() {
        return types;
      },
    };
  }
}
