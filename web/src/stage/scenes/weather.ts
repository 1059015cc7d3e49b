// Seasonal weather on the top stage: things falling, drifts building up on window tops and on
// the floor and sliding off when a window moves, hats, characters building and throwing, the
// build button, winter visitors and the plough. Everything is decoration: only analytics and
// the build button's region ("ui:wx") reach the native side.
//
// Every timed step (frames of the falling things, the 3 s weather tick, delays of the moments)
// is a deadline the host's one frame scheduler plans for, so a stage without weather, or with
// nothing falling, runs no timer of its own.
import { ipc } from '../../bridge';
import { weatherSeason, type Season } from '../../shared/weather';
import type { Rect } from '../engine/types';
import type { StageHost, StageScene } from '../stage/host';
import type { HitRect } from '../stage/types';
import type { OverlayView } from '../stage/view';
import { drawsWithDamageTracking, drawsWithoutGL } from '../stage/extent_marks';
import { crumbs, puff, SnowCanvas, type Bit } from './snow_canvas';
import { drawPile, pileShape } from './snow_pile';
import { drawPileCanvas, type PileColours } from './snow_pile_canvas';
import { FLAKE_BASE, flakeCount, snowFrameInterval } from './snow_rules';
import {
  CLEANER_LINES,
  dropDirection,
  ELEMENT_COUNTS,
  FLOOR_START_SHARE,
  GROWTH_PER_SECOND,
  HOVER_DELAY_MS,
  HOVER_TOLERANCE,
  intensityOf,
  isEvening,
  lightAt,
  PLOUGH_LINES,
  refitDrifts,
  SEASON_LINES,
  SEASON_LOOKS,
  uncoveredParts,
  VISITOR_LINES,
  wantedDrifts,
  WEATHER_TICK_MS,
  type FallingKind,
  type Lang,
  type LineGroup,
  type SeasonLook,
  type Visitor,
  type WantedDrift,
} from './weather_looks';
import { WEATHER_CSS } from './weather_styles';

const SVG_NS = 'http://www.w3.org/2000/svg';
const ART_URL = '/seed/weather/';
const MAX_FIGURES = 3;
const BUTTON_HIDE_MS = 6000;
const TRAIL_GAP_MS = 90;

/** A drift on the stage: where it is wanted, how deep it has grown and what draws it. */
interface Drift extends WantedDrift {
  depth: number;
  element: HTMLElement;
  /** A winter pile's picture; an SVG where no canvas can be drawn. */
  canvas: HTMLCanvasElement | null;
  svg: SVGSVGElement | null;
  man: HTMLElement | null;
  seed: number;
  drawn: string;
}

interface ElementFlake {
  element: HTMLElement;
  kind: FallingKind;
  x: number;
  y: number;
  speed: number;
  drift: number;
  sway: number;
  phase: number;
  phaseSpeed: number;
  rotation: number;
  spin: number;
  hover: number;
  flipSpeed: number;
  blinkSpeed: number;
  opacity: number;
}

interface Later {
  at: number;
  run: () => void;
}

const PLAY_STATES = ['happy', 'cheer', 'jump', 'dance'];

function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

// Runs a one-off animation and, once it ends, keeps its last frame as the element's own style,
// so no finished animation stays attached (and alive) for the element's lifetime.
function animate(element: Element, frames: Keyframe[], ms: number, easing = 'linear'): Promise<void> {
  if (typeof (element as HTMLElement).animate !== 'function') return Promise.resolve();
  const animation = (element as HTMLElement).animate(frames, { duration: ms, easing, fill: 'forwards' });
  return animation.finished.then(
    () => {
      try {
        if (element.isConnected) animation.commitStyles();
      } catch {
        // an element that is not rendered keeps no style
      }
      animation.cancel();
    },
    () => undefined,
  );
}

export class WeatherDirector implements StageScene {
  readonly name = 'weather';
  season: Season | null = null;
  layer: HTMLElement | null = null;
  readonly drifts = new Map<string, Drift>();
  private canvas: SnowCanvas | null = null;
  private flakes: ElementFlake[] = [];
  private flakeKey = '';
  private flakeStart = 0;
  private frameMs = 0;
  private nextFrameAt: number | null = null;
  private nextTickAt: number | null = null;
  private lastTick = 0;
  private nextMoment = 0;
  private later: Later[] = [];
  private busyAnim = 0;
  private nextPlough = 0;
  private ploughRunning = false;
  private nextVisit: Record<Visitor, number> = { santa: 0, gift: 0, yeti: 0, penguin: 0 };
  private readonly visitors = new Set<HTMLElement>();
  private readonly hatted = new Set<OverlayView>();
  private button: HTMLButtonElement | null = null;
  private buttonDrift: Drift | null = null;
  private buttonHide: Later | null = null;
  private hover: { key: string; x: number; y: number; at: Later } | null = null;
  private lastTrail = { at: -Infinity, x: NaN, y: NaN };
  private light = 'day';
  private evening = false;
  private host: StageHost | null = null;

  constructor(
    private readonly random: () => number = Math.random,
    private readonly wallClock: () => Date = () => new Date(),
  ) {}

  // --- scene hooks ------------------------------------------------------------------------------

  onApply(host: StageHost): void {
    this.sync(host);
  }

  onEvent(name: string, payload: unknown, host: StageHost): void {
    if (name === 'tumbleby://env') this.sync(host);
    else if (name === 'tumbleby://platforms') this.platformsChanged(host);
    else if (name === 'tumbleby://cursor') this.cursor(host);
    else if (name === 'tumbleby://weather-clean') {
      const id = (payload as { overlayId?: unknown } | null)?.overlayId;
      this.callCleaner(host, typeof id === 'string' ? id : '');
    }
  }

  takeClick(view: OverlayView, host: StageHost): boolean {
    return this.characterClicked(view, host);
  }

  onViewRemoved(view: OverlayView): void {
    this.hatted.delete(view);
  }

  hitRects(host: StageHost): HitRect[] {
    if (!this.button || host.hidden) return [];
    return [host.uiRect('ui:wx', this.button)];
  }

  /** The next instant (monotonic ms) this scene needs a frame, or null. */
  nextDeadline(): number | null {
    let due = Infinity;
    if (this.nextFrameAt !== null) due = Math.min(due, this.nextFrameAt);
    if (this.nextTickAt !== null) due = Math.min(due, this.nextTickAt);
    for (const item of this.later) due = Math.min(due, item.at);
    return Number.isFinite(due) ? due : null;
  }

  afterTick(host: StageHost, now: number): void {
    this.host = host;
    // Timers fire on whole milliseconds while deadlines may fall between them: a step due within
    // the next millisecond runs now rather than a whole frame later.
    const until = now + 1;
    if (this.later.length > 0) {
      const due = this.later.filter((item) => item.at <= until);
      this.later = this.later.filter((item) => item.at > until);
      for (const item of due) item.run();
    }
    if (this.nextFrameAt !== null && until >= this.nextFrameAt) this.frame(host, now);
    if (this.nextTickAt !== null && until >= this.nextTickAt) this.tick(host, now);
  }

  // --- season and layer -------------------------------------------------------------------------

