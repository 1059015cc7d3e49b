// Winter snow on one canvas: falling flakes, and loose particles (crumbs sliding off a pile,
// puffs kicked up by a cursor, a shovel or a sleigh). Drawn only when asked to step, so the
// weather decides the frame rate and nothing runs while nothing is asked.
//
// A flake keeps its size and opacity for its whole fall, so each look is drawn once, faded and at
// its size, into a small canvas of its own, and a step copies it unscaled to whole device pixels.
// Painted without GL, a scaled, faded copy per flake cost the canvas about three times as much.
import { backingSize, bitsRoom, flakeLook, MAX_FLAKES, MAX_SNOW_STEP_S } from './snow_rules';

export interface Flake {
  x: number;
  y: number;
  v: number;
  sway: number;
  phaseSpeed: number;
  phase: number;
  wind: number;
  s: number;
  opacity: number;
  /** Its drawing, made when it is first drawn at the canvas's pixel ratio. */
  look?: BakedLook | null;
}

interface BakedLook {
  image: HTMLCanvasElement;
  /** Half its side, in device pixels: where its centre is. */
  half: number;
}

export interface Bit {
  x: number;
  y: number;
  vx: number;
  vy: number;
  s: number;
  opacity: number;
  age: number;
  life: number;
}

const GRAVITY = 820;
const SPRITE_SIZE = 32;

type Sprite = CanvasImageSource | null;

function makeSprite(core: number): Sprite {
  const canvas = document.createElement('canvas');
  canvas.width = SPRITE_SIZE;
  canvas.height = SPRITE_SIZE;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  const half = SPRITE_SIZE / 2;
  const gradient = ctx.createRadialGradient(half, half, 0, half, half, half);
  gradient.addColorStop(0, '#ffffff');
  gradient.addColorStop(core, 'rgba(255,255,255,.95)');
  gradient.addColorStop(Math.min(0.7, core + 0.3), 'rgba(214,226,246,.45)');
  gradient.addColorStop(1, 'rgba(160,180,215,0)');
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, SPRITE_SIZE, SPRITE_SIZE);
  return canvas;
}

export class SnowCanvas {
  readonly element: HTMLCanvasElement;
  private readonly ctx: CanvasRenderingContext2D | null;
  private sprites: { soft: Sprite; hard: Sprite; fine: Sprite } | null = null;
  private looks = new Map<number, BakedLook | null>();
  private flakes: Flake[] = [];
  private bits: Bit[] = [];
  private width = 0;
  private height = 0;
  private ratio = 1;
  private scale = 1;
  private windBase = 4;
  private last: number | null = null;
  private t = 0;

  constructor(private readonly random: () => number = Math.random) {
    this.element = document.createElement('canvas');
    this.element.className = 'wx-canvas';
    this.ctx = this.element.getContext('2d');
  }

  resize(width: number, height: number): void {
    const backing = backingSize(width, height, window.devicePixelRatio || 1);
    if (width === this.width && height === this.height && backing.ratio === this.ratio) return;
    this.width = width;
    this.height = height;
    if (backing.ratio !== this.ratio) this.forgetLooks();
    this.ratio = backing.ratio;
    this.element.width = backing.width;
    this.element.height = backing.height;
    this.element.style.width = `${width}px`;
    this.element.style.height = `${height}px`;
  }

  setFlakes(count: number, scale: number): void {
    this.scale = scale;
    this.windBase = 2 + 4 * this.random();
    const n = Math.max(0, Math.min(MAX_FLAKES, Math.round(count)));
    this.flakes = [];
    for (let i = 0; i < n; i++) this.flakes.push(this.newFlake(this.random() * this.height));
    this.element.dataset['flakes'] = String(n);
  }

  flakeCount(): number {
    return this.flakes.length;
  }

  flakesNow(): readonly Flake[] {
    return this.flakes;
  }

  get busy(): boolean {
    return this.bits.length > 0;
  }

  /** Adds as many particles as still fit; answers how many were taken. */
  addBits(bits: readonly Bit[]): number {
    const room = bitsRoom(this.bits.length, bits.length);
    for (let i = 0; i < room; i++) this.bits.push(bits[i]!);
    return room;
  }

  pause(): void {
    this.bits = [];
    this.last = null;
  }

