// The birthday celebration on the stage: the hosting stage shows confetti, balloons, the banner,
// the cake (and golden digits and fireworks where the age asks for them) while every stage's
// characters party, speak and toast; a stage without characters that hosts gets a guest. Also
// the mini party, a short confetti burst beside one character. Everything a show starts (its
// timeouts and animations) is kept with it and stopped at its end, so nothing runs afterwards.
import { EVENTS } from '../../bridge';
import { isMilestone } from '../../shared';
import type { StageHost, StageScene } from '../stage/host';
import type { OverlayView } from '../stage/view';
import {
  amounts,
  bannerTexts,
  candlesFor,
  DEFAULT_LINES,
  digitLayout,
  fillLine,
  GUEST_ID,
  NEVER_INTERRUPTED,
  PALETTES,
  PARTY_STATES,
  readCelebration,
  thirdWaveLines,
  tierOf,
  timetable,
  toastLine,
  TOAST_STATES,
  type Celebration,
  type Palette,
} from './birthday_rules';

const SVG = 'http://www.w3.org/2000/svg';
const GROUP_FADE_MS = 900;
const LAYER_FADE_MS = 1000;
const SPEAKER_GAP_MS = 1700;
const MAX_SPEAKERS = 6;
const GUEST_SIZE = 150;
const TEEN_FACES = ['😎', '🤩', '⭐', '🎧', '🎮', '⚡', '🎉'];
const FIREWORK_COLOURS = ['#f6d77a', '#ff8fab', '#9bf6ff', '#caffbf', '#ffffff', '#c9b6ff'];

type Random = () => number;

function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function lowPower(host: StageHost): boolean {
  return host.settings?.batterySaver === true && host.envState.onBattery;
}

function pick<T>(list: readonly T[], random: Random): T {
  return list[Math.min(list.length - 1, Math.floor(random() * list.length))]!;
}

function between(low: number, high: number, random: Random): number {
  return low + (high - low) * random();
}

function div(className: string): HTMLDivElement {
  const element = document.createElement('div');
  element.className = className;
  return element;
}

function svg<K extends keyof SVGElementTagNameMap>(tag: K, attributes: Record<string, string | number>): SVGElementTagNameMap[K] {
  const element = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

function statesOf(view: OverlayView): string[] {
  return Object.keys(view.def.states ?? {});
}

/** Timeouts and animations that end together. */
class Lifetime {
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  readonly animations: Animation[] = [];
  ended = false;

  after(ms: number, fn: () => void): void {
    if (this.ended) return;
    if (ms <= 0) return fn();
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.ended) fn();
    }, ms);
    this.timers.add(timer);
  }

  animate(element: Element, keyframes: Keyframe[], options: KeyframeAnimationOptions): Animation | null {
    if (this.ended || typeof element.animate !== 'function') return null;
    const animation = element.animate(keyframes, options);
    this.animations.push(animation);
    return animation;
  }

  end(): void {
    this.ended = true;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    for (const animation of this.animations) animation.cancel();
    this.animations.length = 0;
  }
}

/** Fades a group out and removes it (with its animations) a little later. */
function fadeGroup(group: HTMLElement, life: Lifetime): void {
  group.classList.add('out');
  life.after(GROUP_FADE_MS, () => group.remove());
}