  private get look(): SeasonLook | null {
    return this.season ? SEASON_LOOKS[this.season] : null;
  }

  private stopped(host: StageHost): boolean {
    return host.hidden || host.allPaused;
  }

  sync(host: StageHost): void {
    this.host = host;
    const season = host.layer === 'top' && host.settings ? weatherSeason(String(host.settings['weather'] ?? 'auto'), this.wallClock()) : null;
    if (season !== this.season) {
      this.tearDown(host);
      this.season = season;
      if (season) this.track('weather_on');
    }
    if (!season) return;
    if (!this.layer) this.makeLayer(host, season);
    this.setLight(host);
    this.layer!.classList.toggle('hidden', this.stopped(host));
    this.syncFalling(host, true);
    this.syncHats(host);
    this.platformsChanged(host);
    if (this.stopped(host)) {
      this.nextTickAt = null;
    } else if (this.nextTickAt === null) {
      const now = host.now();
      this.lastTick = now;
      this.nextTickAt = now + WEATHER_TICK_MS;
      if (this.nextMoment === 0) this.nextMoment = now + 10_000 + 8000 * this.random();
      if (this.nextPlough === 0) this.nextPlough = now + (240 + 180 * this.random()) * 1000;
      this.scheduleVisitorsOnce(now);
    }
    host.wake();
  }

  private makeLayer(host: StageHost, season: Season): void {
    if (!document.getElementById('wx-css')) {
      const style = document.createElement('style');
      style.id = 'wx-css';
      style.textContent = WEATHER_CSS;
      document.head.append(style);
    }
    const layer = document.createElement('div');
    layer.className = `wx ${season}`;
    layer.setAttribute('aria-hidden', 'true');
    if (season === 'winter') {
      const defs = document.createElementNS(SVG_NS, 'svg');
      defs.setAttribute('width', '0');
      defs.setAttribute('height', '0');
      defs.style.position = 'absolute';
      const gradient = document.createElementNS(SVG_NS, 'linearGradient');
      gradient.id = 'wx-snow-g';
      gradient.setAttribute('x1', '0');
      gradient.setAttribute('y1', '0');
      gradient.setAttribute('x2', '0');
      gradient.setAttribute('y2', '1');
      for (const [offset, colour] of [['0', 'var(--s1)'], ['1', 'var(--s2)']] as const) {
        const stop = document.createElementNS(SVG_NS, 'stop');
        stop.setAttribute('offset', offset);
        stop.setAttribute('stop-color', colour);
        gradient.append(stop);
      }
      const defsElement = document.createElementNS(SVG_NS, 'defs');
      defsElement.append(gradient);
      defs.append(defsElement);
      layer.append(defs);
    }
    host.root.prepend(layer);
    this.layer = layer;
  }

  private tearDown(host: StageHost): void {
    this.nextFrameAt = null;
    this.nextTickAt = null;
    this.later = [];
    this.hover = null;
    for (const view of this.hatted) view.setWeatherHat(null);
    this.hatted.clear();
    this.hideButton(host);
    this.layer?.remove();
    this.layer = null;
    this.canvas = null;
    this.flakes = [];
    this.flakeKey = '';
    this.drifts.clear();
    this.visitors.clear();
    this.ploughRunning = false;
    this.busyAnim = 0;
    this.nextMoment = 0;
    this.nextPlough = 0;
    this.nextVisit = { santa: 0, gift: 0, yeti: 0, penguin: 0 };
  }

  private setLight(host: StageHost): void {
    const hour = this.wallClock().getHours();
    const light = this.light;
    this.light = lightAt(hour);
    this.layer?.classList.toggle('night', this.light === 'night');
    this.layer?.classList.toggle('dusk', this.light === 'dusk');
    // A pile's picture keeps the colours it was drawn in: draw it again in the new light.
    if (this.light !== light) for (const drift of this.drifts.values()) if (drift.canvas) this.place(drift);
    const evening = isEvening(hour);
    if (evening !== this.evening) {
      this.evening = evening;
      if (this.season === 'summer') this.syncFalling(host, true);
    }
  }

  // --- falling things -------------------------------------------------------------------------

  private lowPower(host: StageHost): boolean {
    const cap = host.settings?.fpsCap;
    return (typeof cap === 'number' && cap < 30) || (host.settings?.batterySaver === true && host.envState.onBattery);
  }

  private syncFalling(host: StageHost, restart: boolean): void {
    if (!this.layer || !this.season) return;
    const low = this.lowPower(host) || host.envState.onBattery;
    const { width, height } = host.bounds();
    const intensity = intensityOf(host.settings?.['weatherIntensity']);
    const still = reducedMotion();
    if (this.season === 'winter') {
      const { count, scale } = flakeCount(width, height, FLAKE_BASE[intensity]);
      const wanted = still ? 0 : Math.round(count * (low ? 0.5 : 1));
      const key = `w:${wanted}:${width}x${height}:${low}`;
      if (key !== this.flakeKey) {
        this.flakeKey = key;
        if (!this.canvas) {
          this.canvas = new SnowCanvas(this.random);
          this.layer.append(this.canvas.element);
        }
        this.canvas.resize(width, height);
        this.canvas.setFlakes(wanted, scale);
        this.canvas.step(host.now());
      }
      this.frameMs = this.snowInterval(host, this.canvas?.busy ?? false);
    } else {
      const count = ELEMENT_COUNTS[intensity] * (low ? 0.5 : 1);
      const fps = low ? 8 : 12;
      const key = `e:${still ? 0 : count}:${width}x${height}:${fps}:${this.evening}`;
      if (key !== this.flakeKey) {
        this.flakeKey = key;
        for (const flake of this.flakes) flake.element.remove();
        this.flakes = still ? [] : this.buildFlakes(count, width, height);
        this.flakeStart = host.now();
        this.moveFlakes(host.now(), width, height);
      }
      this.frameMs = 1000 / fps;
    }
    if (restart) this.planFrame(host);
  }

  /** The snow's frame interval: fewer, longer steps where every frame redraws the whole window. */
  private snowInterval(host: StageHost, bitsFlying: boolean): number {
    const drawing = drawsWithDamageTracking() ? 'damage' : drawsWithoutGL() ? 'painted' : 'gl';
    return snowFrameInterval(this.lowPower(host) || host.envState.onBattery, bitsFlying, drawing);
  }

