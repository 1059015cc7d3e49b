// One character on the stage: its element, runtime, renderers, emote and motion, and the pointer
// gestures of edit mode. It turns the runtime's rectangle and looks into styles and reports
// positions to the native side.
import { prefersReducedMotion } from './reduced_motion';
import { ipc } from '../../bridge';
import { isHatId } from '../../shared';
import { CharacterRuntime } from '../engine/runtime';
import type { CharacterDefinition, Environment, OtherCharacter, Point, Rect } from '../engine/types';
import { animationKey, createRenderer } from '../render/factory';
import type { Renderer } from '../render/renderer';
import { MOTION_PRESETS, presetName } from './motion_presets';
import { boxFor, isDayOfSilence, resizeRect, throwVelocity, type Corner, type Sample } from './rules';
import { adoptViewStyles, EMOTE_GLYPHS, STATE_EMOTES } from './view_styles';
import { grown } from './extent_rules';
import { decorated, decorKind } from '../scenes/decorations';
import { boardFor, type CountdownBoard } from '../scenes/countdown_board';
import type { CountdownEvent } from '../../shared';
import type { HitRect, OverlayInstance, OverlaySource } from './types';

/** What a view asks of the stage host. */
export interface ViewHost {
  readonly edit: boolean;
  readonly allPaused: boolean;
  readonly movementPaused: boolean;
  bounds(): { width: number; height: number };
  /** A pointer position in the stage's own points; null while its window is between sizes. */
  pagePoint(clientX: number, clientY: number): Point | null;
  /** A drag of a character begins or ends: the window reaches over every display meanwhile. */
  beginDrag(): void;
  endDrag(): void;
  /** Whether the window reaches over the other displays now. */
  readonly reaching: boolean;
  env(): Environment;
  othersFor(id: string): OtherCharacter[];
  now(): number;
  wake(): void;
  layoutChanged(force?: boolean): void;
  stateLine(view: OverlayView, key: string): void;
  characterEvent(view: OverlayView, event: string, fired: boolean, other: OtherCharacter | null): void;
  overlayError(): void;
  readonly locale: 'en' | 'tr';
  /** A board's reminder or party; true when the stage showed it. */
  countdownEvent(view: OverlayView, event: CountdownEvent): boolean;
}

const HIT_MARGIN = 14;
const DRAG_THRESHOLD = 4;
const RESIZE_AUTO_OFF_MS = 12_000;
const STROKE_STEP_PX = 6;
const STROKE_MEMORY_MS = 1400;
const STROKES_TO_PET = 5;
const PET_GAP_MS = 2500;
const STILL_REPORT_MS = 400;
const REPORT_GAP_MS = 1000;
const EMOTE_REPLAY_MS = 30_000;
/** What a character draws beyond its box: the edit frame's glow and the resize handles (16 px);
 *  a motion preset or a turn (a hop lifts it by 22 %, a spin's corners reach 21 % out); a hat
 *  (up to 30 % of its height above); emotes (they float 40 px up from near its top, the third
 *  26 px right of its middle, up to 1.5 em tall and wide). */
const DRAWN_MARGIN = 16;
const DRAWN_TURN_SHARE = 0.22;
const DRAWN_HAT_SHARE = 0.3;
const EMOTE_RISE_PX = 48;
const EMOTE_REACH_PX = 26;

export function isVisitorId(id: string): boolean {
  return id.startsWith('visit:');
}

function round1(value: number): string {
  return (Math.round(value * 10) / 10).toFixed(1);
}

interface Press {
  pointerId: number;
  x: number;
  y: number;
  rect: Rect;
  corner: Corner | null;
  moved: boolean;
}

export class OverlayView {
  readonly element: HTMLElement;
  readonly shadow: ShadowRoot;
  data: OverlayInstance;
  runtime!: CharacterRuntime;
  def!: CharacterDefinition;
  broken = false;
  dragging = false;
  resizing = false;
  held = false;
  isDecor = false;
  accessory: Element | null = null;
  worn: string | null = null;
  weatherHat: string | null = null;
  board: CountdownBoard | null = null;