/** Pieces that loop in sheets twice the stage's height: confetti falling, balloons rising. */
function sheets(
  life: Lifetime,
  kind: 'confetti' | 'balloons',
  pieces: number,
  size: { width: number; height: number },
  makePiece: (index: number) => HTMLElement,
  random: Random,
): HTMLElement {
  const group = div(`bday-group ${kind}`);
  if (pieces <= 0) return group;
  const count = pieces > 24 ? 6 : 3;
  const half = size.height + (kind === 'confetti' ? 40 : 0);
  for (let s = 0; s < count; s++) {
    const sheet = div('sheet');
    sheet.style.height = `${2 * half}px`;
    sheet.style.top = kind === 'confetti' ? `${-half}px` : '0px';
    for (let i = s; i < pieces; i += count) {
      const x = kind === 'balloons' ? (((i + 0.5) / pieces) * size.width + between(-30, 30, random)) : random() * size.width;
      const y = random() * half;
      for (const copy of [0, half]) {
        const piece = makePiece(i);
        piece.style.left = `${x.toFixed(1)}px`;
        piece.style.top = `${(y + copy).toFixed(1)}px`;
        sheet.append(piece);
      }
    }
    group.append(sheet);
    const speed = kind === 'confetti' ? between(140, 240, random) : between(60, 95, random);
    const sway = kind === 'confetti' ? between(-50, 50, random) : between(-40, 40, random);
    const direction = kind === 'confetti' ? 1 : -1;
    const duration = (half / speed) * 1000;
    life.animate(
      sheet,
      [
        { transform: 'translate3d(0, 0, 0)' },
        { transform: `translate3d(${sway.toFixed(1)}px, ${((direction * half) / 2).toFixed(1)}px, 0)` },
        { transform: `translate3d(0, ${(direction * half).toFixed(1)}px, 0)` },
      ],
      { duration, iterations: Infinity, easing: 'linear', delay: -random() * duration },
    );
  }
  return group;
}

function confettiPiece(palette: Palette, random: Random) {
  return (index: number): HTMLElement => {
    const shape = index % 4 === 3 ? 'disc' : random() < 0.5 ? 'rect' : 'strip';
    const piece = div(`piece ${shape}`);
    piece.style.background = pick(palette.confetti, random);
    piece.style.transform = `rotate(${Math.round(random() * 360)}deg)`;
    return piece;
  };
}

function balloonPiece(palette: Palette, tier: string, random: Random) {
  return (index: number): HTMLElement => {
    const balloon = div('balloon');
    const width = tier === 'child' ? between(58, 78, random) : between(52, 70, random);
    balloon.style.width = `${width.toFixed(1)}px`;
    balloon.style.height = `${(1.22 * width).toFixed(1)}px`;
    balloon.style.background = pick(palette.balloons, random);
    balloon.style.transform = `rotate(${between(-6, 6, random).toFixed(1)}deg)`;
    const face = tier === 'teen' ? pick(TEEN_FACES, random) : tier === 'child' && index % 3 === 0 ? '☺' : null;
    if (face) {
      const glyph = div('face');
      glyph.textContent = face;
      balloon.append(glyph);
    }
    return balloon;
  };
}