  step(now: number): void {
    const dt = this.last === null ? 0 : Math.min(MAX_SNOW_STEP_S, Math.max(0, (now - this.last) / 1000));
    this.last = now;
    this.t += dt;
    const ctx = this.ctx;
    if (ctx) {
      ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      ctx.clearRect(0, 0, this.width, this.height);
    }
    const sprites = this.spriteSet();
    const wind = this.windBase + 3 * Math.sin(0.11 * this.t + 1.3) + 1.5 * Math.sin(0.23 * this.t);
    // Flakes are copied in device pixels, unscaled; the particles below are drawn in page pixels.
    ctx?.setTransform(1, 0, 0, 1, 0, 0);
    const ratio = this.ratio;
    for (let i = 0; i < this.flakes.length; i++) {
      let flake = this.flakes[i]!;
      flake.y += flake.v * dt;
      flake.phase += flake.phaseSpeed * dt;
      flake.x += wind * flake.wind * dt;
      if (flake.y > this.height + 12) {
        flake = this.newFlake(-12 - 30 * this.random());
        this.flakes[i] = flake;
      }
      if (flake.x < -50) flake.x += this.width + 100;
      else if (flake.x > this.width + 50) flake.x -= this.width + 100;
      if (ctx && sprites) {
        if (flake.look === undefined) flake.look = this.lookFor(flake, sprites);
        const look = flake.look;
        if (look) {
          const x = (flake.x + Math.sin(flake.phase) * flake.sway) * ratio;
          ctx.drawImage(look.image, Math.round(x - look.half), Math.round(flake.y * ratio - look.half));
        }
      }
    }
    ctx?.setTransform(ratio, 0, 0, ratio, 0, 0);
    const kept: Bit[] = [];
    for (const bit of this.bits) {
      bit.age += dt;
      bit.vy += GRAVITY * dt;
      bit.vx *= 1 - Math.min(0.9, 1.6 * dt);
      if (bit.vy > 0) bit.vy = Math.min(bit.vy, 260 + 40 * bit.s);
      bit.x += bit.vx * dt;
      bit.y += bit.vy * dt;
      if (bit.age >= bit.life || bit.y > this.height + 20) continue;
      kept.push(bit);
      if (!ctx || !sprites?.hard || bit.age < 0) continue;
      const fadeFrom = bit.life * 0.65;
      const alpha = bit.age > fadeFrom ? bit.opacity * (1 - (bit.age - fadeFrom) / (bit.life - fadeFrom)) : bit.opacity;
      ctx.globalAlpha = Math.max(0, alpha);
      ctx.drawImage(sprites.hard, bit.x - bit.s, bit.y - bit.s, 2 * bit.s, 2 * bit.s);
    }
    this.bits = kept;
    if (ctx) ctx.globalAlpha = 1;
  }

  /** The drawing of a flake's look (soft sprite for the large ones, fine for the small), shared
   *  by every flake that looks the same; null where no canvas can be drawn. */
  private lookFor(flake: Flake, sprites: { soft: Sprite; fine: Sprite }): BakedLook | null {
    const soft = flake.s > 2.3 * this.scale;
    const look = flakeLook(soft, 2 * flake.s * this.ratio, flake.opacity);
    const known = this.looks.get(look.key);
    if (known !== undefined) return known;
    const sprite = soft ? sprites.soft : sprites.fine;
    const side = Math.ceil(look.diameter) + 2;
    const image = document.createElement('canvas');
    image.width = side;
    image.height = side;
    const ctx = sprite ? image.getContext('2d') : null;
    let baked: BakedLook | null = null;
    if (ctx && sprite) {
      ctx.globalAlpha = look.opacity;
      ctx.drawImage(sprite, (side - look.diameter) / 2, (side - look.diameter) / 2, look.diameter, look.diameter);
      baked = { image, half: side / 2 };
    }
    this.looks.set(look.key, baked);
    return baked;
  }

  private forgetLooks(): void {
    this.looks.clear();
    for (const flake of this.flakes) flake.look = undefined;
  }

  private spriteSet(): { soft: Sprite; hard: Sprite; fine: Sprite } | null {
    if (!this.ctx) return null;
    this.sprites ??= { soft: makeSprite(0.18), hard: makeSprite(0.42), fine: makeSprite(0.56) };
    return this.sprites;
  }

  private newFlake(y: number): Flake {
    const r = this.random;
    const pick = r();
    const q = pick < 0.62 ? r() * 0.3 : pick < 0.94 ? 0.3 + r() * 0.4 : 0.7 + r() * 0.3;
    const k = this.scale;
    return {
      x: -40 + r() * (this.width + 80),
      y,
      v: (23 + 49 * q + 8 * r()) * k,
      sway: (1.5 + 7 * q + 2 * r()) * k,
      phaseSpeed: 0.24 + 0.44 * r(),
      phase: r() * 2 * Math.PI,
      wind: (0.35 + 0.7 * q) * k,
      s: (0.7 + 2.2 * q) * k,
      opacity: 0.38 + 0.5 * q,
    };
  }
}

/** Snow sliding off a pile between x0 and x1 whose top is at `y`. */
export function crumbs(x0: number, x1: number, y: number, depth: number, dir: number, random: () => number = Math.random): Bit[] {
  const length = Math.max(0, x1 - x0);
  const n = Math.min(320, Math.max(18, Math.round(length * (0.18 + 0.035 * depth))));
  const bits: Bit[] = [];
  for (let i = 0; i < n; i++) {
    const big = random() < 0.12;
    bits.push({
      s: big ? 2.6 + random() * (1.5 + 0.18 * depth) : 0.9 + 1.8 * random(),
      x: x0 + random() * length,
      y: y - random() * Math.max(2, depth),
      vx: (random() - 0.5) * 50 + dir * (60 + 200 * random()) * (big ? 0.6 : 1),
      vy: -10 - 70 * random(),
      opacity: 0.75 + 0.25 * random(),
      age: -0.12 * random(),
      life: 1.4 + 1.1 * random(),
    });
  }
  return bits;
}

/** A small burst of snow at (x, y), thrown towards `dir` (0: every way). */
export function puff(x: number, y: number, n: number, dir: number, strength = 1, random: () => number = Math.random): Bit[] {
  const bits: Bit[] = [];
  for (let i = 0; i < n; i++) {
    const angle = dir !== 0 ? -Math.PI / 2 + dir * (0.3 + 0.9 * random()) : random() * 2 * Math.PI;
    const speed = (60 + 120 * random()) * strength;
    bits.push({
      x: x + (random() * 6 - 3),
      y: y + (random() * 4 - 2),
      vx: Math.cos(angle) * speed,
      vy: Math.sin(angle) * speed - 40 * strength,
      s: 0.9 + 1.6 * random(),
      opacity: 0.85 + 0.15 * random(),
      age: 0,
      life: 0.7 + 0.6 * random(),
    });
  }
  return bits;
}