  private readonly flip: HTMLElement;
  private readonly motion: HTMLElement;
  private readonly emote: HTMLElement;
  private renderers = new Map<string, Renderer>();
  private activeRenderer: Renderer | null = null;
  private sourceKey = '';
  private boardKey = '';
  private box = { width: 0, height: 0 };
  private received = { x: 0, y: 0 };
  reported = { x: 0, y: 0 };
  private reportedAt = -Infinity;
  /** Let go outside the stage: the native side places it; until it answers, a report of where
   *  it is on this stage would move it back. */
  private handedOver = false;
  private positionDirty = false;
  private movedAt = 0;
  private placeKey = '';
  private sizeKey = '';
  private turnKey = '';
  private lookKey = '';
  private emoteKey = '';
  private emoteReplayAt = 0;
  private flash: string | null = null;
  private flashTimer: ReturnType<typeof setTimeout> | 0 = 0;
  private resizeTimer: ReturnType<typeof setTimeout> | 0 = 0;
  private motionName: string | null = null;
  private motionAnimation: Animation | null = null;
  private motionTime = 0;
  private motionLast = 0;
  private motionDue = 0;
  private press: Press | null = null;
  private samples: Sample[] = [];
  private strokes: number[] = [];
  private strokeX: number | null = null;
  private strokeDir = 0;
  private lastPet = -Infinity;
  private unsubscribe: (() => void)[] = [];

  constructor(
    data: OverlayInstance,
    private readonly host: ViewHost,
  ) {
    this.data = data;
    this.element = document.createElement('div');
    this.element.className = 'ov';
    this.element.dataset['id'] = data.id;
    this.shadow = this.element.attachShadow({ mode: 'open' });
    adoptViewStyles(this.shadow);
    this.flip = this.block('flip');
    this.motion = this.block('motion');
    this.flip.append(this.motion);
    const frame = this.block('frame');
    const chip = this.block('chip');
    chip.textContent = '⚠ couldn\'t load';
    this.emote = this.block('emote');
    this.shadow.append(this.flip, frame, chip, this.emote);
    for (const corner of ['nw', 'ne', 'sw', 'se'] as const) {
      const handle = this.block('h');
      handle.dataset['corner'] = corner;
      this.shadow.append(handle);
    }
    this.bindPointer();
    this.build(data, { x: data.x, y: data.y });
    this.applyProps(true);
  }

  get id(): string {
    return this.data.id;
  }

  get isVisitor(): boolean {
    return isVisitorId(this.data.id);
  }

  get slug(): string {
    return this.data.source?.slug ?? '';
  }

  get paused(): boolean {
    return this.data.paused === true || this.host.allPaused;
  }

  get tags(): string[] {
    const own = Array.isArray(this.def.tags) ? this.def.tags : [];
    return this.slug ? [...own, this.slug] : [...own];
  }

  get state(): string {
    return this.runtime.state;
  }

  get wantsFast(): boolean {
    const r = this.runtime;
    if (this.paused || this.dragging || !r.petMode || r.behaviors.length === 0) return false;
    if (r.stateDef.moves || r.inMotion || r.exclusiveMovement) return true;
    if (r.standingOn) return false;
    return r.hasGravity && r.rect.y + r.rect.height < this.host.bounds().height - 0.5;
  }

  get wantsSlow(): boolean {
    if (this.paused || !this.runtime.isAnimated) return false;
    return this.runtime.watchesTime || (this.greets && this.host.othersFor(this.data.id).length > 0);
  }

  /** Has greeting lines of its own, said when another character comes near. */
  private get greets(): boolean {
    return Object.values(this.def.lines ?? {}).some((byKey) => Array.isArray(byKey?.['greet']) && byKey['greet'].length > 0);
  }

  get freeToPlay(): boolean {
    return (
      !this.isDecor && !this.broken && !this.paused && !this.dragging && !this.resizing && !this.held &&
      this.runtime.petMode && !this.data.locked && !this.runtime.inMotion
    );
  }

  get canPlayOutside(): boolean {
    return !this.isDecor && !this.broken && !this.paused && !this.dragging && !this.resizing && !this.held && !this.runtime.airborne;
  }

  rect(): Rect {
    return this.runtime.rect;
  }

  /** The room the countdown board takes above the character's top. */
  get headroom(): number {
    return this.board ? this.board.overlapAbove(this.box.height) + 4 : 0;
  }