/** The cake: 200 × 172 units, drawn at `width` px. */
export function drawCake(width: number, palette: Palette, age: number | null, adult: boolean, life: Lifetime | null, random: Random, motion: boolean): SVGSVGElement {
  const cake = svg('svg', { viewBox: '0 0 200 172', width: width.toFixed(1), height: ((width * 172) / 200).toFixed(1), class: 'cake' });
  cake.append(svg('ellipse', { cx: 100, cy: 160, rx: 96, ry: 11, fill: palette.plate }));
  cake.append(svg('rect', { x: 22, y: 82, width: 156, height: 78, rx: 14, fill: palette.cake }));
  cake.append(svg('rect', { x: 22, y: 120, width: 156, height: 12, fill: palette.band }));
  cake.append(
    svg('path', {
      d: 'M22 96 Q22 80 38 80 L162 80 Q178 80 178 96 L178 100 Q170 112 162 100 Q152 116 142 100 Q130 114 118 100 Q106 116 94 100 Q82 112 70 100 Q58 116 46 100 Q34 110 22 100 Z',
      fill: palette.icing,
    }),
  );
  cake.append(svg('path', { d: 'M40 100 q4 10 0 14 M88 101 q4 12 0 16 M136 101 q4 9 0 13', stroke: palette.drips, 'stroke-width': 5, 'stroke-linecap': 'round', fill: 'none' }));
  // Sprinkles at fixed places; those that would land on the empty top are left out.
  const spots = [[34, 138], [52, 148], [70, 136], [88, 150], [106, 140], [124, 149], [142, 137], [160, 147],
    [44, 110], [64, 118], [98, 112], [132, 116], [156, 110], [80, 70], [120, 72], [100, 64]];
  spots.forEach(([x, y], i) => {
    if (y! < 80) return;
    cake.append(svg('rect', { x: x!, y: y!, width: 7, height: 2.6, rx: 1.3, fill: palette.sprinkles[i % palette.sprinkles.length]!, transform: `rotate(${(i * 47) % 180} ${x} ${y})` }));
  });
  if (adult) {
    cake.append(svg('path', { d: 'M24 118 L176 118 M24 134 L176 134', stroke: '#d4af37', 'stroke-width': 1.6 }));
    for (const x of [52, 84, 116, 148]) cake.append(svg('circle', { cx: x, cy: 84, r: 5, fill: '#b3123b' }));
  }
  const candles = candlesFor(age);
  const flames: SVGElement[] = [];
  const flameAt = (x: number, top: number) => {
    cake.append(svg('line', { x1: x, y1: top, x2: x, y2: top - 6, stroke: '#3b2a20', 'stroke-width': 1.4 }));
    const flame = svg('path', { d: `M${x} ${top - 22} q7 9 0 15 q-7 -6 0 -15 z`, fill: '#ffb703', class: 'flame' });
    cake.append(flame);
    flames.push(flame);
  };
  if (candles.kind === 'numeral') {
    const start = 100 - ((candles.digits.length - 1) * 30) / 2;
    candles.digits.forEach((digit, i) => {
      const x = start + i * 30;
      const text = svg('text', {
        x, y: 78, 'text-anchor': 'middle', 'font-size': 40, 'font-weight': 900, fill: palette.candles[i % palette.candles.length]!,
        stroke: 'rgba(60, 40, 20, .35)', 'stroke-width': 1.2, class: 'numeral',
      });
      text.textContent = digit;
      cake.append(text);
      flameAt(x, 46);
    });
  } else {
    const spread = candles.count === 1 ? 0 : 84 / (candles.count - 1);
    const start = candles.count === 1 ? 100 : 58;
    for (let i = 0; i < candles.count; i++) {
      const x = start + i * spread;
      cake.append(svg('rect', { x: x - 2.5, y: 56, width: 5, height: 26, rx: 1.5, fill: palette.candles[i % palette.candles.length]!, class: 'candle' }));
      flameAt(x, 56);
    }
  }
  if (life && motion) {
    for (const flame of flames) {
      life.animate(flame, [{ transform: 'scale(1) rotate(-4deg)' }, { transform: 'scale(1.15, .9) rotate(5deg)' }], {
        duration: between(700, 940, random), iterations: Infinity, direction: 'alternate', easing: 'ease-in-out',
      });
    }
  }
  return cake;
}

/** A striped cone with a pompom, worn above the head; styled here because it lives in the view's shadow root. */
function partyHat(box: { width: number; height: number }, palette: Palette, random: Random): HTMLElement {
  const width = Math.min(56, Math.max(22, 0.3 * box.width));
  const height = width * 1.25;
  const hat = div('party-hat');
  Object.assign(hat.style, {
    position: 'absolute', pointerEvents: 'none', zIndex: '3',
    width: `${width.toFixed(1)}px`, height: `${height.toFixed(1)}px`,
    left: `${(box.width / 2 - width / 2).toFixed(1)}px`, top: `${(0.2 * box.height - height).toFixed(1)}px`,
    transform: 'rotate(-8deg)', transformOrigin: '50% 100%',
  });
  const cone = div('cone');
  Object.assign(cone.style, {
    position: 'absolute', inset: '0', clipPath: 'polygon(50% 0, 100% 100%, 0 100%)',
    background: `repeating-linear-gradient(135deg, ${pick(palette.balloons, random)} 0 8px, #fff 8px 11px)`,
  });
  const pompom = div('pompom');
  Object.assign(pompom.style, {
    position: 'absolute', left: '50%', top: '-5px', width: '10px', height: '10px', marginLeft: '-5px',
    borderRadius: '50%', background: pick(palette.confetti, random),
  });
  hat.append(cone, pompom);
  return hat;
}

