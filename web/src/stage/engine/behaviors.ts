// The behaviours that move characters. Each is a small object made from its manifest entry; it
// changes the character only through the context the runtime hands it.
import { clampInto, contains, gapDistance, windowOf } from './geometry';
import { num, stateList, type BehaviorSpec, type CharacterState, type Environment, type OtherCharacter, type Platform, type Point, type Rect } from './types';

export interface BehaviorContext {
  readonly env: Environment;
  readonly stateKey: string;
  readonly state: CharacterState;
  /** The state's walking speed times the character's speed factor, px/s. */
  readonly speed: number;
  readonly rect: Rect;
  readonly dragging: boolean;
  move(dx: number, dy: number): void;
  setPosition(x: number, y: number): void;
  facing: number;
  emit(event: string, other?: OtherCharacter | null): void;
  setVisual(key: string, value: number): void;
  setState(name: string): void;
  support: Platform | null;
  exclusive: string | null;
  readonly velocity: Point;
  airborne: boolean;
  gravityAccel: number;
  readonly behaviorTypes: readonly string[];
}

export interface Behavior {
  readonly type: string;
  update(ctx: BehaviorContext, step: number): void;
  onEvent?(ctx: BehaviorContext, event: string): void;
}

type Factory = (spec: BehaviorSpec) => Behavior;

const registry = new Map<string, Factory>();

export function registerBehavior(type: string, factory: Factory): void {
  registry.set(type, factory);
}

export function createBehavior(spec: BehaviorSpec): Behavior | null {
  const factory = typeof spec?.type === 'string' ? registry.get(spec.type) : undefined;
  return factory ? factory(spec) : null;
}

export function registeredBehaviors(): string[] {
  return [...registry.keys()];
}

function blocked(ctx: BehaviorContext, type: string): boolean {
  return ctx.exclusive !== null && ctx.exclusive !== type;
}

function clamp(ctx: BehaviorContext): void {
  const { x, y } = clampInto(ctx.rect, ctx.env.bounds);
  ctx.setPosition(x, y);
}

function centreX(rect: Rect): number {
  return rect.x + rect.width / 2;
}

function inStates(list: string[] | null, state: string): boolean {
  return !list || list.includes(state);
}

function nearestOther(ctx: BehaviorContext, tag: unknown, radius: number): OtherCharacter | null {
  let best: OtherCharacter | null = null;
  let bestDistance = Infinity;
  for (const other of ctx.env.others?.() ?? []) {
    if (typeof tag === 'string' && tag && !other.tags.includes(tag)) continue;
    const d = gapDistance(ctx.rect, other.rect);
    if (d <= radius && d < bestDistance) {
      best = other;
      bestDistance = d;
    }
  }
  return best;
}

// --- random_walk --------------------------------------------------------------------------

registerBehavior('random_walk', (spec) => {
  const hopChance = num(spec.params, 'hopChance', 0.3);
  let walkedOff: string | null = null;
  return {
    type: 'random_walk',
    update(ctx, step) {
      if (!ctx.state.moves || blocked(ctx, 'random_walk') || ctx.airborne || Math.abs(ctx.velocity.x) > 1) return;
      const r = ctx.rect;
      const b = ctx.env.bounds;
      let nx = r.x + (ctx.facing * ctx.speed * step) / 1000;
      const support = ctx.support;
      if (support && support.id !== walkedOff) {
        const left = support.x - 0.3 * r.width;
        const right = support.x + support.width - 0.7 * r.width;
        if ((ctx.facing < 0 && nx <= left) || (ctx.facing > 0 && nx >= right)) {
          if (right - left > 4 && ctx.env.random() >= hopChance) {
            nx = Math.min(Math.max(nx, left), right);
            ctx.facing = -ctx.facing;
            ctx.emit('edge_hit');
          } else {
            walkedOff = support.id;
          }
        }
      } else if (!support) {
        walkedOff = null;
      }
      if (nx <= b.x) {
        nx = b.x;
        ctx.facing = 1;
        ctx.emit('edge_hit');
      } else if (nx + r.width >= b.x + b.width) {
        nx = b.x + b.width - r.width;
        ctx.facing = -1;
        ctx.emit('edge_hit');
      }
      ctx.setPosition(nx, r.y);
    },
    onEvent(ctx, event) {
      if (event === 'state_enter' && ctx.state.moves && ctx.env.random() < 0.5) ctx.facing = -ctx.facing;
      else if (event === 'drag_start') walkedOff = null;
    },
  };
});