  /** What the character draws can cover (page pixels): its box where it is going (a slide
   *  shows where it starts by itself), grown by what reaches beyond it now (a motion or a turn,
   *  a hat, emotes), and its countdown board and accessory where they are. */
  drawnBoxes(): Rect[] {
    const r = this.runtime.rect;
    const turned = this.motionName !== null || (this.runtime.visual['rot'] ?? 0) !== 0;
    const around = DRAWN_MARGIN + (turned ? DRAWN_TURN_SHARE * Math.max(r.width, r.height) : 0);
    let above = around + (this.worn ? DRAWN_HAT_SHARE * r.height : 0);
    let right = around;
    if (this.emoteKey) {
      const em = this.emoteSize();
      above = Math.max(above, around + EMOTE_RISE_PX + 2 * em);
      right = Math.max(right, around + EMOTE_REACH_PX + 1.5 * em - r.width / 2);
    }
    const boxes: Rect[] = [{ x: r.x - around, y: r.y - above, width: r.width + around + right, height: r.height + above + around }];
    for (const element of [this.board?.element, this.accessory]) {
      if (!element) continue;
      const box = element.getBoundingClientRect();
      if (box.width > 0 || box.height > 0) boxes.push(grown({ x: box.left, y: box.top, width: box.width, height: box.height }, DRAWN_MARGIN));
    }
    return boxes;
  }

  hitRect(): HitRect | null {
    if (this.data.clickThrough) return null;
    const r = this.runtime.rect;
    return {
      id: this.data.id,
      x: r.x - HIT_MARGIN,
      y: r.y - HIT_MARGIN,
      width: r.width + 2 * HIT_MARGIN,
      height: r.height + 2 * HIT_MARGIN,
    };
  }

  nextRendererTick(): number | null {
    let due: number | null = null;
    if (!this.paused) {
      for (const renderer of this.renderers.values()) {
        const at = renderer.nextTickAt();
        if (at !== null && (due === null || at < due)) due = at;
      }
      if (this.motionAnimation && (due === null || this.motionDue < due)) due = this.motionDue;
      if (this.emoteKey && (due === null || this.emoteReplayAt < due)) due = this.emoteReplayAt;
      // The runtime's due instants are on the wall clock, the frames on the monotonic one.
      const wall = this.runtime.nextDue(this.host.env());
      if (wall !== null) {
        const at = this.host.now() + Math.max(0, wall - Date.now());
        if (due === null || at < due) due = at;
      }
    }
    if (this.board) {
      // The board keeps counting while the character is paused; it plans on the wall clock.
      const wall = Date.now();
      const at = this.board.nextDue(wall);
      if (at !== null) {
        const mono = this.host.now() + Math.max(0, at - wall);
        if (due === null || mono < due) due = mono;
      }
    }
    if (this.positionDirty && !this.dragging && !this.handedOver) {
      // A character that stopped still owes the native side its last position.
      const report = Math.min(this.movedAt + STILL_REPORT_MS + 1, this.reportedAt + REPORT_GAP_MS);
      if (due === null || report < due) due = report;
    }
    return due;
  }

  update(data: OverlayInstance): void {
    const previous = this.data;
    if (JSON.stringify(data.source) !== this.sourceKey) {
      this.build(data, { x: this.runtime.rect.x, y: this.runtime.rect.y });
    }
    this.data = data;
    if (JSON.stringify(data.countdown ?? null) !== this.boardKey) {
      this.buildBoard();
      this.host.wake();
    }
    this.applyWorn();
    const sizeChanged = data.size !== previous.size;
    const positionChanged = data.x !== this.received.x || data.y !== this.received.y;
    this.received = { x: data.x, y: data.y };
    const farFromReport = Math.abs(data.x - this.reported.x) > 1 || Math.abs(data.y - this.reported.y) > 1;
    const r = this.runtime.rect;
    if (sizeChanged) {
      const old = { ...this.box };
      this.box = boxFor(this.def, data.source, data.size);
      let x = r.x + (old.width - this.box.width) / 2;
      let y = r.y + (old.height - this.box.height);
      if (positionChanged && farFromReport) {
        x = data.x;
        y = data.y;
      }
      this.runtime.setRect({ x, y, width: this.box.width, height: this.box.height });
      for (const renderer of this.renderers.values()) renderer.resize(this.box.width, this.box.height);
      this.clamp();
      this.positionDirty = true;
    } else if (positionChanged && farFromReport) {
      this.runtime.setRect({ x: data.x, y: data.y });
      this.reported = { x: data.x, y: data.y };
      this.clamp();
    }
    this.applyProps(false);
  }