/** One full show on one stage. */
export class BirthdayShow {
  readonly life = new Lifetime();
  layer: HTMLElement | null = null;
  guest: OverlayView | null = null;
  private readonly saved = new Map<string, { state: string; hat: boolean }>();
  private readonly tier;
  private readonly palette: Palette;
  private readonly milestone: boolean;
  done = false;

  constructor(
    readonly payload: Celebration,
    private readonly host: StageHost,
    private readonly random: Random,
    private readonly onEnd: () => void,
  ) {
    this.tier = tierOf(payload.age);
    this.palette = PALETTES[this.tier];
    this.milestone = isMilestone(payload.age);
  }

  start(): void {
    const duration = this.payload.durationMs;
    const plan = timetable(duration);
    if (this.payload.host) this.buildLayer(plan.firstConfettiFadeAt, plan.secondConfettiAt);
    const festive = () => {
      this.festive();
      this.life.after(plan.festiveEveryMs, () => {
        if (this.elapsed() < plan.festiveUntilMs) festive();
      });
    };
    this.startedAt = Date.now();
    festive();
    plan.waves.forEach((at, wave) => this.life.after(at, () => this.speak(wave)));
    if (plan.toastAt !== null) this.life.after(plan.toastAt, () => this.toast());
    this.life.after(plan.fadeAt, () => this.layer?.classList.add('out'));
    this.life.after(plan.endAt, () => this.end(false));
    if (this.payload.host && this.host.ownViews.length === 0) void this.bringGuest();
  }

  private startedAt = 0;
  private elapsed(): number {
    return Date.now() - this.startedAt;
  }

  private buildLayer(firstFadeAt: number, secondAt: number | null): void {
    const size = this.host.bounds();
    const motion = !reducedMotion();
    const counts = amounts(this.payload.age, lowPower(this.host), !motion);
    const layer = div(`bday ${this.tier}`);
    layer.dataset['bday'] = this.payload.id;
    const confetti = sheets(this.life, 'confetti', counts.confetti, size, confettiPiece(this.palette, this.random), this.random);
    layer.append(confetti);
    this.life.after(firstFadeAt, () => fadeGroup(confetti, this.life));
    if (secondAt !== null) {
      this.life.after(secondAt, () => {
        const more = sheets(this.life, 'confetti', Math.round(counts.confetti / 2), size, confettiPiece(this.palette, this.random), this.random);
        layer.prepend(more);
        this.life.after(11_000, () => fadeGroup(more, this.life));
      });
    }
    layer.append(sheets(this.life, 'balloons', counts.balloons, size, balloonPiece(this.palette, this.tier, this.random), this.random));
    if (this.milestone && this.payload.age !== null) layer.append(this.digits(size.width, size.height, motion));
    if (this.tier === 'adult' && counts.fireworks > 0) layer.append(this.fireworks(counts.fireworks, size));
    layer.append(this.banner());
    const cakeWidth = Math.min(200, Math.max(140, 0.11 * size.width));
    const cake = div('bday-cake');
    cake.append(drawCake(cakeWidth, this.palette, this.payload.age, this.tier === 'adult', this.life, this.random, motion));
    layer.append(cake);
    this.host.root.append(layer);
    this.layer = layer;
  }