// --- wander -------------------------------------------------------------------------------

registerBehavior('wander', (spec) => {
  const margin = num(spec.params, 'margin', 30);
  let target: Point | null = null;
  let elapsed = 0;
  return {
    type: 'wander',
    update(ctx, step) {
      if (!ctx.state.moves || blocked(ctx, 'wander')) return;
      if (Math.abs(ctx.velocity.x) > 40 || Math.abs(ctx.velocity.y) > 40) return;
      elapsed += step;
      const r = ctx.rect;
      const b = ctx.env.bounds;
      if (!target) {
        target = {
          x: b.x + margin + ctx.env.random() * Math.max(1, b.width - r.width - 2 * margin),
          y: b.y + margin + ctx.env.random() * Math.max(1, b.height - r.height - 2 * margin),
        };
      }
      const dx = target.x - r.x;
      const dy = target.y - r.y;
      const d = Math.hypot(dx, dy);
      if (d < 4) {
        target = null;
        return;
      }
      const stride = Math.min(d, (ctx.speed * step) / 1000);
      ctx.move((dx / d) * stride, (dy / d) * stride + Math.sin(elapsed / 300) * 0.6);
      if (Math.abs(dx) > 2) ctx.facing = dx > 0 ? 1 : -1;
      clamp(ctx);
    },
    onEvent(_ctx, event) {
      if (event === 'drag_end') target = null;
    },
  };
});

// --- mouse_follow -------------------------------------------------------------------------

registerBehavior('mouse_follow', (spec) => {
  const distance = num(spec.params, 'distance', 120);
  const fromStates = stateList(spec.params?.['fromStates'], true);
  const grounded = spec.params?.['grounded'] === true;
  return {
    type: 'mouse_follow',
    update(ctx, step) {
      const cursor = ctx.env.cursor;
      if (blocked(ctx, 'mouse_follow') || ctx.airborne || !inStates(fromStates, ctx.stateKey) || !cursor) return;
      const r = ctx.rect;
      const dx = cursor.x - (r.x + r.width / 2);
      const dy = grounded ? 0 : cursor.y - (r.y + r.height / 2);
      const d = Math.hypot(dx, dy);
      if (d <= distance) return;
      const stride = Math.min(d - distance, (Math.max(ctx.speed, 60) * step) / 1000);
      ctx.move((dx / d) * stride, (dy / d) * stride);
      if (Math.abs(dx) > 2) ctx.facing = dx > 0 ? 1 : -1;
      clamp(ctx);
    },
  };
});

// --- screen_bounce ------------------------------------------------------------------------

registerBehavior('screen_bounce', (spec) => {
  const hueShift = spec.params?.['hueShift'] !== false;
  const direction = { x: 0.707, y: 0.707 };
  let hue = 0;
  return {
    type: 'screen_bounce',
    update(ctx, step) {
      if (!ctx.state.moves || blocked(ctx, 'screen_bounce')) return;
      const r = ctx.rect;
      const b = ctx.env.bounds;
      const stride = (ctx.speed * step) / 1000;
      let x = r.x + direction.x * stride;
      let y = r.y + direction.y * stride;
      const maxX = b.x + Math.max(0, b.width - r.width);
      const maxY = b.y + Math.max(0, b.height - r.height);
      let hit = false;
      if (x <= b.x) {
        x = b.x;
        direction.x = Math.abs(direction.x);
        hit = true;
      } else if (x >= maxX) {
        x = maxX;
        direction.x = -Math.abs(direction.x);
        hit = true;
      }
      if (y <= b.y) {
        y = b.y;
        direction.y = Math.abs(direction.y);
        hit = true;
      } else if (y >= maxY) {
        y = maxY;
        direction.y = -Math.abs(direction.y);
        hit = true;
      }
      ctx.setPosition(x, y);
      if (hit) {
        ctx.emit('edge_hit');
        if (hueShift) {
          hue = (hue + 67) % 360;
          ctx.setVisual('hue', hue);
        }
      }
    },
    onEvent(ctx, event) {
      if (event !== 'drag_end') return;
      const angle = ctx.env.random() * Math.PI * 2;
      direction.x = Math.cos(angle) || 0.7;
      direction.y = Math.sin(angle) || 0.7;
    },
  };
});