  applyProps(quiet: boolean): void {
    const data = this.data;
    this.runtime.speed = typeof data.speed === 'number' ? data.speed : 1;
    this.setMovementPaused();
    this.element.style.opacity = String(typeof data.opacity === 'number' ? data.opacity : 1);
    this.toggle('data-edit', this.host.edit);
    this.toggle('data-locked', data.locked === true);
    this.element.style.pointerEvents = this.host.edit && !data.clickThrough ? 'auto' : 'none';
    this.toggle('data-paused', this.paused);
    this.renderEmote();
    if (!this.host.edit) this.setResizing(false);
    this.applyPlayback();
    this.renderVisual(true);
    if (!quiet) this.host.layoutChanged();
  }

  setMovementPaused(): void {
    this.runtime.petMode = this.data.petMode !== false && !this.host.movementPaused && !this.held;
  }

  hold(flag: boolean): void {
    this.held = flag;
    this.setMovementPaused();
    this.host.wake();
  }

  /** One frame; answers whether the position or size changed. */
  tick(dt: number, now: number, interval: number): boolean {
    if (this.board) {
      const wall = new Date();
      const event = this.board.update(this.box.width, isDayOfSilence(wall), wall.getTime());
      if (event && this.host.countdownEvent(this, event)) this.board.markShown(event);
    }
    let moved = false;
    if (!this.paused && !this.dragging) {
      this.runtime.setEnvironment(this.environment());
      moved = this.runtime.tick(dt);
      if (moved) this.clamp();
    }
    if (this.paused) {
      this.motionLast = now;
    } else {
      for (const renderer of this.renderers.values()) renderer.tick(now, interval);
      if (this.motionAnimation && now >= this.motionDue) {
        this.motionTime += (now - this.motionLast) * (this.data.speed ?? 1);
        this.motionAnimation.currentTime = this.motionTime;
        this.motionLast = now;
        this.motionDue = now + interval;
      }
    }
    const changed = this.renderVisual(false);
    if (moved) {
      this.positionDirty = true;
      this.movedAt = now;
    }
    this.maybeReport(now);
    if (!this.paused && this.emoteKey && now >= this.emoteReplayAt) this.replayEmote(now);
    return moved || changed;
  }

  tryStates(names: string[]): string | null {
    const found = names.find((name) => this.def.states[name]);
    if (!found) return null;
    this.runtime.setState(found);
    this.host.wake();
    return found;
  }

  action(name: string): void {
    if (name === 'sleep') {
      if (!this.tryStates(['sleep'])) this.flashEmote('zzz', 4000);
    } else if (name === 'wake') {
      this.tryStates(['wake', 'happy', 'idle']);
    } else {
      this.runtime.emit(name);
      this.host.wake();
    }
  }

  reminderAnswered(event: 'reminder_done' | 'reminder_snooze'): boolean {
    if (!(this.def.triggers ?? []).some((trigger) => trigger.on === event)) return false;
    this.runtime.emit(event);
    return true;
  }

  flashEmote(name: string, ms = 2600): void {
    this.flash = name;
    if (this.flashTimer) clearTimeout(this.flashTimer);
    this.flashTimer = setTimeout(() => {
      this.flashTimer = 0;
      this.flash = null;
      this.renderEmote();
    }, ms);
    this.renderEmote();
  }

  face(dir: number): void {
    const base = this.def.facing === 'left' ? -1 : 1;
    const mirror = this.data.mirror === true;
    this.runtime.setFacing((base === 1) !== (dir === 1) !== mirror ? -base : base);
    this.renderVisual(true);
    this.host.wake();
  }

  slideTo(x: number, y: number, ms: number, easing = 'ease-in-out'): Promise<void> {
    const r = this.runtime.rect;
    const dx = r.x - x;
    const dy = r.y - y;
    this.runtime.setRect({ x, y });
    this.renderVisual(true);
    this.host.layoutChanged();
    // Under reduced motion every slide is instant.
    if (ms <= 0 || prefersReducedMotion() || (Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5)) return Promise.resolve();
    const base = `translate3d(${x}px, ${y}px, 0)`;
    const animation = this.element.animate(
      [{ transform: `translate3d(${x + dx}px, ${y + dy}px, 0)` }, { transform: base }],
      { duration: ms, easing },
    );
    return animation.finished.then(
      () => undefined,
      () => undefined,
    );
  }