  private digits(width: number, height: number, motion: boolean): HTMLElement {
    const text = String(this.payload.age);
    const layout = digitLayout(width, text.length);
    const group = div('bday-group digits');
    layout.starts.forEach((start, copy) => {
      text.split('').forEach((digit, i) => {
        const element = div('digit');
        element.textContent = digit;
        element.style.left = `${(start + i * layout.step).toFixed(1)}px`;
        element.style.width = `${layout.width.toFixed(1)}px`;
        element.style.height = `${layout.height.toFixed(1)}px`;
        element.style.fontSize = `${(layout.height * 0.9).toFixed(1)}px`;
        group.append(element);
        const delay = 800 + 400 * copy + 350 * i;
        const from = 1.05 * height;
        const to = 0.16 * height;
        element.style.top = `${to.toFixed(1)}px`;
        const rise = this.life.animate(element, [{ transform: `translateY(${(from - to).toFixed(1)}px)` }, { transform: 'translateY(0)' }], {
          duration: motion ? 4500 : 1, delay, easing: 'cubic-bezier(.25,.8,.3,1)', fill: 'backwards',
        });
        if (motion && rise) {
          rise.finished
            .then(() =>
              this.life.animate(element, [{ transform: 'translate(0, 0) rotate(-3deg)' }, { transform: 'translate(0, -14px) rotate(3deg)' }], {
                duration: 1600, iterations: Infinity, direction: 'alternate', easing: 'ease-in-out',
              }),
            )
            .catch(() => undefined);
        }
      });
    });
    return group;
  }

  private fireworks(count: number, size: { width: number; height: number }): HTMLElement {
    const group = div('bday-group fireworks');
    for (let f = 0; f < count; f++) {
      const burst = div('firework');
      burst.style.left = `${(between(0.12, 0.88, this.random) * size.width).toFixed(1)}px`;
      burst.style.top = `${(between(0.12, 0.45, this.random) * size.height).toFixed(1)}px`;
      const colour = pick(FIREWORK_COLOURS, this.random);
      for (let d = 0; d < 14; d++) {
        const dot = div('spark');
        dot.style.background = colour;
        dot.style.transform = `rotate(${(d * 360) / 14}deg) translateX(${between(80, 115, this.random).toFixed(1)}px)`;
        burst.append(dot);
      }
      group.append(burst);
      const period = between(4200, 6500, this.random);
      this.life.animate(
        burst,
        [
          { offset: 0, transform: 'scale(.12)', opacity: 1 },
          { offset: 0.25, transform: 'scale(.85)', opacity: 1 },
          { offset: 0.4, transform: 'scale(.85)', opacity: 0 },
          { offset: 1, transform: 'scale(.85)', opacity: 0 },
        ],
        { duration: period, iterations: Infinity, delay: this.random() * period, fill: 'backwards' },
      );
    }
    return group;
  }

  private banner(): HTMLElement {
    const texts = bannerTexts(this.payload.age, this.payload.name, this.host.locale);
    const banner = div('bday-banner');
    const [a, b, c] = this.palette.banner;
    banner.style.background = `linear-gradient(120deg, ${a}, ${b}, ${c})`;
    if (this.palette.bannerBorder) banner.style.border = `2px solid ${this.palette.bannerBorder}`;
    const title = div('title');
    title.textContent = texts.title;
    title.style.color = this.palette.title;
    const subtitle = div('subtitle');
    subtitle.textContent = texts.subtitle;
    banner.append(title, subtitle);
    return banner;
  }

  /** Hats and notes the first time; every time, a party state for whoever is free. */
  private festive(): void {
    for (const view of this.host.ownViews) {
      if (!this.saved.has(view.id)) {
        const hat = this.tier === 'child' || this.tier === 'generic';
        this.saved.set(view.id, { state: view.state, hat });
        if (hat) view.setAccessory(partyHat(view.rect(), this.palette, this.random));
        view.flashEmote('notes', 3600);
      }
      const state = view.state;
      const busy = [...PARTY_STATES, ...NEVER_INTERRUPTED, ...TOAST_STATES].includes(state as never);
      if (!busy) view.tryStates([...PARTY_STATES]);
    }
  }

  private speakers(): OverlayView[] {
    const own = this.host.ownViews.slice(0, MAX_SPEAKERS);
    if (own.length > 0) return own;
    return this.guest ? [this.guest] : [];
  }