// --- gravity ------------------------------------------------------------------------------

/** How far a window may move between frames for a character to ride along with it. */
const RIDE_DX = 160;
const RIDE_DY = 60;
const TERMINAL_SPEED = 3200;
const THROW_SPEED = 900;
const RELEASE_CATCH_PX = 24;
const FALL_CATCH_PX = 0.5;
const QUIET_DROP_PX = 12;

registerBehavior('gravity', (spec) => {
  const p = spec.params;
  const accel = num(p, 'accel', 2400);
  const bounce = Math.min(0.8, Math.max(0, num(p, 'bounce', 0.25)));
  const friction = Math.max(100, num(p, 'friction', 1800));
  const maxBounces = Math.max(0, Math.round(num(p, 'maxBounces', 1)));
  const bounceMin = Math.max(100, num(p, 'bounceMin', 900));
  let pending: string | null = null;
  let justReleased = false;
  let bounces = 0;

  function groundFriction(ctx: BehaviorContext, x: number, dt: number): number {
    const v = ctx.velocity;
    if (Math.abs(v.x) <= 1) {
      v.x = 0;
      return x;
    }
    let nx = x + v.x * dt;
    const slower = Math.max(0, Math.abs(v.x) - friction * dt);
    v.x = Math.sign(v.x) * slower;
    const b = ctx.env.bounds;
    const maxX = b.x + Math.max(0, b.width - ctx.rect.width);
    if (nx < b.x || nx > maxX) {
      nx = Math.min(Math.max(nx, b.x), maxX);
      v.x = -0.4 * v.x;
      ctx.emit('edge_hit');
    }
    if (Math.abs(v.x) > 30) ctx.facing = v.x > 0 ? 1 : -1;
    return nx;
  }

  function startFalling(ctx: BehaviorContext, event: string | null): void {
    ctx.support = null;
    if (!ctx.airborne) {
      ctx.airborne = true;
      bounces = 0;
      if (event) ctx.emit(event);
    }
  }

  return {
    type: 'gravity',
    update(ctx, step) {
      ctx.gravityAccel = accel;
      const dt = step / 1000;
      const r = ctx.rect;
      const b = ctx.env.bounds;
      const v = ctx.velocity;
      const platforms = ctx.env.platforms;
      const floor = b.y + b.height;
      const centre = centreX(r);

      const old = ctx.support;
      if (old && !ctx.airborne) {
        const win = windowOf(old);
        const sameWindow = platforms.filter((platform) => windowOf(platform) === win);
        let next: Platform | null = null;
        let dx = 0;
        const first = sameWindow[0];
        if (first) {
          const moveX = (first.wx ?? first.x) - (old.wx ?? old.x);
          const moveY = first.y - old.y;
          if (Math.abs(moveX) <= RIDE_DX && Math.abs(moveY) <= RIDE_DY) {
            next = sameWindow.find((platform) => contains(platform, centre + moveX)) ?? null;
            if (next) dx = moveX;
          }
        }
        if (!next) {
          dx = 0;
          next = platforms.find((platform) => Math.abs(platform.y - old.y) <= 2 && contains(platform, centre)) ?? null;
        }
        if (next) {
          ctx.support = next;
          v.y = 0;
          const x = groundFriction(ctx, r.x + dx, dt);
          ctx.setPosition(x, next.y - r.height);
          return;
        }
        startFalling(ctx, 'fall');
      }

      if (!ctx.airborne && !ctx.support) {
        const groundY = floor - r.height;
        if (r.y >= groundY - FALL_CATCH_PX) {
          v.y = 0;
          pending = null;
          justReleased = false;
          const x = groundFriction(ctx, r.x, dt);
          ctx.setPosition(x, groundY);
          return;
        }
        const event = groundY - r.y <= QUIET_DROP_PX ? null : (pending ?? 'fall');
        pending = null;
        startFalling(ctx, event);
      }

      if (pending) {
        const event = pending;
        pending = null;
        if (floor - (r.y + r.height) > QUIET_DROP_PX || Math.hypot(v.x, v.y) > THROW_SPEED) ctx.emit(event);
      }

      v.y = Math.min(TERMINAL_SPEED, v.y + accel * dt);
      let x = r.x + v.x * dt;
      let y = r.y + v.y * dt;
      if (x < b.x) {
        x = b.x;
        v.x = 0.5 * Math.abs(v.x);
        ctx.emit('edge_hit');
      } else if (x + r.width > b.x + b.width) {
        x = b.x + b.width - r.width;
        v.x = -0.5 * Math.abs(v.x);
        ctx.emit('edge_hit');
      }
      if (y < b.y) {
        y = b.y;
        v.y = 0.3 * Math.abs(v.y);
      }
      if (Math.abs(v.x) > 40) ctx.facing = v.x > 0 ? 1 : -1;

      let line = floor;
      let landedOn: Platform | null = null;
      const oldFeet = r.y + r.height;
      const newFeet = y + r.height;
      if (v.y > 0) {
        const tolerance = justReleased ? RELEASE_CATCH_PX : FALL_CATCH_PX;
        const newCentre = x + r.width / 2;
        for (const platform of platforms) {
          if (
            platform.y >= oldFeet - tolerance &&
            platform.y <= newFeet &&
            platform.y < line &&
            contains(platform, newCentre) &&
            platform.y - r.height >= b.y
          ) {
            line = platform.y;
            landedOn = platform;
          }
        }
      }
      justReleased = false;

      if (newFeet >= line) {
        const impact = v.y;
        if (bounce > 0 && impact > bounceMin && bounces < maxBounces) {
          bounces += 1;
          v.y = -impact * bounce;
          v.x *= 0.7;
          ctx.setPosition(x, line - r.height - 0.5);
          return;
        }
        v.y = 0;
        if (Math.abs(v.x) < 60) v.x = 0;
        ctx.airborne = false;
        ctx.support = landedOn;
        ctx.setPosition(x, line - r.height);
        ctx.emit('landed');
        return;
      }
      ctx.setPosition(x, y);
    },
    onEvent(ctx, event) {
      if (event === 'drag_start') {
        pending = null;
        justReleased = false;
      } else if (event === 'drag_end') {
        justReleased = true;
        const speed = Math.hypot(ctx.velocity.x, ctx.velocity.y);
        pending = speed > THROW_SPEED ? 'thrown' : 'fall';
        if (speed > 60 || ctx.velocity.y < 0) {
          ctx.airborne = true;
          ctx.support = null;
          bounces = 0;
        }
      }
    },
  };
});