  private buildFlakes(count: number, width: number, height: number): ElementFlake[] {
    const look = this.look!;
    const kinds = this.season === 'summer' && this.evening && look.evening ? look.evening : look.falling;
    const r = this.random;
    const between = (range: [number, number] | undefined): number => (range ? range[0] + (range[1] - range[0]) * r() : 0);
    const flakes: ElementFlake[] = [];
    for (const kind of kinds) {
      const n = Math.max(1, Math.round(count * kind.share));
      const side = r() < 0.5 ? -1 : 1;
      for (let i = 0; i < n; i++) {
        const p = kind.flat ? 0.6 + 0.4 * r() : Math.pow(r(), 2.2);
        const [min, max] = kind.size;
        const w = kind.flat ? between(kind.size) : min * 0.45 + (max * 1.35 - min * 0.45) * p;
        const h = kind.spin ? 0.72 * w : kind.kind === 'bf' ? 0.8 * w : w;
        const opacity = kind.flat ? 0.85 + 0.15 * r() : 0.32 + 0.6 * p + 0.08 * r();
        const crossing = kind.crossing;
        const speed = kind.bob || !crossing ? 0 : (height + 24) / (crossing[1] - (crossing[1] - crossing[0]) * p + 2 * r());
        const drift = between(kind.drift) * (kind.either ? (r() < 0.5 ? -1 : 1) : side);
        const element = document.createElement('div');
        element.className = `wx-f ${kind.kind}`;
        if (kind.colours) element.style.setProperty('--c', kind.colours[Math.floor(r() * kind.colours.length)]!);
        element.style.width = `${w.toFixed(1)}px`;
        element.style.height = `${h.toFixed(1)}px`;
        element.style.opacity = opacity.toFixed(2);
        this.layer!.append(element);
        flakes.push({
          element,
          kind,
          x: r() * width,
          y: kind.bob ? height * (0.1 + 0.8 * r()) : r() * (height + 24),
          speed,
          drift,
          sway: between(kind.sway) * (0.45 + 0.8 * p),
          phase: r() * 2 * Math.PI,
          phaseSpeed: kind.blink ? 0.25 + 0.3 * r() : 0.6 + 0.9 * r(),
          rotation: kind.spin ? r() * 360 : 0,
          spin: kind.spin ? (r() < 0.5 ? -1 : 1) * (40 + 90 * r()) : 0,
          hover: between(kind.bob),
          flipSpeed: between(kind.flip?.speed),
          blinkSpeed: 0.8 + 0.9 * r(),
          opacity,
        });
      }
    }
    return flakes;
  }

  private moveFlakes(now: number, width: number, height: number): void {
    const t = (now - this.flakeStart) / 1000;
    for (const f of this.flakes) {
      const y = f.kind.bob
        ? f.y + Math.sin(1.7 * f.phase + 0.6 * f.phaseSpeed * t) * f.hover
        : ((((f.y + f.speed * t) % (height + 24)) + (height + 24)) % (height + 24)) - 24;
      let x = f.x + f.drift * t + Math.sin(f.phase + f.phaseSpeed * t) * f.sway;
      if (f.drift !== 0) {
        const span = width + 60;
        x = ((((x + 30) % span) + span) % span) - 30;
      }
      let transform = `translate3d(${x.toFixed(1)}px,${y.toFixed(1)}px,0)`;
      if (f.kind.spin) transform += ` rotate(${(f.rotation + f.spin * t).toFixed(1)}deg)`;
      if (f.kind.flip) {
        const c = Math.cos(f.phase + f.flipSpeed * t);
        transform += f.kind.flip.axis === 'x' ? ` scaleX(${(0.3 + 0.7 * Math.abs(c)).toFixed(2)})` : ` scaleY(${(Math.sign(c) * Math.max(0.2, Math.abs(c))).toFixed(2)})`;
      }
      f.element.style.transform = transform;
      if (f.kind.blink) {
        const s = Math.sin(3 * f.phase + f.blinkSpeed * t);
        f.element.style.opacity = (s > 0 ? f.opacity * (0.1 + 0.9 * s * s) : 0.1 * f.opacity).toFixed(2);
      }
    }
  }

  /** Whether anything falls or flies that needs frames. */
  private hasMotion(): boolean {
    if (this.season === 'winter') return (this.canvas?.flakeCount() ?? 0) > 0 || (this.canvas?.busy ?? false);
    return this.flakes.length > 0;
  }

  private planFrame(host: StageHost): void {
    if (this.stopped(host) || host.movementPaused || !this.hasMotion()) {
      this.nextFrameAt = null;
      if (host.movementPaused) this.canvas?.pause();
      return;
    }
    this.nextFrameAt = host.now() + this.frameMs;
  }

  private frame(host: StageHost, now: number): void {
    const { width, height } = host.bounds();
    if (this.season === 'winter' && this.canvas) {
      this.canvas.step(now);
      this.frameMs = this.snowInterval(host, this.canvas.busy);
    } else {
      this.moveFlakes(now, width, height);
    }
    this.planFrame(host);
  }

  private addBits(host: StageHost, bits: Bit[]): void {
    if (!this.canvas || bits.length === 0) return;
    this.canvas.addBits(bits);
    this.frameMs = this.snowInterval(host, true);
    if (this.nextFrameAt === null || this.nextFrameAt > host.now() + this.frameMs) this.planFrame(host);
    host.wake();
  }

  // --- drifts ---------------------------------------------------------------------------------

  platformsChanged(host: StageHost): void {
    const look = this.look;
    if (!look || !this.layer) return;
    const old = [...this.drifts.values()];
    const wanted = wantedDrifts(host.platformList, host.bounds(), look);
    const { reused, dropped } = refitDrifts(old, wanted);
    const next = new Map<string, Drift>();
    wanted.forEach((want, index) => {
      const found = reused[index]!;
      let drift: Drift;
      if (found >= 0) {
        drift = old[found]!;
        if (drift.depth >= 3 && !this.layer!.classList.contains('hidden')) {
          for (const part of uncoveredParts(drift, want)) this.dropSnow(host, drift, part.x0, part.x1, 0, false);
        }
        Object.assign(drift, { key: want.key, win: want.win, x: want.x, y: want.y, w: want.w, max: want.max });
      } else {
        drift = this.newDrift(want, look);
      }
      next.set(drift.key, drift);
      this.place(drift);
    });
    for (const index of dropped) {
      const drift = old[index]!;
      const moved = wanted.find((want) => want.win === drift.win);
      if (drift.depth >= 3 && !this.layer.classList.contains('hidden')) {
        this.dropSnow(host, drift, drift.x, drift.x + drift.w, dropDirection(drift.x, moved ? moved.x : null), true);
      }
      drift.element.remove();
      drift.man?.remove();
    }
    this.drifts.clear();
    for (const [key, drift] of next) this.drifts.set(key, drift);
  }

  private newDrift(want: { key: string; win: string; x: number; y: number; w: number; max: number }, look: SeasonLook): Drift {
    const element = document.createElement('div');
    element.className = 'wx-p';
    const depth = want.key === 'floor' ? want.max * FLOOR_START_SHARE : Math.min(want.max, look.newDepth(this.random));
    const drift: Drift = { ...want, depth, element, canvas: null, svg: null, man: null, seed: Math.floor(this.random() * 2 ** 32) >>> 0, drawn: '' };
    if (this.season === 'winter') {
      element.classList.add('wx-s');
      const canvas = document.createElement('canvas');
      if (typeof Path2D === 'function' && canvas.getContext('2d')) drift.canvas = canvas;
      else drift.svg = document.createElementNS(SVG_NS, 'svg');
      element.append(drift.canvas ?? drift.svg!);
    } else {
      this.decorate(drift);
    }
    this.layer!.prepend(element);
    return drift;
  }