  private ownLines(view: OverlayView): readonly string[] {
    const lines = (view.def.lines as Record<string, Record<string, unknown>> | undefined)?.[this.host.locale]?.['birthday'];
    return Array.isArray(lines) && lines.length > 0 ? (lines as string[]) : DEFAULT_LINES[this.host.locale];
  }

  private speak(wave: number): void {
    const defaults = DEFAULT_LINES[this.host.locale];
    this.speakers().forEach((view, k) => {
      let line: string;
      if (wave === 0) {
        const lines = this.ownLines(view);
        line = lines[k % lines.length]!;
      } else if (wave === 1) {
        line = k === 0 ? defaults[0]! : pick(defaults.slice(1), this.random);
      } else {
        const lines = thirdWaveLines(this.payload.age, this.host.locale);
        line = lines[k % lines.length]!;
      }
      this.life.after(k * SPEAKER_GAP_MS, () => this.say(view, line));
    });
  }

  private say(view: OverlayView, line: string): void {
    if (this.host.views.get(view.id) !== view) return;
    this.host.showTip(view.id, fillLine(line, this.payload.name, this.payload.age), 'say');
  }

  private toast(): void {
    for (const view of this.host.ownViews) {
      if ((NEVER_INTERRUPTED as readonly string[]).includes(view.state)) continue;
      const states = statesOf(view);
      if (!TOAST_STATES.some((state) => states.includes(state))) continue;
      view.tryStates([...TOAST_STATES]);
      this.host.showTip(view.id, toastLine(states, this.host.locale), 'say');
    }
  }

  private async bringGuest(): Promise<void> {
    if (this.host.hidden || this.host.views.has(GUEST_ID)) return;
    const source = await this.host.visitorSource('pal');
    if (!source || this.life.ended || this.host.hidden || this.host.views.has(GUEST_ID)) return;
    const size = this.host.bounds();
    const guest = this.host.addView({
      id: GUEST_ID, source, x: -GUEST_SIZE * 2, y: size.height - GUEST_SIZE, size: GUEST_SIZE,
      clickThrough: true, locked: true, alwaysOnTop: true, petMode: false,
    });
    this.guest = guest;
    const box = guest.rect();
    const cakeWidth = Math.min(200, Math.max(140, 0.11 * size.width));
    const x = Math.max(0, size.width / 2 - cakeWidth / 2 - box.width - 12);
    const y = size.height - box.height;
    guest.face(1);
    guest.tryStates(['walk', 'run', 'idle']);
    await guest.slideTo(x, y, reducedMotion() ? 0 : 2400, 'cubic-bezier(.3,.7,.4,1)');
    if (this.life.ended) return;
    guest.tryStates([...PARTY_STATES]);
    guest.flashEmote('notes', 3000);
    this.say(guest, this.ownLines(guest)[0]!);
  }

  /** At the end, on a new show, on hiding or at the moment of silence. */
  end(immediate: boolean): void {
    if (this.done) return;
    this.done = true;
    this.life.end();
    const layer = this.layer;
    this.layer = null;
    if (layer) {
      if (immediate) {
        layer.remove();
      } else {
        layer.classList.add('out');
        setTimeout(() => layer.remove(), LAYER_FADE_MS);
      }
    }
    for (const view of this.host.ownViews) {
      const saved = this.saved.get(view.id);
      if (!saved) continue;
      if (saved.hat) view.setAccessory(null);
      if ((PARTY_STATES as readonly string[]).includes(view.state)) view.tryStates([saved.state, 'idle']);
    }
    this.saved.clear();
    const guest = this.guest;
    this.guest = null;
    if (guest && this.host.views.get(GUEST_ID) === guest) {
      if (immediate || reducedMotion() || this.host.hidden) {
        this.host.removeView(guest);
      } else {
        const box = guest.rect();
        guest.face(-1);
        guest.tryStates(['walk', 'run', 'idle']);
        void guest.slideTo(-box.width - 20, box.y, 1800, 'ease-in').then(() => {
          if (this.host.views.get(GUEST_ID) === guest) this.host.removeView(guest);
        });
      }
    }
    this.host.layoutChanged();
    this.onEnd();
  }
}