// --- jump ---------------------------------------------------------------------------------

const LEAP_SPEED = 620;

registerBehavior('jump', (spec) => {
  const p = spec.params;
  const everyMs = Math.max(2000, num(p, 'everyMs', 15000));
  const chance = num(p, 'chance', 0.35);
  const maxHeight = num(p, 'maxHeightPx', 420);
  const reach = num(p, 'reachPx', 520);
  const fromStates = stateList(p?.['fromStates'], false) ?? ['idle', 'walk'];
  let nextAt: number | null = null;

  function leap(ctx: BehaviorContext, vx: number, vy: number): void {
    ctx.velocity.x = vx;
    ctx.velocity.y = vy;
    if (Math.abs(vx) > 5) ctx.facing = vx > 0 ? 1 : -1;
    ctx.support = null;
    ctx.airborne = true;
    ctx.emit('jump');
  }

  return {
    type: 'jump',
    update(ctx, _step) {
      if (!ctx.behaviorTypes.includes('gravity')) return;
      if (ctx.airborne || blocked(ctx, 'jump') || !fromStates.includes(ctx.stateKey) || Math.abs(ctx.velocity.x) > 1) return;
      const env = ctx.env;
      const now = env.now;
      if (nextAt === null) {
        nextAt = now + everyMs * (0.5 + env.random());
        return;
      }
      if (now < nextAt) return;
      nextAt = now + everyMs * (0.6 + 0.8 * env.random());
      if (env.random() > chance) return;
      const g = ctx.gravityAccel || 2400;
      const r = ctx.rect;
      const centre = centreX(r);
      const half = r.width / 2;
      const support = ctx.support;
      if (support && env.random() < 0.45) {
        const toLeft = centre - support.x;
        const toRight = support.x + support.width - centre;
        const direction = toLeft <= toRight ? -1 : 1;
        const distance = (direction < 0 ? toLeft : toRight) + 0.6 * half + 8;
        const airtime = (2 * LEAP_SPEED) / g;
        if (distance / airtime <= 650) {
          leap(ctx, direction * Math.max(140, distance / airtime), -LEAP_SPEED);
          return;
        }
      }
      const feet = r.y + r.height;
      const candidates = env.platforms.filter((platform) => {
        const rise = feet - platform.y;
        if (rise < 30 || rise > maxHeight) return false;
        if (platform.y - r.height < env.bounds.y) return false;
        if (platform.width < 0.8 * r.width) return false;
        const spot = Math.min(Math.max(centre, platform.x + half), platform.x + platform.width - half);
        return Math.abs(spot - centre) <= reach;
      });
      if (candidates.length === 0) return;
      const platform = candidates[Math.min(candidates.length - 1, Math.floor(env.random() * candidates.length))]!;
      const rise = feet - platform.y;
      const apex = rise + 40 + 30 * env.random();
      const vy = -Math.sqrt(2 * g * apex);
      const flight = -vy / g + Math.sqrt((2 * (apex - rise)) / g);
      const low = platform.x + half + 6;
      const high = platform.x + platform.width - half - 6;
      const target = low > high ? platform.x + platform.width / 2 : Math.min(Math.max(centre + (env.random() - 0.5) * 80, low), high);
      const vx = (target - centre) / flight;
      if (Math.abs(vx) > 900) return;
      leap(ctx, vx, vy);
    },
    onEvent(ctx, event) {
      if (event === 'drag_end') nextAt = ctx.env.now + everyMs * 0.5;
    },
  };
});