  private decorate(drift: Drift): void {
    const r = this.random;
    const mounds = Math.max(1, Math.floor(drift.w / 70));
    for (let i = 0; i < mounds; i++) {
      const mound = document.createElement('div');
      mound.className = 'wx-mound';
      const width = 30 + 50 * r();
      mound.style.width = `${width.toFixed(0)}px`;
      mound.style.height = `${(60 + 50 * r()).toFixed(0)}%`;
      mound.style.left = `calc(${(((i + 0.5) / mounds) * 100).toFixed(1)}% - ${(width / 2).toFixed(0)}px)`;
      drift.element.append(mound);
    }
    const sparkles = Math.max(1, Math.floor(drift.w / 160));
    for (let i = 0; i < sparkles; i++) {
      const spark = document.createElement('div');
      spark.className = 'wx-spark';
      spark.style.left = `${(r() * 100).toFixed(1)}%`;
      spark.style.top = `${(r() * 60).toFixed(1)}%`;
      drift.element.append(spark);
    }
    if (drift.key !== 'floor') {
      const drips = Math.max(1, Math.floor(drift.w / 90));
      for (let i = 0; i < drips; i++) {
        const drip = document.createElement('div');
        drip.className = 'wx-drip';
        drip.style.left = `${(r() * 100).toFixed(1)}%`;
        drip.style.height = `${(5 + 9 * r()).toFixed(0)}px`;
        drift.element.append(drip);
      }
    }
  }

  private place(drift: Drift): void {
    const e = Math.max(0, Math.min(drift.max, drift.depth));
    const style = drift.element.style;
    style.left = `${drift.x - 2}px`;
    style.top = `${drift.y - e}px`;
    style.width = `${drift.w + 4}px`;
    style.height = `${e + 2}px`;
    drift.element.classList.toggle('invisible', e < 1);
    drift.element.classList.toggle('thin', e < 9);
    if ((drift.canvas || drift.svg) && e >= 1) {
      const key = `${Math.round(drift.w)}:${Math.round(e * 2) / 2}:${this.light}`;
      if (key !== drift.drawn) {
        drift.drawn = key;
        const depth = Math.round(e * 2) / 2;
        const w = Math.round(drift.w);
        const parts = pileShape(w, depth, drift.seed, drift.key !== 'floor');
        if (drift.canvas) {
          drawPileCanvas(drift.canvas, parts, w, depth, this.pileColours(), Math.min(2, Math.max(1, window.devicePixelRatio || 1)));
        } else if (drift.svg) {
          drift.svg.setAttribute('width', String(w + 4));
          drift.svg.setAttribute('height', String(Math.ceil(depth) + 2));
          drift.svg.setAttribute('viewBox', `-2 0 ${w + 4} ${Math.ceil(depth) + 2}`);
          drawPile(drift.svg, parts);
        }
      }
    }
    if (drift.man) drift.man.style.top = `${drift.y + 4 - drift.man.offsetHeight}px`;
  }

  /** The winter layer's pile colours in the light of the moment. */
  private pileColours(): PileColours {
    const style = this.layer ? getComputedStyle(this.layer) : null;
    const read = (name: string) => style?.getPropertyValue(name).trim() ?? '';
    return { shadow: read('--sh'), top: read('--s1'), bottom: read('--s2'), rim: read('--rim'), dent: read('--dk'), ice: read('--ic') };
  }

  /** Snow sliding off the span x0..x1 of a drift; `whole` when the drift goes entirely. */
  private dropSnow(host: StageHost, drift: Drift, x0: number, x1: number, dir: number, whole: boolean): void {
    if (!this.layer || reducedMotion()) return;
    const top = drift.y - drift.depth;
    if (this.season === 'winter') {
      this.addBits(host, crumbs(x0, x1, top, drift.depth, dir, this.random));
    } else {
      const n = Math.min(16, (whole ? 4 : 1) + Math.floor((x1 - x0) / 60));
      const bottom = host.bounds().height;
      for (let i = 0; i < n; i++) {
        const clump = document.createElement('div');
        clump.className = 'wx-crumb';
        const size = 3 + 5 * this.random();
        clump.style.width = clump.style.height = `${size.toFixed(1)}px`;
        const x = x0 + this.random() * (x1 - x0);
        clump.style.left = `${x}px`;
        clump.style.top = `${top}px`;
        this.layer.append(clump);
        const fall = Math.min(260 + 220 * this.random(), bottom + 30 - top);
        const dx = (this.random() - 0.5) * 60 + dir * (90 + 160 * this.random()) * (1.4 - size / Math.max(4, drift.depth));
        void animate(clump, [{ transform: 'translate(0,0)' }, { transform: `translate(${dx}px,${fall}px) rotate(${this.random() * 360}deg)`, opacity: 0 }], 800 + 600 * this.random(), 'ease-in').then(() =>
          clump.remove(),
        );
      }
    }
    const man = drift.man;
    if (man) {
      const centre = man.offsetLeft + man.offsetWidth / 2;
      if (whole || (centre >= x0 && centre <= x1)) {
        drift.man = null;
        void animate(man, [{ transform: 'none' }, { transform: 'translate(0,240px) rotate(70deg)', opacity: 0 }], 1000, 'ease-in').then(() => man.remove());
      }
    }
  }

  // --- tick, hats, moments ----------------------------------------------------------------------

  private tick(host: StageHost, now: number): void {
    this.nextTickAt = this.stopped(host) ? null : now + WEATHER_TICK_MS;
    this.setLight(host);
    const dt = Math.min(10, (now - this.lastTick) / 1000);
    this.lastTick = now;
    const growth = GROWTH_PER_SECOND[intensityOf(host.settings?.['weatherIntensity'])];
    for (const drift of this.drifts.values()) {
      if (drift.depth >= drift.max) continue;
      drift.depth = Math.min(drift.max, drift.depth + growth * dt * (0.7 + 0.6 * this.random()));
      this.place(drift);
    }
    this.syncHats(host);
    if (this.season === 'winter') this.runVisitors(host, now);
    if ((this.season === 'winter' || this.season === 'autumn') && now >= this.nextPlough) {
      this.nextPlough = now + (this.plough(host, false) ? (1080 + 600 * this.random()) * 1000 : 60_000);
    }
    if (now >= this.nextMoment) {
      this.nextMoment = now + (this.moment(host) ? (45 + 75 * this.random()) * 1000 : 8000);
    }
  }

  private playAllowed(host: StageHost): boolean {
    const settings = host.settings;
    return !!settings && settings['weatherPlay'] !== false && settings.characterInteractions !== false;
  }

  private hostBusy(host: StageHost): boolean {
    if (host.scenes.some((scene) => scene !== this && scene.busy?.() === true)) return true;
    return host.ownViews.some((view) => host.scenes.some((scene) => scene.blocksTips?.(view.id) === true));
  }

  private syncHats(host: StageHost): void {
    const hat = this.season && this.playAllowed(host) ? SEASON_LOOKS[this.season].hat : null;
    for (const view of [...this.hatted]) {
      if (!hat || !host.views.has(view.id)) {
        view.setWeatherHat(null);
        this.hatted.delete(view);
      }
    }
    if (!hat) return;
    for (const view of host.ownViews) {
      if (view.weatherHat === hat) continue;
      view.setWeatherHat(hat);
      this.hatted.add(view);
    }
  }

  private lang(host: StageHost): Lang {
    return host.locale;
  }