/** A short confetti burst (and a small cake) beside one character. */
export class MiniParty {
  private readonly life = new Lifetime();
  private readonly layer = div('bday mini generic');

  constructor(
    private readonly host: StageHost,
    rect: { x: number; y: number; width: number; height: number },
    side: boolean,
    options: { ms?: number; cake?: boolean },
    random: Random,
    private readonly onEnd: (party: MiniParty) => void,
  ) {
    const ms = options.ms ?? 10_000;
    const palette = PALETTES.generic;
    const motion = !reducedMotion();
    const size = host.bounds();
    this.layer.dataset['bday'] = 'mini';
    const pieces = motion ? (lowPower(host) ? 18 : 36) : 0;
    const centre = rect.x + rect.width / 2;
    const area = div('mini-area');
    area.style.left = `${(centre - 260).toFixed(1)}px`;
    area.style.width = '520px';
    area.append(sheets(this.life, 'confetti', pieces, { width: 520, height: size.height }, confettiPiece(palette, random), random));
    this.layer.append(area);
    if (options.cake !== false) {
      const width = 96;
      const height = (width * 172) / 200;
      const cake = div('mini-cake');
      cake.append(drawCake(width, palette, 3, false, this.life, random, motion));
      const x = side ? rect.x + rect.width + 6 : rect.x - 6 - width;
      cake.style.left = `${Math.min(size.width - width, Math.max(0, x)).toFixed(1)}px`;
      cake.style.top = `${Math.min(size.height - 4 - height, rect.y + rect.height - height).toFixed(1)}px`;
      this.layer.append(cake);
    }
    host.root.append(this.layer);
    this.life.after(ms - 1000, () => this.layer.classList.add('out'));
    this.life.after(ms, () => this.stop());
  }

  stop(): void {
    if (this.life.ended) return;
    this.life.end();
    this.layer.remove();
    this.onEnd(this);
  }
}

/** The host's `birthday`: one show at a time, any number of mini parties. */
export class BirthdayDirector implements StageScene {
  readonly name = 'birthday';
  show: BirthdayShow | null = null;
  private readonly parties = new Set<MiniParty>();
  private host: StageHost | null = null;

  constructor(private readonly random: Random = Math.random) {}

  get active(): boolean {
    return this.show !== null;
  }

  get running(): boolean {
    return this.active;
  }

  busy(): boolean {
    return this.active;
  }

  onEvent(name: string, payload: unknown, host: StageHost): void {
    this.host = host;
    if (name !== EVENTS.birthday) return;
    const celebration = readCelebration(payload);
    if (celebration) this.play(celebration, host);
  }

  onApply(host: StageHost, change: { hiddenNow: boolean }): void {
    this.host = host;
    if (change.hiddenNow) this.stop();
  }

  play(payload: Celebration, host: StageHost): void {
    if (host.hidden || host.scenes.some((scene) => scene !== this && scene.pausesAll?.() === true)) return;
    if (this.show?.payload.id === payload.id) return;
    this.show?.end(true);
    const show = new BirthdayShow(payload, host, this.random, () => {
      if (this.show === show) this.show = null;
    });
    this.show = show;
    show.start();
  }

  mini(rect: { x: number; y: number; width: number; height: number }, side: boolean, options: { ms?: number; cake?: boolean } = {}): () => void {
    const host = this.host;
    if (!host) return () => undefined;
    const party = new MiniParty(host, rect, side, options, this.random, (ended) => this.parties.delete(ended));
    this.parties.add(party);
    return () => party.stop();
  }

  stop(): void {
    this.show?.end(true);
    this.show = null;
    for (const party of [...this.parties]) party.stop();
  }
}