// --- chase --------------------------------------------------------------------------------

registerBehavior('chase', (spec) => {
  const p = spec.params;
  const targetTag = p?.['targetTag'];
  const speedFactor = num(p, 'speed', 1.8);
  const maxMs = num(p, 'maxMs', 6000);
  const restMs = num(p, 'restMs', 20000);
  const radius = num(p, 'radiusPx', 700);
  const chaseState = typeof p?.['state'] === 'string' ? (p['state'] as string) : 'walk';
  const fromStates = stateList(p?.['fromStates'], false) ?? ['idle', 'walk'];
  let target: string | null = null;
  let startedAt = 0;
  let restUntil: number | null = null;

  function stop(ctx: BehaviorContext): void {
    target = null;
    restUntil = ctx.env.now + restMs;
    if (ctx.exclusive === 'chase') ctx.exclusive = null;
  }

  return {
    type: 'chase',
    update(ctx, step) {
      const env = ctx.env;
      const now = env.now;
      if (restUntil === null) restUntil = now + Math.min(restMs, 4000);
      if (ctx.airborne) return;
      const gravity = ctx.behaviorTypes.includes('gravity');
      if (!target) {
        if (now < restUntil || !fromStates.includes(ctx.stateKey) || blocked(ctx, 'chase')) return;
        const found = nearestOther(ctx, targetTag, radius);
        if (!found) return;
        target = found.id;
        startedAt = now;
        ctx.exclusive = 'chase';
        ctx.setState(chaseState);
        return;
      }
      const other = (env.others?.() ?? []).find((candidate) => candidate.id === target);
      if (!other || now - startedAt > maxMs) return stop(ctx);
      if (ctx.stateKey !== chaseState) {
        if (!fromStates.includes(ctx.stateKey)) return stop(ctx);
        ctx.setState(chaseState);
      }
      const r = ctx.rect;
      const o = other.rect;
      const dx = o.x + o.width / 2 - centreX(r);
      const dy = gravity ? 0 : o.y + o.height / 2 - (r.y + r.height / 2);
      const distance = Math.hypot(dx, dy);
      const catchDistance = gravity ? Math.max(16, 0.25 * Math.min(r.width, o.width)) : 0.3 * (r.width + o.width);
      const sameLevel = !gravity || Math.abs(r.y + r.height - (o.y + o.height)) < 4 * r.height;
      if (distance <= catchDistance) {
        if (sameLevel) {
          stop(ctx);
          ctx.emit('caught', other);
          return;
        }
        if (gravity) return stop(ctx);
      }
      if (distance === 0) return;
      const stride = Math.min(distance, (Math.max(ctx.speed, 40) * speedFactor * step) / 1000);
      ctx.move((dx / distance) * stride, (dy / distance) * stride);
      if (Math.abs(dx) > 1) ctx.facing = dx > 0 ? 1 : -1;
      clamp(ctx);
    },
    onEvent(ctx, event) {
      if (event === 'drag_start' && target) stop(ctx);
    },
  };
});