  private pick<T>(list: readonly T[]): T {
    return list[Math.min(list.length - 1, Math.floor(this.random() * list.length))]!;
  }

  private sayLine(host: StageHost, view: OverlayView, group: LineGroup): void {
    const lines = this.season ? SEASON_LINES[this.season][group] : undefined;
    if (lines) host.showTip(view.id, this.pick(lines[this.lang(host)]), 'say');
  }

  private saySome(host: StageHost, view: OverlayView, lines: Record<Lang, readonly string[]>): void {
    host.showTip(view.id, this.pick(lines[this.lang(host)]), 'say');
  }

  private track(name: string): void {
    const level = this.host?.settings?.['weatherIntensity'];
    void ipc.track(name, null, { season: this.season ?? 'none', level: typeof level === 'string' ? level : 'normal' }).catch(() => undefined);
  }

  private after(host: StageHost, ms: number, run: () => void): Later {
    const item = { at: host.now() + ms, run };
    this.later.push(item);
    host.wake();
    return item;
  }

  private cancel(item: Later | null | undefined): void {
    if (item) this.later = this.later.filter((other) => other !== item);
  }

  private driftUnder(rect: Rect): Drift | null {
    const centre = rect.x + rect.width / 2;
    const feet = rect.y + rect.height;
    let best: Drift | null = null;
    for (const drift of this.drifts.values()) {
      if (centre < drift.x || centre > drift.x + drift.w || Math.abs(drift.y - feet) > 14) continue;
      if (!best || drift.y < best.y) best = drift;
    }
    return best;
  }

  private candidates(host: StageHost): OverlayView[] {
    return host.ownViews.filter((view) => view.canPlayOutside);
  }

  private animating(host: StageHost): boolean {
    return host.now() < this.busyAnim;
  }

  /** A weather moment; answers whether one took place. */
  moment(host: StageHost): boolean {
    if (!this.playAllowed(host) || this.hostBusy(host) || this.animating(host)) return false;
    const candidates = this.candidates(host);
    if (candidates.length === 0) return false;
    const r = this.random();
    if (r < 0.5 && this.snowballFight(host, candidates)) return true;
    if (r < 0.85 && this.build(host, candidates)) return true;
    const view = this.pick(candidates);
    const night = this.evening && this.season && SEASON_LINES[this.season].night;
    this.sayLine(host, view, night ? 'night' : 'ambient');
    return true;
  }

  private figureCount(): number {
    let n = 0;
    for (const drift of this.drifts.values()) if (drift.man) n++;
    return n;
  }

  private makeFigure(drift: Drift, x: number, width: number): HTMLElement {
    const look = this.look!;
    const figure = document.createElement('div');
    figure.className = 'wx-man';
    const height = Math.round(width * look.build.aspect);
    figure.style.width = `${width}px`;
    figure.style.height = `${height}px`;
    figure.style.left = `${Math.round(x - width / 2)}px`;
    figure.style.top = `${drift.y + 4 - height}px`;
    const img = document.createElement('img');
    img.alt = '';
    img.src = `${ART_URL}${look.build.art}.svg`;
    figure.append(img);
    this.layer!.append(figure);
    drift.man = figure;
    return figure;
  }

  private cheerAt(view: OverlayView, x: number): void {
    const rect = view.rect();
    view.face(x >= rect.x + rect.width / 2 ? 1 : -1);
    view.tryStates(PLAY_STATES);
  }

  private build(host: StageHost, candidates: OverlayView[]): boolean {
    const look = this.look!;
    if (this.figureCount() >= MAX_FIGURES) return false;
    const shuffled = [...candidates].sort(() => this.random() - 0.5);
    for (const view of shuffled) {
      const rect = view.rect();
      const drift = this.driftUnder(rect);
      if (!drift || drift.man || drift.depth < look.build.minDepth || (look.build.floorOnly && drift.key !== 'floor')) continue;
      const size = Math.round(Math.min(150, Math.max(44, rect.height * look.build.scale)));
      const right = rect.x + rect.width + 6 + size <= drift.x + drift.w;
      const x = right ? rect.x + rect.width + 6 + size / 2 : rect.x - 6 - size / 2;
      if (x - size / 2 < drift.x - 4 || x + size / 2 > drift.x + drift.w + 4) continue;
      const figure = this.makeFigure(drift, x, size);
      if (this.season === 'winter') {
        void animate(figure, [{ clipPath: 'inset(100% 0 0 0)' }, { clipPath: 'inset(66% 0 0 0)', offset: 0.33 }, { clipPath: 'inset(33% 0 0 0)', offset: 0.66 }, { clipPath: 'inset(0 0 0 0)' }], 1200);
      } else {
        void animate(figure, [{ transform: 'scale(.2)', transformOrigin: '50% 100%' }, { transform: 'scale(1.08)', offset: 0.8 }, { transform: 'scale(1)' }], 1200, 'ease-out');
      }
      this.cheerAt(view, x);
      this.sayLine(host, view, 'build');
      this.busyAnim = host.now() + 4000;
      this.track('weather_build');
      return true;
    }
    return false;
  }

  private snowballFight(host: StageHost, candidates: OverlayView[]): boolean {
    if (reducedMotion() || candidates.length < 2) return false;
    for (let i = 0; i < candidates.length; i++) {
      for (let j = i + 1; j < candidates.length; j++) {
        const a = candidates[i]!.rect();
        const b = candidates[j]!.rect();
        const feet = Math.abs(a.y + a.height - (b.y + b.height));
        const apart = Math.abs(a.x + a.width / 2 - (b.x + b.width / 2));
        if (feet > 40 || apart < 70 || apart > 640) continue;
        const [thrower, target] = this.random() < 0.5 ? [candidates[i]!, candidates[j]!] : [candidates[j]!, candidates[i]!];
        this.throwBall(host, thrower, target, true);
        this.busyAnim = host.now() + 6000;
        this.track('weather_throw');
        return true;
      }
    }
    return false;
  }

  private throwBall(host: StageHost, thrower: OverlayView, target: OverlayView, answer: boolean): void {
    const from = thrower.rect();
    const to = target.rect();
    const dir = to.x + to.width / 2 >= from.x + from.width / 2 ? 1 : -1;
    thrower.face(dir);
    thrower.tryStates(['throw', 'attack', 'special', 'jump', 'happy']);
    if (this.random() < 0.5) this.sayLine(host, thrower, 'throw');
    const x0 = from.x + from.width / 2 + dir * from.width * 0.3;
    const y0 = from.y + from.height * 0.35;
    const x1 = to.x + to.width / 2;
    const y1 = to.y + to.height * 0.4;
    const apex = 60 + 0.18 * Math.abs(x1 - x0);
    const ball = document.createElement('div');
    ball.className = 'wx-ball';
    ball.style.left = `${x0 - 5}px`;
    ball.style.top = `${y0 - 5}px`;
    this.layer!.append(ball);
    const frames: Keyframe[] = [];
    for (let k = 0; k <= 10; k++) {
      const s = k / 10;
      const x = (x1 - x0) * s;
      const y = (y1 - y0) * s - 4 * apex * s * (1 - s);
      frames.push({ transform: `translate(${x.toFixed(1)}px,${y.toFixed(1)}px)` });
    }
    void animate(ball, frames, 650);
    this.after(host, 650, () => {
      ball.remove();
      if (this.season === 'winter') this.addBits(host, puff(x1, y1, 9, -dir, 1, this.random));
      target.face(-dir);
      target.tryStates(['hit', 'oops', 'dizzy', 'surprised', 'fall']);
      this.sayLine(host, target, 'hit');
      if (answer && this.random() < 0.7) {
        this.after(host, 1300, () => {
          if (this.layer && !this.hostBusy(host) && host.views.has(target.id) && host.views.has(thrower.id)) this.throwBall(host, target, thrower, false);
        });
      }
    });
  }