  kick(vx: number, vy: number): void {
    this.runtime.impulse(vx, vy);
    this.host.wake();
  }

  setAccessory(element: Element | null): void {
    this.accessory?.remove();
    this.accessory = element;
    if (element) this.shadow.append(element);
    this.applyWorn();
  }

  setWeatherHat(hat: string | null): void {
    this.weatherHat = hat;
    this.applyWorn();
  }

  setResizing(flag: boolean): void {
    if (this.resizeTimer) clearTimeout(this.resizeTimer);
    this.resizeTimer = 0;
    this.resizing = flag;
    this.toggle('data-resizing', flag);
    if (flag) this.resizeTimer = setTimeout(() => this.setResizing(false), RESIZE_AUTO_OFF_MS);
  }

  destroy(): void {
    for (const stop of this.unsubscribe) stop();
    this.unsubscribe = [];
    for (const renderer of this.renderers.values()) renderer.destroy();
    this.renderers.clear();
    this.motionAnimation?.cancel();
    if (this.flashTimer) clearTimeout(this.flashTimer);
    if (this.resizeTimer) clearTimeout(this.resizeTimer);
    this.board?.element.remove();
    this.board = null;
    this.element.remove();
  }

  private block(className: string): HTMLElement {
    const element = document.createElement('div');
    element.className = className;
    return element;
  }

  private toggle(attribute: string, on: boolean): void {
    if (on) this.element.setAttribute(attribute, '');
    else this.element.removeAttribute(attribute);
  }

  private environment(): Environment {
    const env = this.host.env();
    env.others = () => this.host.othersFor(this.data.id);
    return env;
  }

  private build(data: OverlayInstance, at: { x: number; y: number }): void {
    for (const stop of this.unsubscribe) stop();
    this.unsubscribe = [];
    for (const renderer of this.renderers.values()) renderer.destroy();
    this.renderers.clear();
    this.activeRenderer = null;
    this.broken = false;
    this.element.removeAttribute('data-broken');
    const character = data.source?.character;
    this.def =
      character && typeof character === 'object' && character.states && Object.keys(character.states).length > 0
        ? character
        : { defaultState: 'idle', states: { idle: { animation: { type: data.source?.assetType ?? 'image', src: data.source?.thumbnailUrl ?? '' } } } };
    // A decoration rests where it falls and carries its kind as a tag, whatever its manifest says.
    const decor = decorKind(data.source?.slug);
    this.isDecor = decor !== null;
    if (decor) this.def = decorated(this.def, decor);
    this.sourceKey = JSON.stringify(data.source);
    this.data = data;
    this.buildBoard();
    this.box = boxFor(this.def, data.source, data.size);
    this.runtime = new CharacterRuntime(this.def, this.environment(), {
      rect: { x: at.x, y: at.y, width: this.box.width, height: this.box.height },
      petMode: data.petMode !== false && !this.host.movementPaused && !this.held,
      speed: typeof data.speed === 'number' ? data.speed : 1,
    });
    this.unsubscribe.push(
      this.runtime.onChange((snapshot, previous) => {
        this.showState();
        const say = this.runtime.stateDef.say;
        if (snapshot.state !== previous && typeof say === 'string' && say) this.host.stateLine(this, say);
        this.host.wake();
      }),
      this.runtime.onEvent((event, detail) => this.host.characterEvent(this, event, detail.fired, detail.other)),
    );
    this.received = { x: data.x, y: data.y };
    this.reported = { x: data.x, y: data.y };
    for (const state of Object.values(this.def.states)) {
      const key = animationKey(state?.animation);
      if (this.renderers.has(key)) continue;
      let renderer: Renderer;
      try {
        renderer = createRenderer(state?.animation);
      } catch (error) {
        this.fail(error);
        continue;
      }
      renderer.resize(this.box.width, this.box.height);
      this.motion.append(renderer.element);
      this.renderers.set(key, renderer);
      renderer.ready.then(
        () => this.wakeLater(),
        (error: unknown) => {
          if (this.renderers.get(key) === renderer) this.fail(error);
        },
      );
    }
    this.worn = null;
    this.showState();
  }

  private buildBoard(): void {
    this.board?.element.remove();
    this.boardKey = JSON.stringify(this.data.countdown ?? null);
    this.board = boardFor(this.data.id, this.data.countdown, this.def, this.isVisitor, () => this.host.locale);
    this.board?.attach(this.shadow);
  }