// --- flee ---------------------------------------------------------------------------------

registerBehavior('flee', (spec) => {
  const p = spec.params;
  const fromTag = p?.['fromTag'];
  const fromCursor = p?.['fromCursor'] === true;
  const states = stateList(p?.['states'], true);
  const radius = num(p, 'radiusPx', num(p, 'radius', 150));
  const speedParam = num(p, 'speed', 1.6);
  const absolute = fromCursor && speedParam > 10;
  const maxMs = num(p, 'maxMs', 5000);
  const restMs = num(p, 'restMs', 6000);
  let startedAt: number | null = null;
  let restUntil = 0;

  function stop(ctx: BehaviorContext, rest: boolean): void {
    if (ctx.exclusive === 'flee') ctx.exclusive = null;
    startedAt = null;
    if (rest) restUntil = ctx.env.now + restMs;
  }

  return {
    type: 'flee',
    update(ctx, step) {
      const env = ctx.env;
      const now = env.now;
      const holding = ctx.exclusive === 'flee';
      if (ctx.airborne || now < restUntil || (states && !states.includes(ctx.stateKey))) {
        if (holding) stop(ctx, false);
        return;
      }
      const r = ctx.rect;
      let threat: Rect | null = null;
      if (fromCursor) {
        const cursor = env.cursor;
        if (cursor && gapDistance(r, { x: cursor.x, y: cursor.y, width: 0, height: 0 }) <= radius) {
          threat = { x: cursor.x, y: cursor.y, width: 0, height: 0 };
        }
      } else {
        threat = nearestOther(ctx, fromTag, radius)?.rect ?? null;
      }
      if (!threat) {
        if (holding) stop(ctx, false);
        return;
      }
      if (blocked(ctx, 'flee')) return;
      startedAt ??= now;
      if (now - startedAt > maxMs) return stop(ctx, true);
      ctx.exclusive = 'flee';
      const gravity = ctx.behaviorTypes.includes('gravity');
      let x = centreX(r) - (threat.x + threat.width / 2);
      let y = gravity ? 0 : r.y + r.height / 2 - (threat.y + threat.height / 2);
      if (Math.abs(x) < 1 && Math.abs(y) < 1) {
        x = env.random() < 0.5 ? -1 : 1;
        y = 0;
      }
      let length = Math.hypot(x, y);
      x /= length;
      y /= length;
      const b = env.bounds;
      const atLeft = r.x <= b.x + 1;
      const atRight = r.x + r.width >= b.x + b.width - 1;
      if ((x < 0 && atLeft) || (x > 0 && atRight)) {
        if (gravity) return stop(ctx, true);
        x = 0;
        y = y < 0 ? -1 : 1;
        const atTop = r.y <= b.y + 1;
        const atBottom = r.y + r.height >= b.y + b.height - 1;
        if ((y < 0 && atTop) || (y > 0 && atBottom)) return stop(ctx, true);
      }
      length = Math.hypot(x, y) || 1;
      const speed = absolute ? speedParam : Math.max(ctx.speed, 40) * speedParam;
      const stride = (speed * step) / 1000;
      ctx.move((x / length) * stride, (y / length) * stride);
      if (Math.abs(x) > 0.1) ctx.facing = x > 0 ? 1 : -1;
      clamp(ctx);
    },
    onEvent(ctx, event) {
      if (event === 'drag_start') stop(ctx, true);
    },
  };
});