  // --- pointer ---------------------------------------------------------------------------------

  private overWindow(host: StageHost, x: number, y: number): boolean {
    return host.windowRects.some(([wx = 0, wy = 0, ww = 0, wh = 0]) => x >= wx && x < wx + ww && y >= wy && y < wy + wh);
  }

  cursor(host: StageHost): void {
    const look = this.look;
    const pointer = host.cursorPos;
    if (!look || !this.layer || this.stopped(host) || !pointer) return;
    if (this.button && this.buttonDrift) {
      const box = this.button.getBoundingClientRect();
      const cx = box.left + box.width / 2;
      const near = Math.abs(pointer.x - cx) <= 70 && pointer.y >= box.top - 40 && pointer.y <= this.buttonDrift.y + 30;
      if (!near) this.hideButton(host);
      return;
    }
    this.trail(host, pointer.x, pointer.y);
    if (!look.button || this.overWindow(host, pointer.x, pointer.y)) return this.cancelHover();
    const drift = [...this.drifts.values()].find(
      (d) =>
        !d.man &&
        d.depth >= look.build.minDepth &&
        (!look.build.floorOnly || d.key === 'floor') &&
        pointer.x >= d.x + 20 &&
        pointer.x <= d.x + d.w - 20 &&
        pointer.y >= d.y - d.depth - 22 &&
        pointer.y <= d.y + 4,
    );
    if (!drift) return this.cancelHover();
    if (this.hover && this.hover.key === drift.key && Math.hypot(pointer.x - this.hover.x, pointer.y - this.hover.y) <= HOVER_TOLERANCE) return;
    this.cancelHover();
    const at = this.after(host, HOVER_DELAY_MS, () => {
      this.hover = null;
      this.showButton(host, drift, pointer.x, pointer.y);
    });
    this.hover = { key: drift.key, x: pointer.x, y: pointer.y, at };
  }

  private cancelHover(): void {
    this.cancel(this.hover?.at);
    this.hover = null;
  }

  private trail(host: StageHost, x: number, y: number): void {
    if (reducedMotion()) return;
    const now = host.now();
    if (now - this.lastTrail.at < TRAIL_GAP_MS) return;
    const moved = Number.isNaN(this.lastTrail.x) ? Infinity : Math.hypot(x - this.lastTrail.x, y - this.lastTrail.y);
    if (moved <= 6) return;
    const dir = Number.isNaN(this.lastTrail.x) ? 0 : Math.sign(x - this.lastTrail.x);
    this.lastTrail = { at: now, x, y };
    const drift = [...this.drifts.values()].find((d) => d.depth >= 3 && y >= d.y - d.depth - 2 && y <= d.y + 2 && x >= d.x && x <= d.x + d.w);
    if (!drift) return;
    if (this.season === 'winter') {
      this.addBits(host, puff(x, y, 7, dir, 0.8, this.random));
    } else {
      for (let i = 0; i < 3; i++) {
        const crumb = document.createElement('div');
        crumb.className = 'wx-crumb';
        crumb.style.left = `${x}px`;
        crumb.style.top = `${y}px`;
        this.layer!.append(crumb);
        const side = (dir || (this.random() < 0.5 ? -1 : 1)) * (8 + 22 * this.random());
        const far = side + Math.sign(side) * (14 + 28 * this.random());
        void animate(crumb, [{ transform: 'translate(0,0)' }, { transform: `translate(${side}px,-10px)`, offset: 0.4 }, { transform: `translate(${far}px,14px)`, opacity: 0 }], 520 + 260 * this.random(), 'ease-out').then(() =>
          crumb.remove(),
        );
      }
    }
    drift.depth = Math.max(1.5, drift.depth - 0.25);
    this.place(drift);
  }