  private fail(error: unknown): void {
    console.warn(`[stage] overlay ${this.slug} failed to load`, error);
    this.broken = true;
    this.element.setAttribute('data-broken', '');
    this.host.overlayError();
  }

  private wakeLater(): void {
    requestAnimationFrame(() => requestAnimationFrame(() => this.host.wake()));
  }

  private showState(): void {
    this.applyWorn();
    const state = this.runtime.stateDef;
    const renderer = this.renderers.get(animationKey(state.animation)) ?? null;
    if (renderer !== this.activeRenderer) {
      if (this.activeRenderer) {
        this.activeRenderer.element.classList.remove('on');
        this.activeRenderer.setActive(false);
      }
      this.activeRenderer = renderer;
      if (renderer) {
        renderer.element.classList.add('on');
        renderer.setActive(true);
        this.wakeLater();
      }
    }
    const name = presetName(state.animation?.motion, this.data.source?.motionPreset);
    if (name !== this.motionName) {
      this.motionAnimation?.cancel();
      this.motionAnimation = null;
      this.motionName = name;
      const preset = name ? MOTION_PRESETS[name] : undefined;
      if (preset && typeof this.motion.animate === 'function') {
        this.motion.style.transformOrigin = preset.origin;
        const animation = this.motion.animate(preset.keyframes, { duration: preset.ms, easing: preset.easing, iterations: Infinity });
        animation.pause();
        animation.currentTime = this.motionTime;
        this.motionAnimation = animation;
        this.motionLast = this.motionDue = this.host.now();
      }
    }
    this.applyPlayback();
    this.renderVisual(true);
    this.renderEmote();
  }

  private applyPlayback(): void {
    for (const renderer of this.renderers.values()) {
      renderer.setSpeed(typeof this.data.speed === 'number' ? this.data.speed : 1);
      renderer.setPaused(this.paused);
    }
    this.motionLast = this.host.now();
  }

  private applyWorn(): void {
    let hat: string | null = null;
    if (this.data.source?.origin === 'builtin' && !this.accessory && !isDayOfSilence(new Date())) {
      const head = this.data.accessories?.head;
      hat = isHatId(head) ? head : this.weatherHat;
    }
    if (hat === this.worn) return;
    this.worn = hat;
    for (const renderer of this.renderers.values()) renderer.setWorn?.(hat);
  }

  private clamp(): void {
    const b = this.host.bounds();
    const r = this.runtime.rect;
    const x = Math.min(Math.max(r.x, 0), Math.max(0, b.width - r.width));
    const y = Math.min(Math.max(r.y, 0), Math.max(0, b.height - r.height));
    if (x !== r.x || y !== r.y) this.runtime.setRect({ x, y });
  }

  private maybeReport(now: number): void {
    if (!this.positionDirty || this.dragging || this.handedOver) return;
    if (this.isVisitor) {
      this.positionDirty = false;
      return;
    }
    if (now - this.reportedAt < REPORT_GAP_MS && now - this.movedAt <= STILL_REPORT_MS) return;
    const x = Math.round(this.runtime.rect.x);
    const y = Math.round(this.runtime.rect.y);
    this.positionDirty = false;
    this.reportedAt = now;
    if (x === this.reported.x && y === this.reported.y) return;
    this.reported = { x, y };
    ipc.stageOverlayMoved(this.data.id, x, y).catch(() => undefined);
  }