// --- kickable -----------------------------------------------------------------------------

registerBehavior('kickable', (spec) => {
  const power = num(spec.params, 'power', 900);
  let lastX: number | null = null;
  let angle = 0;
  return {
    type: 'kickable',
    update(ctx) {
      const r = ctx.rect;
      if (lastX !== null && r.x !== lastX) {
        const radius = Math.max(8, Math.min(r.width, r.height) / 2);
        angle = (angle + ((r.x - lastX) / radius) * (180 / Math.PI)) % 360;
        ctx.setVisual('rot', Math.round(angle * 10) / 10);
      }
      lastX = r.x;
    },
    onEvent(ctx, event) {
      if (event !== 'click' || ctx.dragging) return;
      const direction = ctx.env.random() < 0.5 ? -1 : 1;
      ctx.velocity.x = direction * power * (0.35 + 0.4 * ctx.env.random());
      ctx.velocity.y = -power * (0.8 + 0.4 * ctx.env.random());
      ctx.support = null;
      if (ctx.behaviorTypes.includes('gravity')) ctx.airborne = true;
    },
  };
});

// --- edge_sit -----------------------------------------------------------------------------

registerBehavior('edge_sit', () => ({
  type: 'edge_sit',
  update() {},
  onEvent(ctx, event) {
    if (event !== 'drag_end') return;
    const b = ctx.env.bounds;
    const r = ctx.rect;
    const bottom = b.y + b.height - r.height;
    ctx.setPosition(r.x, Math.abs(r.y - b.y) < Math.abs(bottom - r.y) ? b.y : bottom);
  },
}));

// --- look_at_cursor -----------------------------------------------------------------------

registerBehavior('look_at_cursor', (spec) => {
  const eyeX = num(spec.params, 'eyeX', 0.5);
  const eyeY = num(spec.params, 'eyeY', 0.3);
  const range = Math.max(20, num(spec.params, 'rangePx', 240));
  let lx = 0;
  let ly = 0;
  return {
    type: 'look_at_cursor',
    update(ctx, step) {
      const cursor = ctx.env.cursor;
      let tx = 0;
      let ty = 0;
      if (cursor) {
        const r = ctx.rect;
        const vx = cursor.x - (r.x + r.width * eyeX);
        const vy = cursor.y - (r.y + r.height * eyeY);
        const d = Math.hypot(vx, vy);
        if (d > 0) {
          const scale = Math.min(1, d / range) / d;
          tx = vx * scale;
          ty = vy * scale;
        }
      }
      const f = Math.min(1, step / 120);
      lx += (tx - lx) * f;
      ly += (ty - ly) * f;
      ctx.setVisual('lx', Math.round(lx / 0.05) * 0.05);
      ctx.setVisual('ly', Math.round(ly / 0.05) * 0.05);
    },
  };
});