  private showButton(host: StageHost, drift: Drift, x: number, y: number): void {
    const look = this.look;
    if (!look?.button || !this.layer || !this.drifts.has(drift.key) || drift.man) return;
    const label = look.button.label[this.lang(host)];
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'wx-build';
    button.textContent = look.button.emoji;
    button.title = label;
    button.dataset['label'] = label;
    button.setAttribute('aria-label', label);
    const left = x - drift.x > drift.x + drift.w - x;
    if (left) button.classList.add('is-left');
    button.style.left = `${x + (left ? -33 : 33) - 17}px`;
    button.style.top = `${Math.max(drift.y - drift.depth - 26, y - 17) - 17}px`;
    button.addEventListener('pointerdown', (event) => event.stopPropagation());
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      this.hideButton(host);
      this.userBuild(host, drift, x);
    });
    host.root.append(button);
    this.button = button;
    this.buttonDrift = drift;
    this.buttonHide = this.after(host, BUTTON_HIDE_MS, () => {
      if (this.button === button) this.hideButton(host);
    });
    host.layoutChanged(true);
  }

  private hideButton(host: StageHost): void {
    if (!this.button) return;
    this.cancel(this.buttonHide);
    this.buttonHide = null;
    this.button.remove();
    this.button = null;
    this.buttonDrift = null;
    host.layoutChanged(true);
  }

  private userBuild(host: StageHost, drift: Drift, x: number): void {
    const look = this.look;
    if (!look || !this.layer || drift.man) return;
    const width = look.build.userWidth;
    const centre = Math.max(drift.x + width / 2, Math.min(drift.x + drift.w - width / 2, x));
    drift.depth = Math.max(0.6 * look.build.minDepth, 0.75 * drift.depth);
    this.place(drift);
    const figure = this.makeFigure(drift, centre, width);
    void animate(figure, [{ transform: 'scale(.2)', transformOrigin: '50% 100%' }, { transform: 'scale(1)' }], 1000, 'ease-out');
    if (this.season === 'winter') this.addBits(host, puff(centre, drift.y - drift.depth, 12, 0, 1, this.random));
    if (this.playAllowed(host) && !this.hostBusy(host)) {
      const near = this.candidates(host)
        .filter((view) => this.driftUnder(view.rect()) === drift)
        .sort((a, b) => Math.abs(a.rect().x - centre) - Math.abs(b.rect().x - centre))[0];
      if (near) {
        this.cheerAt(near, centre);
        this.sayLine(host, near, 'build');
      }
    }
    this.track('weather_build_user');
  }

  // --- clicks and clearing ----------------------------------------------------------------------

  characterClicked(view: OverlayView, host: StageHost): boolean {
    const look = this.look;
    if (!look || !this.layer || this.stopped(host)) return false;
    if (!look.tool) {
      const click = this.season ? SEASON_LINES[this.season].click : undefined;
      if (click && !this.evening && this.playAllowed(host) && this.random() <= 0.4) {
        view.tryStates(['tired', 'sad', 'idle']);
        view.flashEmote('sweat', 2200);
        this.saySome(host, view, click);
        return true;
      }
      return false;
    }
    const rect = view.rect();
    const drift = this.driftUnder(rect);
    if (!drift || drift.depth < 6 || reducedMotion()) return false;
    const tool = document.createElement('div');
    tool.className = 'wx-tool';
    tool.textContent = look.tool;
    tool.style.left = `${rect.x + rect.width * 0.75}px`;
    tool.style.top = `${drift.y - 30}px`;
    this.layer.append(tool);
    void animate(tool, [{ transform: 'rotate(-30deg)' }, { transform: 'rotate(40deg)' }, { transform: 'rotate(-30deg)' }, { transform: 'rotate(40deg)' }], 1600).then(() => tool.remove());
    const start = drift.depth;
    for (let i = 0; i < 4; i++) {
      this.after(host, 250 + 320 * i, () => {
        const side = i % 2 === 0 ? -1 : 1;
        const x = rect.x + rect.width / 2 + side * (20 + 18 * i);
        if (this.season === 'winter') this.addBits(host, puff(x, drift.y - drift.depth, 7, side, 1, this.random));
        drift.depth = Math.max(1.5, start * (1 - (i + 1) / 4));
        this.place(drift);
      });
    }
    view.tryStates(['happy', 'cheer', 'jump']);
    this.sayLine(host, view, 'clearing');
    this.track('weather_shovel');
    return true;
  }

  callCleaner(host: StageHost, overlayId: string): boolean {
    if (this.season !== 'winter' && this.season !== 'autumn') return false;
    if (!this.plough(host, true)) return false;
    const view = host.ownViews.find((own) => own.id === overlayId);
    if (view) {
      view.tryStates(['happy', 'cheer', 'jump']);
      this.saySome(host, view, CLEANER_LINES[this.season]);
    }
    this.track('weather_clean_called');
    return true;
  }

  /** Sends the plough (or leaf sweeper) across the floor drift; answers whether it came. */
  plough(host: StageHost, called: boolean): boolean {
    const floor = this.drifts.get('floor');
    const season = this.season;
    if (season !== 'winter' && season !== 'autumn') return false;
    if (!this.layer || this.ploughRunning || this.stopped(host) || !floor || this.hostBusy(host) || reducedMotion()) return false;
    if (!called && floor.depth < 0.6 * floor.max) return false;
    const { width } = host.bounds();
    const fromLeft = this.random() < 0.5;
    const dir = fromLeft ? 1 : -1;
    const vehicle = document.createElement('div');
    vehicle.className = `wx-plow${fromLeft ? '' : ' flip'}`;
    vehicle.style.width = '150px';
    vehicle.style.height = '80px';
    vehicle.style.top = `${floor.y - 78}px`;
    const img = document.createElement('img');
    img.alt = '';
    img.src = `${ART_URL}${season === 'winter' ? 'snowplough' : 'leafsweeper'}.svg`;
    vehicle.append(img);
    this.layer.append(vehicle);
    this.ploughRunning = true;
    const ms = Math.min(15_000, ((width + 300) / 150) * 1000);
    this.busyAnim = Math.max(this.busyAnim, host.now() + ms);
    const start = fromLeft ? -150 : width;
    const end = fromLeft ? width + 150 : -300;
    void animate(vehicle, [{ transform: `translateX(${start}px)` }, { transform: `translateX(${end}px)` }], ms);
    // The blade (36 px ahead of the front) wipes the floor drift as it goes.
    const bladeAt = (t: number): number => {
      const front = start + (end - start) * t + (fromLeft ? 150 : 0);
      return front + dir * 36;
    };
    void animate(floor.element, [{ clipPath: 'inset(0 0 0 0)' }, { clipPath: fromLeft ? 'inset(0 0 0 100%)' : 'inset(0 100% 0 0)' }], ms);
    const onDrift = host.ownViews.filter((view) => this.driftUnder(view.rect()) === floor);
    if (!called && onDrift[0]) this.saySome(host, onDrift[0], PLOUGH_LINES[season]);
    for (const view of onDrift) {
      const rect = view.rect();
      const centre = rect.x + rect.width / 2;
      const t = Math.max(0, Math.min(1, (centre - bladeAt(0)) / (bladeAt(1) - bladeAt(0))));
      this.after(host, Math.max(0, t * ms - 250), () => {
        view.tryStates(['jump', 'surprised', 'happy']);
        view.flashEmote('exclaim', 1400);
      });
    }
    if (floor.man) {
      const man = floor.man;
      const centre = man.offsetLeft + man.offsetWidth / 2;
      const t = Math.max(0, Math.min(1, (centre - bladeAt(0)) / (bladeAt(1) - bladeAt(0))));
      this.after(host, t * ms, () => {
        if (floor.man === man) floor.man = null;
        void animate(man, [{ transform: 'none' }, { transform: `translate(${dir * 260}px,0) rotate(${dir * 80}deg)`, opacity: 0 }], 900).then(() => man.remove());
      });
    }
    const gap = season === 'winter' ? 110 : 280;
    for (let at = 0; at < ms; at += gap) {
      this.after(host, at, () => {
        if (season === 'winter') this.addBits(host, puff(bladeAt(at / ms), floor.y - 4, 4, dir, 0.9, this.random));
      });
    }
    this.after(host, ms, () => {
      vehicle.remove();
      this.ploughRunning = false;
      floor.depth = Math.min(floor.depth, 2);
      floor.element.getAnimations?.().forEach((animation) => animation.cancel());
      // The wipe's last frame hides the whole drift; the thin snow left behind shows again.
      floor.element.style.clipPath = '';
      this.place(floor);
    });
    this.track('weather_plow');
    return true;
  }

  // --- winter visitors ------------------------------------------------------------------------

  private scheduleVisitorsOnce(now: number): void {
    if (this.nextVisit.santa !== 0) return;
    const r = this.random;
    this.nextVisit = {
      santa: now + (150 + 120 * r()) * 1000,
      gift: now + (240 + 180 * r()) * 1000,
      yeti: now + (360 + 240 * r()) * 1000,
      penguin: now + (480 + 300 * r()) * 1000,
    };
  }

  private runVisitors(host: StageHost, now: number): void {
    const again: Record<Visitor, [number, number, number]> = {
      santa: [420, 720, 45],
      gift: [330, 600, 45],
      yeti: [900, 1500, 60],
      penguin: [780, 1320, 60],
    };
    for (const visitor of ['santa', 'gift', 'yeti', 'penguin'] as const) {
      if (now < this.nextVisit[visitor]) continue;
      const [min, max, retry] = again[visitor];
      this.nextVisit[visitor] = now + (this.visit(host, visitor) ? (min + (max - min) * this.random()) * 1000 : retry * 1000);
    }
  }

  private visitorElement(className: string, art: string, width: number, height: number): HTMLElement {
    const element = document.createElement('div');
    element.className = className;
    element.style.width = `${width}px`;
    element.style.height = `${height}px`;
    const img = document.createElement('img');
    img.alt = '';
    img.src = `${ART_URL}${art}.svg`;
    element.append(img);
    this.layer!.append(element);
    this.visitors.add(element);
    return element;
  }

  private dismiss(element: HTMLElement): void {
    element.remove();
    this.visitors.delete(element);
  }

  /** Starts one winter visitor; answers whether it came. */
  visit(host: StageHost, visitor: Visitor): boolean {
    if (this.season !== 'winter' || !this.layer || this.stopped(host) || this.hostBusy(host) || !this.playAllowed(host) || reducedMotion()) return false;
    const floor = this.drifts.get('floor');
    if ((visitor === 'yeti' || visitor === 'penguin') && (!floor || this.visitors.size > 0)) return false;
    const { width, height } = host.bounds();
    const players = this.candidates(host);
    const fromLeft = this.random() < 0.5;
    const dir = fromLeft ? 1 : -1;
    const cheer = (view: OverlayView | undefined, states: string[], lines: Record<Lang, readonly string[]>): void => {
      if (!view || !host.views.has(view.id)) return;
      view.tryStates(states);
      this.saySome(host, view, lines);
    };
    if (visitor === 'santa') {
      const sleigh = this.visitorElement(`wx-santa${fromLeft ? '' : ' flip'}`, 'santa', 300, 104);
      const y = height * (0.08 + 0.14 * this.random());
      sleigh.style.top = `${y}px`;
      const ms = ((width + 300) / 170) * 1000;
      const start = fromLeft ? -300 : width;
      const end = fromLeft ? width : -300;
      const frames: Keyframe[] = [];
      for (let k = 0; k <= 12; k++) {
        const s = k / 12;
        const bob = Math.sin(s * 3 * Math.PI) * 22;
        frames.push({ transform: `translate(${(start + (end - start) * s).toFixed(0)}px,${bob.toFixed(1)}px) rotate(${(Math.cos(s * 3 * Math.PI) * 4).toFixed(1)}deg)` });
      }
      void animate(sleigh, frames, ms).then(() => this.dismiss(sleigh));
      for (let at = 0; at < ms; at += 260) {
        this.after(host, at, () => {
          const x = start + (end - start) * (at / ms) + 150;
          this.addBits(host, puff(x, y + 80, 3, -dir, 0.6, this.random));
        });
      }
      if (this.random() < 0.7 && players.length > 0) {
        const view = this.pick(players);
        this.after(host, ms * 0.35, () => cheer(view, ['happy', 'cheer', 'wave', 'jump'], VISITOR_LINES.santa));
      }
      this.track('weather_santa');
      return true;
    }
    if (!floor) return false;
    const surface = floor.y - floor.depth;
    if (visitor === 'gift') {
      const onFloor = players.filter((view) => this.driftUnder(view.rect()) === floor);
      const friend = onFloor.length > 0 ? this.pick(onFloor) : undefined;
      let stopX: number;
      let side: number;
      if (friend) {
        const rect = friend.rect();
        side = rect.x + rect.width / 2 < width / 2 ? -1 : 1;
        stopX = side < 0 ? rect.x - 26 - 46 : rect.x + rect.width + 26;
      } else {
        side = fromLeft ? -1 : 1;
        stopX = width * (0.3 + 0.4 * this.random());
      }
      const startX = side < 0 ? -46 : width;
      const elf = this.visitorElement(`wx-elf${side > 0 ? ' flip' : ''}`, 'elf', 46, 82);
      elf.style.top = `${surface - 82 + 4}px`;
      const walkMs = (Math.abs(stopX - startX) / 90) * 1000;
      void animate(elf, [{ transform: `translateX(${startX}px)` }, { transform: `translateX(${stopX}px)` }], walkMs);
      this.after(host, walkMs, () => {
        const gift = this.visitorElement('wx-gift', 'gift', 24, 24);
        gift.style.left = `${stopX + (side < 0 ? 46 : -24)}px`;
        gift.style.top = `${surface - 24 + 4}px`;
        void animate(gift, [{ transform: 'scale(0)' }, { transform: 'scale(1.2)', offset: 0.7 }, { transform: 'scale(1)' }], 500);
        if (friend) {
          friend.face(side);
          cheer(friend, PLAY_STATES, VISITOR_LINES.gift);
        }
        this.after(host, 1400, () => {
          void animate(elf, [{ transform: `translateX(${stopX}px)` }, { transform: `translateX(${startX}px)` }], walkMs).then(() => this.dismiss(elf));
        });
        this.after(host, 22_000, () => {
          void animate(gift, [{ opacity: 1 }, { opacity: 0 }], 600).then(() => this.dismiss(gift));
        });
      });
      this.track('weather_elf');
      return true;
    }
    const run = (className: string, art: string, w: number, h: number, speed: number, offset: number): { element: HTMLElement; ms: number } => {
      const element = this.visitorElement(`${className}${fromLeft ? '' : ' flip'}`, art, w, h);
      element.style.top = `${surface - h + 6}px`;
      const start = fromLeft ? -w - offset : width + offset;
      const end = fromLeft ? width + 300 : -w - 300;
      const ms = (Math.abs(end - start) / speed) * 1000;
      void animate(element, [{ transform: `translateX(${start}px)` }, { transform: `translateX(${end}px)` }], ms).then(() => this.dismiss(element));
      return { element, ms };
    };
    const kick = (ms: number, every: number): void => {
      for (let at = 0; at < ms; at += every) {
        this.after(host, at, () => {
          const x = fromLeft ? -60 + ((width + 360) * at) / ms : width + 60 - ((width + 360) * at) / ms;
          this.addBits(host, puff(x, surface, 4, -dir, 0.8, this.random));
        });
      }
    };
    const onFloorOrAny = (chance: number): OverlayView | undefined => {
      const onFloor = players.filter((view) => this.driftUnder(view.rect()) === floor);
      if (onFloor.length > 0) return this.pick(onFloor);
      return players.length > 0 && this.random() < chance ? this.pick(players) : undefined;
    };
    if (visitor === 'yeti') {
      const snowman = run('wx-run', 'snowman-run', 60, 80, 220, 0);
      const yeti = run('wx-yeti', 'yeti', 84, 94, 220, 150);
      const ms = Math.min(12_000, Math.max(snowman.ms, yeti.ms));
      this.busyAnim = Math.max(this.busyAnim, host.now() + ms);
      kick(ms, 280);
      const witness = onFloorOrAny(0.6);
      this.after(host, ms * 0.3, () => cheer(witness, ['surprised', 'scared', 'jump', 'happy'], VISITOR_LINES.yeti));
      this.track('weather_yeti');
      return true;
    }
    const penguin = run('wx-peng', 'penguin', 96, 44, 300, 0);
    const ms = Math.min(10_000, penguin.ms);
    this.busyAnim = Math.max(this.busyAnim, host.now() + ms);
    kick(ms, 220);
    const fan = onFloorOrAny(1);
    this.after(host, ms * 0.3, () => cheer(fan, ['happy', 'cheer', 'jump', 'wave'], VISITOR_LINES.penguin));
    this.track('weather_penguin');
    return true;
  }
}