  /** Writes the styles when their key changed; answers whether the box moved or resized. */
  renderVisual(force: boolean): boolean {
    const r = this.runtime.rect;
    const base = this.def.facing === 'left' ? -1 : 1;
    const mirrored = (this.runtime.facing !== base) !== (this.data.mirror === true) !== (this.runtime.stateDef.animation?.mirror === true);
    const visual = this.runtime.visual;
    const hue = visual['hue'] ?? 0;
    const rot = visual['rot'] ?? 0;
    const lx = (visual['lx'] ?? 0) * (mirrored ? -1 : 1);
    const ly = visual['ly'] ?? 0;
    const look = `${lx}|${ly}`;
    if (look !== this.lookKey) {
      this.lookKey = look;
      this.flip.style.setProperty('--ep-lx', String(lx));
      this.flip.style.setProperty('--ep-ly', String(ly));
    }
    // A walking character changes only its place from frame to frame: each style is written
    // only when its own part changed, as every write is parsed again by the page.
    const place = `${round1(r.x)}|${round1(r.y)}`;
    const size = `${round1(r.width)}|${round1(r.height)}`;
    const turn = `${mirrored}|${hue}|${rot}`;
    const moved = place !== this.placeKey;
    const resized = size !== this.sizeKey;
    const turned = turn !== this.turnKey;
    if (!force && !moved && !resized && !turned) return false;
    this.placeKey = place;
    this.sizeKey = size;
    this.turnKey = turn;
    const style = this.element.style;
    if (force || moved) style.transform = `translate3d(${r.x}px, ${r.y}px, 0)`;
    if (force || resized) {
      style.width = `${r.width}px`;
      style.height = `${r.height}px`;
    }
    if (force || turned) {
      const transforms: string[] = [];
      if (mirrored) transforms.push('scaleX(-1)');
      if (rot !== 0) transforms.push(`rotate(${mirrored ? -rot : rot}deg)`);
      this.flip.style.transform = transforms.join(' ');
      this.flip.style.filter = hue !== 0 ? `hue-rotate(${hue}deg)` : '';
    }
    return moved || resized;
  }

  private currentEmote(): string | null {
    if (this.flash) return this.flash;
    if (this.runtime.behaviors.length === 0 || this.broken) return null;
    const own = this.runtime.stateDef.emote;
    const name = own ?? STATE_EMOTES[this.runtime.state] ?? null;
    return name && name !== 'none' && EMOTE_GLYPHS[name] ? name : null;
  }

  private renderEmote(): void {
    const name = this.currentEmote();
    const size = this.emoteSize();
    const key = name ? `${name}|${size}` : '';
    if (key === this.emoteKey) return;
    this.emoteKey = key;
    this.emote.className = name ? `emote on ${name}` : 'emote';
    this.emote.style.setProperty('--em', `${size}px`);
    this.emote.replaceChildren(
      ...(name ? EMOTE_GLYPHS[name]! : []).map((glyph) => {
        const span = document.createElement('span');
        span.textContent = glyph;
        return span;
      }),
    );
    this.emoteReplayAt = this.host.now() + EMOTE_REPLAY_MS;
  }

  private emoteSize(): number {
    return Math.round(Math.min(30, Math.max(12, 0.16 * this.box.height)));
  }

  private replayEmote(now: number): void {
    this.emoteReplayAt = now + EMOTE_REPLAY_MS;
    this.emote.replaceChildren(...Array.from(this.emote.children, (span) => span.cloneNode(true)));
  }

  private bindPointer(): void {
    const el = this.element;
    el.addEventListener('pointerdown', (event) => this.onPress(event));
    el.addEventListener('pointermove', (event) => this.onMove(event));
    el.addEventListener('pointerup', (event) => this.onRelease(event, false));
    el.addEventListener('pointercancel', (event) => this.onRelease(event, true));
    el.addEventListener('dblclick', () => {
      if (this.host.edit) this.runtime.emit('double_click');
    });
    el.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (this.host.edit) ipc.stageContextMenu(this.data.id).catch((error) => console.warn('[stage] context menu', error));
    });
  }

  private onPress(event: PointerEvent): void {
    if (!this.host.edit || event.button !== 0) return;
    const target = event.composedPath()[0] as HTMLElement | undefined;
    const corner = (target?.dataset?.['corner'] as Corner | undefined) ?? null;
    const at = this.host.pagePoint(event.clientX, event.clientY) ?? { x: event.clientX, y: event.clientY };
    this.press = { pointerId: event.pointerId, x: at.x, y: at.y, rect: { ...this.runtime.rect }, corner, moved: false };
    this.samples = [{ t: this.host.now(), x: at.x, y: at.y }];
    try {
      this.element.setPointerCapture(event.pointerId);
    } catch {
      // a synthetic pointer cannot be captured
    }
    event.preventDefault();
  }

  private onMove(event: PointerEvent): void {
    const press = this.press;
    if (!press) {
      if (event.buttons === 0) this.stroke(event.clientX);
      return;
    }
    if (event.pointerId !== press.pointerId) return;
    const at = this.host.pagePoint(event.clientX, event.clientY);
    if (!at) return;
    const dx = at.x - press.x;
    const dy = at.y - press.y;
    if (!press.moved) {
      if (Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
      press.moved = true;
      if (press.corner) {
        this.setResizing(true);
        if (this.resizeTimer) clearTimeout(this.resizeTimer);
        this.resizeTimer = 0;
      } else if (!this.data.locked) {
        this.dragging = true;
        this.toggle('data-dragging', true);
        this.runtime.emit('drag_start');
        this.host.beginDrag();
        this.host.wake();
      }
    }
    if (press.corner) {
      this.resizeTo(press, dx, dy);
    } else if (this.dragging) {
      this.samples.push({ t: this.host.now(), x: at.x, y: at.y });
      if (this.samples.length > 12) this.samples.shift();
      this.runtime.setRect({ x: press.rect.x + dx, y: press.rect.y + dy });
      this.renderVisual(false);
      this.host.layoutChanged();
    }
  }

  private onRelease(event: PointerEvent, cancelled: boolean): void {
    const press = this.press;
    if (!press || event.pointerId !== press.pointerId) return;
    this.press = null;
    try {
      this.element.releasePointerCapture(event.pointerId);
    } catch {
      // already released
    }
    if (!press.moved) {
      if (!cancelled) this.runtime.emit('click');
      this.host.wake();
      return;
    }
    if (press.corner) {
      const r = this.runtime.rect;
      this.reported = { x: Math.round(r.x), y: Math.round(r.y) };
      ipc
        .updateOverlay(this.data.id, { size: Math.round(Math.max(r.width, r.height)), x: this.reported.x, y: this.reported.y })
        .catch(() => undefined);
      this.setResizing(true);
      return;
    }
    if (!this.dragging) return;
    this.dragging = false;
    this.toggle('data-dragging', false);
    const now = this.host.now();
    const bounds = this.host.bounds();
    const at = this.host.pagePoint(event.clientX, event.clientY) ?? { x: event.clientX, y: event.clientY };
    const outside = at.x < 0 || at.y < 0 || at.x >= bounds.width || at.y >= bounds.height;
    const velocity = outside ? { x: 0, y: 0 } : throwVelocity(this.samples, now);
    this.samples = [];
    this.runtime.release(velocity.x, velocity.y);
    if (outside) {
      // The native side moves it to the display under the pointer, where it was let go. The
      // window reaches there until then, so it stays drawn where it is; a window that does
      // not keeps it on this stage, never beyond its edge.
      if (!this.host.reaching) this.clamp();
      const r = this.runtime.rect;
      this.handedOver = true;
      ipc
        .stageTransfer(this.data.id, Math.round(r.x), Math.round(r.y))
        .catch(() => undefined)
        .finally(() => {
          this.handedOver = false;
          this.host.endDrag();
        });
    } else {
      this.host.endDrag();
      this.clamp();
      const r = this.runtime.rect;
      this.reported = { x: Math.round(r.x), y: Math.round(r.y) };
      this.reportedAt = now;
      ipc.stageOverlayMoved(this.data.id, this.reported.x, this.reported.y).catch(() => undefined);
    }
    this.renderVisual(false);
    this.host.layoutChanged();
    this.host.wake();
  }

  private resizeTo(press: Press, dx: number, dy: number): void {
    const next = resizeRect(press.rect, press.corner ?? 'se', dx, dy);
    this.box = { width: next.width, height: next.height };
    this.runtime.setRect(next);
    for (const renderer of this.renderers.values()) renderer.resize(next.width, next.height);
    this.renderVisual(false);
    this.host.layoutChanged();
  }

  private stroke(x: number): void {
    if (!this.host.edit || !this.runtime.petMode) return;
    if (this.strokeX === null) {
      this.strokeX = x;
      return;
    }
    const step = x - this.strokeX;
    if (Math.abs(step) < STROKE_STEP_PX) return;
    this.strokeX = x;
    const dir = Math.sign(step);
    const now = this.host.now();
    if (this.strokeDir !== 0 && dir !== this.strokeDir) this.strokes.push(now);
    this.strokeDir = dir;
    this.strokes = this.strokes.filter((at) => now - at <= STROKE_MEMORY_MS);
    if (this.strokes.length >= STROKES_TO_PET && now - this.lastPet > PET_GAP_MS) {
      this.strokes = [];
      this.lastPet = now;
      this.runtime.emit('pet');
      this.host.wake();
    }
  }
}
