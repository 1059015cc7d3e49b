// The stage page's owner: who this stage is, the native events, one view per character, the one
// frame timer, the clickable regions reported to the native side, speech bubbles, greetings and
// mode toasts. Scenes (bubbles, visits, weather, celebrations, duels, fights…) attach through
// the scene registry.
import { prefersReducedMotion } from './reduced_motion';
import { EVENTS, ipc, on } from '../../bridge';
import type { CountdownEvent } from '../../shared';
import type { CharacterDefinition, Environment, OtherCharacter, Platform, Point } from '../engine/types';
import {
  DEFAULT_LINES,
  envChangesPlans,
  frameInterval,
  greetingKey,
  INITIAL_ENV,
  isMovementPaused,
  localeOf,
  pacingOf,
  partOfDay,
  placeTip,
  tipLifetime,
  toastShortcut,
  type EnvState,
  type StageSettings,
} from './rules';
import { dueInstant, FrameScheduler, HitRegionReporter, pageTimers, type FrameNeeds, type Timers } from './scheduler';
import { catalogSource, type CatalogEntry } from './catalog_source';
import { DragReach } from './drag_reach';
import { drawsWithDamageTracking, ExtentMarks } from './extent_marks';
import { SceneRegistry } from './scenes';
import type { HitRect, OverlayInstance, OverlaySource } from './types';
import { OverlayView, isVisitorId, type ViewHost } from './view';

export interface StagePayload {
  overlays?: OverlayInstance[];
  mode?: 'edit' | 'play';
  hidden?: boolean;
  allPaused?: boolean;
  settings?: StageSettings;
}

export interface StageInfo extends StagePayload {
  label?: string;
  displayId?: string;
  layer?: string;
}

const STAGE_EVENTS = [
  'stageUpdate',
  'cursor',
  'env',
  'tip',
  'customSize',
  'stickFight',
  'weatherClean',
  'windowRects',
  'platforms',
  'breakReminder',
  'petAction',
  'palVisit',
  'palsReset',
  'duel',
  'palsStatus',
  'birthday',
] as const;

const TRACKED: Record<string, string> = { thrown: 'pet_thrown', feed: 'pet_fed', pet: 'pet_petted', jump: 'pet_jumped' };
const TRACK_GAP_MS = 60_000;
const TIP_FADE_MS = 260;
const TOAST_MS = 1500;
const TOAST_FADE_MS = 320;
const STATE_LINE_QUIET_MS = 1000;
/** How long a new stage holds its characters still while it waits for the first platform list
 *  (the native side sends one within a few hundred ms of stage_ready): falling before it came
 *  would drop a character through the window it stands on. */
const PLATFORMS_WAIT_MS = 1000;

function storageGet(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storageSet(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage failures behave as empty storage
  }
}

// Where the other stage features attach: bubbles and visits, weather, celebrations, countdown
// boards, snow, duels and stick fights each register a scene on `scenes`, and the host calls every
// scene with what it receives and does. A scene that leaves a hook out is simply not asked.
export interface StageScene {
  readonly name: string;
  /** After the host's own handling of a native event (every event the host subscribes to).
   *  For an event the native side waits on (a reminder bubble), answer true when the scene
   *  took it: it is on screen or waits in the scene to be shown. */
  onEvent?(name: string, payload: unknown, host: StageHost): boolean | void;
  /** After a payload was applied; `hiddenNow` when the stage just became hidden. */
  onApply?(host: StageHost, change: { initial: boolean; modeChanged: boolean; hiddenNow: boolean }): void;
  /** Interface regions ("ui:…") that take the mouse in every mode while the stage is shown. */
  hitRects?(host: StageHost): HitRect[];
  /** After every frame. */
  afterTick?(host: StageHost, now: number): void;
  /** A character was clicked; answer true to take the click (no click line is said then). */
  takeClick?(view: OverlayView, host: StageHost): boolean;
  /** A character's view is about to be removed. */
  onViewRemoved?(view: OverlayView, host: StageHost): void;
  /** Whether speech bubbles on this character wait (a reminder bubble on it, an open pal bubble). */
  blocksTips?(overlayId: string): boolean;
  /** Whether the scene is busy enough that greetings wait (a fight, a duel). */
  busy?(): boolean;
  /** Whether everything is paused for the scene (the moment of silence). */
  pausesAll?(): boolean;
  /** The next instant (the host's monotonic clock) the scene needs a frame, or null. */
  nextDeadline?(host: StageHost): number | null;
  /** A countdown board event of a view; answer true when it was shown. */
  countdownEvent?(view: OverlayView, event: CountdownEvent, host: StageHost): boolean;
}

export class StageHost implements ViewHost {
  readonly root: HTMLElement;
  readonly views = new Map<string, OverlayView>();
  readonly scenes = new SceneRegistry<StageScene>();
  mode: 'edit' | 'play' = 'edit';
  hidden = false;
  corePaused = false;
  settings: StageSettings | undefined;
  envState: EnvState = { ...INITIAL_ENV };
  envAt = Date.now();
  cursorPos: Point | null = null;
  isPrimary = false;
  /** Settles once `isPrimary` is known (after the first snapshot, or its failure). */
  primaryKnown: Promise<void> = Promise.resolve();
  /** The birthday show's controls that other scenes use: countdown parties, the moment of silence. */
  birthday: {
    readonly active: boolean;
    mini(rect: { x: number; y: number; width: number; height: number }, side: boolean, options?: { ms?: number; cake?: boolean }): () => void;
    stop(): void;
  } | null = null;
  label = '';
  displayId = '';
  layer = 'top';
  platformList: Platform[] = [];
  windowRects: number[][] = [];
  readonly tips = new Map<string, HTMLElement>();
  private readonly lastSay = new Map<string, number>();
  private readonly stateSaidAt = new Map<string, number>();
  private readonly lastTrack = new Map<string, number>();
  private readonly scheduler: FrameScheduler;
  private readonly hits: HitRegionReporter<HitRect[]>;
  /** Keeps every frame's damage around all the stage shows where the program draws with
   *  damage tracking (see extent_marks.ts); null elsewhere. */
  readonly extent: ExtentMarks | null;
  private overlayErrorSeen = false;
  private audio: AudioContext | null = null;
  private catalogP: Promise<unknown> | null = null;
  private toastElement: HTMLElement | null = null;
  private readonly random: () => number;
  private platformsKnown = false;
  private bootedAt = -Infinity;
  private readonly dragReach = new DragReach(() => ({ width: window.innerWidth, height: window.innerHeight }));

  constructor(
    private readonly timers: Timers = pageTimers,
    random: () => number = Math.random,
  ) {
    this.random = random;
    this.root = document.createElement('div');
    this.root.id = 'stage';
    document.getElementById('stage')?.remove();
    document.body.append(this.root);
    this.extent = drawsWithDamageTracking()
      ? new ExtentMarks(this.root, {
          knownBoxes: () => [...this.views.values()].flatMap((view) => view.drawnBoxes()),
          isKnown: (element) => element.classList.contains('ov'),
          bounds: () => this.bounds(),
        })
      : null;
    this.scheduler = new FrameScheduler(timers, (dt, now) => this.tick(dt, now));
    this.hits = new HitRegionReporter(timers, () => this.computeHitRects(), (rects) => ipc.stageSetHitRects(rects).catch(() => undefined));
    document.addEventListener('contextmenu', (event) => event.preventDefault());
    document.addEventListener('dragstart', (event) => event.preventDefault());
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      for (const view of this.views.values()) view.setResizing(false);
    });
    window.addEventListener('resize', () => {
      this.fitReach();
      this.layoutChanged();
      this.wake();
    });
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') this.tickSoon();
    });
    setInterval(() => this.dayGreeting(), 60_000);
  }

  // --- derived values -----------------------------------------------------------------------

  get edit(): boolean {
    return this.mode === 'edit';
  }

  get allPaused(): boolean {
    return this.corePaused || this.scenes.some((scene) => scene.pausesAll?.());
  }

  get movementPaused(): boolean {
    return isMovementPaused(this.settings, this.envState);
  }

  get locale(): 'en' | 'tr' {
    return localeOf(this.settings);
  }

  get uiLocale(): 'en' | 'tr' {
    return this.locale;
  }

  get ownViews(): OverlayView[] {
    return [...this.views.values()].filter((view) => !view.isVisitor && !view.isDecor);
  }

  bounds(): { width: number; height: number } {
    return this.dragReach.bounds();
  }

  // --- a drag over every display (see drag_reach.ts) -------------------------------------------

  beginDrag(): void {
    this.dragReach.begin();
    ipc
      .stageDragState<unknown>(true)
      .then((reach) => {
        this.dragReach.answered(reach);
        this.fitReach();
      })
      .catch(() => undefined);
  }

  endDrag(): void {
    this.dragReach.end();
    ipc.stageDragState(false).catch(() => undefined);
    this.fitReach();
  }

  /** Whether the window reaches over the other displays now. */
  get reaching(): boolean {
    return this.dragReach.reaching;
  }

  pagePoint(clientX: number, clientY: number): Point | null {
    return this.dragReach.pagePoint(clientX, clientY);
  }

  private fitReach(): void {
    this.dragReach.settle();
    const area = this.dragReach.ownArea();
    const style = this.root.style;
    if (!area) {
      for (const key of ['left', 'top', 'width', 'height', 'right', 'bottom', 'overflow']) style.removeProperty(key);
      return;
    }
    style.setProperty('left', `${area.left}px`);
    style.setProperty('top', `${area.top}px`);
    style.setProperty('width', `${area.width}px`);
    style.setProperty('height', `${area.height}px`);
    style.setProperty('right', 'auto');
    style.setProperty('bottom', 'auto');
    // The dragged character is drawn beyond the stage's own area, over the other displays.
    style.setProperty('overflow', 'visible');
  }

  now(): number {
    return this.timers.now();
  }

  env(): Environment {
    const { width, height } = this.bounds();
    return {
      now: Date.now(),
      bounds: { x: 0, y: 0, width, height },
      cursor: this.cursorPos,
      userIdleMs: this.envState.idleMs + (Date.now() - this.envAt),
      batteryPercent: typeof this.envState.battery === 'number' ? this.envState.battery : null,
      random: this.random,
      platforms: this.settings?.windowWalking === false ? [] : this.platformList,
    };
  }

  othersFor(id: string): OtherCharacter[] {
    if (this.settings?.characterInteractions === false) return [];
    const others: OtherCharacter[] = [];
    for (const view of this.views.values()) {
      if (view.id === id || view.isVisitor) continue;
      others.push({ id: view.id, rect: view.rect(), tags: view.tags });
    }
    return others;
  }

  frameInterval(): number {
    return frameInterval(this.settings, this.envState);
  }

  // --- boot ---------------------------------------------------------------------------------

  async init(): Promise<void> {
    // Listening comes first: the native side sends the platforms, window rects and cursor of a
    // stage once after its stage_ready and again only when they change, so an event sent before
    // the page listened would be lost for good. Events that come before the reply is applied
    // wait for it, in their order, since the reply is the older state.
    let early: [(typeof STAGE_EVENTS)[number], unknown][] | null = [];
    await Promise.all(
      STAGE_EVENTS.map((key) =>
        on(EVENTS[key], (payload, awaited) => {
          if (!early) return this.onEvent(key, payload, awaited);
          // Nothing can be shown before the reply: an event the native side waits on is
          // refused, so it comes again once the page is up, never taken and then lost.
          if (awaited) return false;
          early.push([key, payload]);
          return true;
        }),
      ),
    );
    const info = (await ipc.stageReady<StageInfo>()) ?? {};
    this.label = info.label ?? '';
    this.layer = info.layer ?? 'top';
    this.displayId = info.displayId ?? '';
    this.bootedAt = this.now();
    this.primaryKnown = ipc
      .getState<{ displays?: { id?: string; primary?: boolean }[] }>()
      .then((state) => {
        this.isPrimary = state?.displays?.find((display) => display.id === this.displayId)?.primary === true;
      })
      .catch(() => undefined);
    this.apply(info, true);
    const waiting = early;
    early = null;
    for (const [key, payload] of waiting) this.onEvent(key, payload, false);
    ipc
      .birthdayPending()
      .then((payload) => {
        if (payload && !this.hidden) this.scenes.each((scene) => scene.onEvent?.(EVENTS.birthday, payload, this));
      })
      .catch(() => undefined);
    setTimeout(() => this.dayGreeting(), 8000);
  }

  /** Handles one event; for an awaited one, whether a scene took it. */
  private onEvent(key: (typeof STAGE_EVENTS)[number], payload: unknown, awaited: boolean): boolean {
    const p = (payload ?? {}) as Record<string, unknown>;
    switch (key) {
      case 'stageUpdate':
        this.apply((payload ?? {}) as StagePayload, false);
        break;
      case 'cursor':
        this.cursorPos = payload && typeof p['x'] === 'number' && typeof p['y'] === 'number' ? { x: p['x'], y: p['y'] } : null;
        break;
      case 'env': {
        const before = this.movementPaused;
        const previous = this.envState;
        const previousAt = this.envAt;
        this.envState = { ...INITIAL_ENV, ...(p as Partial<EnvState>) };
        this.envAt = Date.now();
        const pauseChanged = this.movementPaused !== before;
        if (pauseChanged) for (const view of this.views.values()) view.setMovementPaused();
        if (pauseChanged || envChangesPlans(previous, previousAt, this.envState, this.envAt)) this.wake();
        break;
      }
      case 'tip':
        if (typeof p['overlayId'] === 'string' && typeof p['text'] === 'string') this.showTip(p['overlayId'], p['text']);
        break;
      case 'customSize': {
        const view = typeof p['overlayId'] === 'string' ? this.views.get(p['overlayId']) : undefined;
        view?.setResizing(true);
        break;
      }
      case 'windowRects':
        this.windowRects = Array.isArray(payload) ? (payload as number[][]) : [];
        break;
      case 'platforms':
        this.platformList = Array.isArray(payload) ? (payload as Platform[]) : [];
        this.platformsKnown = true;
        this.wake();
        this.tickSoon();
        break;
      case 'petAction':
        this.petAction(String(p['overlayId'] ?? ''), String(p['action'] ?? ''));
        break;
      default:
        break;
    }
    const name = EVENTS[key];
    if (this.hidden && (key === 'stickFight' || key === 'weatherClean' || key === 'birthday')) return !awaited;
    let took = false;
    this.scenes.each((scene) => {
      if (scene.onEvent?.(name, payload, this) === true) took = true;
    });
    return took || !awaited;
  }

  apply(payload: StagePayload, initial: boolean): void {
    const mode = payload.mode === 'play' ? 'play' : 'edit';
    const modeChanged = !initial && mode !== this.mode;
    const wasHidden = this.hidden;
    this.mode = mode;
    this.hidden = payload.hidden === true;
    this.corePaused = payload.allPaused === true;
    this.settings = payload.settings ?? this.settings;
    const overlays = Array.isArray(payload.overlays) ? payload.overlays : [];
    const ids = new Set<string>();
    for (const overlay of overlays) {
      if (!overlay || typeof overlay.id !== 'string') continue;
      ids.add(overlay.id);
      const existing = this.views.get(overlay.id);
      if (existing) {
        existing.update(overlay);
      } else {
        try {
          const view = new OverlayView(overlay, this);
          this.views.set(overlay.id, view);
          this.root.append(view.element);
        } catch (error) {
          console.warn('[stage] overlay could not be built', error);
        }
      }
    }
    for (const view of [...this.views.values()]) {
      if (ids.has(view.id) || view.isVisitor) continue;
      this.removeView(view);
    }
    for (const view of this.views.values()) view.applyProps(true);
    const hiddenNow = this.hidden && !wasHidden;
    if (modeChanged) this.maybeToast(mode);
    if (hiddenNow) for (const id of [...this.tips.keys()]) this.removeTip(id);
    this.scenes.each((scene) => scene.onApply?.(this, { initial, modeChanged, hiddenNow }));
    this.layoutChanged(true);
    this.wake();
  }

  /** Adds a view the page made itself (visitors); the host ticks it like any other. */
  addView(overlay: OverlayInstance): OverlayView {
    const view = new OverlayView(overlay, this);
    this.views.set(overlay.id, view);
    this.root.append(view.element);
    this.layoutChanged();
    this.wake();
    return view;
  }

  removeView(view: OverlayView): void {
    this.scenes.each((scene) => scene.onViewRemoved?.(view, this));
    view.destroy();
    this.views.delete(view.id);
    this.removeTip(view.id);
  }

  petAction(id: string, action: string): void {
    const view = this.views.get(id);
    if (!view || this.hidden) return;
    if (action === 'duel') return;
    view.action(action);
    if (action === 'wake') this.say(view, 'wake', true);
  }

  // --- frames -------------------------------------------------------------------------------

  wake(): void {
    if (this.hidden || this.allPaused) return this.scheduler.cancel();
    if (!this.platformsKnown && this.settings?.windowWalking !== false && this.now() < this.bootedAt + PLATFORMS_WAIT_MS) {
      return this.scheduler.plan(this.bootedAt + PLATFORMS_WAIT_MS);
    }
    const interval = this.frameInterval();
    // A moving character needs the next frame, and nothing is planned sooner than that (a
    // deadline waits for the next frame too): what the others need is not worth asking.
    for (const view of this.views.values()) {
      if (view.wantsFast) return this.scheduler.plan(this.scheduler.lastTick + interval);
    }
    const needs: FrameNeeds[] = [];
    for (const view of this.views.values()) {
      needs.push({ fast: false, slow: view.wantsSlow, deadline: view.nextRendererTick() });
    }
    this.scenes.each((scene) => {
      const deadline = scene.nextDeadline?.(this) ?? null;
      if (deadline !== null) needs.push({ fast: false, slow: false, deadline });
    });
    this.scheduler.plan(dueInstant(needs, this.now(), this.scheduler.lastTick, interval));
  }

  tickSoon(): void {
    if (this.hidden || this.allPaused) return;
    this.scheduler.soon();
  }

  private tick(dt: number, now: number): void {
    const interval = this.frameInterval();
    let changed = false;
    for (const view of [...this.views.values()]) {
      try {
        if (view.tick(dt, now, interval)) changed = true;
      } catch (error) {
        console.warn(`[stage] tick failed ${view.slug}`, error);
      }
    }
    if (changed) this.layoutChanged();
    this.scenes.each((scene) => scene.afterTick?.(this, now));
    this.extent?.soon();
    this.wake();
  }

  // --- hit regions --------------------------------------------------------------------------

  layoutChanged(force = false): void {
    this.hits.changed(force);
    this.extent?.soon();
  }

  overlayError(): void {
    if (this.overlayErrorSeen) return;
    this.overlayErrorSeen = true;
    this.layoutChanged(true);
  }

  private computeHitRects(): HitRect[] {
    const rects: HitRect[] = [];
    if (this.edit && !this.hidden) {
      for (const view of this.views.values()) {
        const hit = view.hitRect();
        if (!hit) continue;
        rects.push({ id: hit.id, x: Math.round(hit.x), y: Math.round(hit.y), width: Math.round(hit.width), height: Math.round(hit.height) });
      }
    }
    for (const [id, tip] of this.tips) this.positionTip(tip, id);
    if (this.tips.size > 0) this.extent?.soon();
    if (!this.hidden) this.scenes.each((scene) => rects.push(...(scene.hitRects?.(this) ?? [])));
    return rects;
  }

  /** The box of an interface element grown by 4 px, for scenes reporting "ui:" regions. */
  uiRect(id: string, element: Element): HitRect {
    const box = element.getBoundingClientRect();
    return {
      id,
      x: Math.round(box.left - 4),
      y: Math.round(box.top - 4),
      width: Math.round(box.width + 8),
      height: Math.round(box.height + 8),
    };
  }

  // --- speech -------------------------------------------------------------------------------

  positionTip(tip: HTMLElement, id: string): void {
    const view = this.views.get(id);
    if (!view) return;
    const place = placeTip(view.rect(), tip.offsetWidth, tip.offsetHeight, view.headroom, this.bounds());
    tip.classList.toggle('below', place.below);
    tip.style.left = `${place.left}px`;
    tip.style.top = `${place.top}px`;
    tip.style.setProperty('--tail', `${place.tail}px`);
  }

  showTip(id: string, text: string, style?: string): void {
    const view = this.views.get(id);
    if (!view || this.hidden) return;
    if (this.scenes.some((scene) => scene.blocksTips?.(id))) return;
    this.removeTip(id);
    const tip = document.createElement('div');
    tip.className = style ? `tip ${style}` : 'tip';
    tip.dataset['for'] = id;
    tip.textContent = text;
    this.root.append(tip);
    this.tips.set(id, tip);
    this.positionTip(tip, id);
    setTimeout(() => {
      if (this.tips.get(id) !== tip) return;
      tip.classList.add('out');
      setTimeout(() => {
        if (this.tips.get(id) === tip) this.removeTip(id);
      }, TIP_FADE_MS);
    }, tipLifetime(text));
  }

  removeTip(id: string): void {
    this.tips.get(id)?.remove();
    this.tips.delete(id);
  }

  linesFor(view: OverlayView, key: string): string[] | null {
    const own = (view.def.lines as CharacterDefinition['lines'])?.[this.locale]?.[key];
    if (Array.isArray(own) && own.length > 0) return own;
    if (view.isDecor) return null;
    return DEFAULT_LINES[this.locale][key] ?? null;
  }

  say(view: OverlayView, key: string, force = false): boolean {
    if (view.isVisitor || this.hidden) return false;
    const lines = this.linesFor(view, key);
    if (!lines) return false;
    const now = this.now();
    const pace = `${view.id}|${key}`;
    if (!force) {
      if (now - (this.stateSaidAt.get(view.id) ?? -Infinity) < STATE_LINE_QUIET_MS) return false;
      const { gap, chance } = pacingOf(key);
      if (now - (this.lastSay.get(pace) ?? -Infinity) < gap || this.random() > chance) return false;
    }
    this.lastSay.set(pace, now);
    this.showTip(view.id, this.pick(lines), 'say');
    return true;
  }

  stateLine(view: OverlayView, key: string): void {
    if (this.hidden || view.isVisitor) return;
    const lines = this.linesFor(view, key);
    if (!lines) return;
    this.stateSaidAt.set(view.id, this.now());
    this.showTip(view.id, this.pick(lines), 'say');
  }

  private pick(lines: string[]): string {
    return lines[Math.min(lines.length - 1, Math.floor(this.random() * lines.length))]!;
  }

  characterEvent(view: OverlayView, event: string, fired: boolean, other: OtherCharacter | null): void {
    if (this.hidden || view.isVisitor) return;
    if (event === 'caught' && other) this.kickCaught(view, other);
    switch (event) {
      case 'meet': {
        const own = (view.def.lines as CharacterDefinition['lines'])?.[this.locale]?.['greet'];
        if (Array.isArray(own) && own.length > 0) this.say(view, 'greet');
        break;
      }
      case 'click':
        if (!this.scenes.some((scene) => scene.takeClick?.(view, this))) this.say(view, 'click');
        break;
      case 'feed':
        if (!fired) {
          view.tryStates(['eat', 'happy', 'clicked']);
          view.flashEmote('food');
        }
        this.say(view, 'feed', true);
        break;
      case 'pet':
        if (!fired) {
          view.tryStates(['happy', 'clicked']);
          view.flashEmote('hearts');
        }
        this.say(view, 'pet');
        break;
      case 'thrown':
        this.say(view, 'thrown');
        break;
      default:
        break;
    }
    const tracked = TRACKED[event];
    if (tracked) {
      const now = this.now();
      if (now - (this.lastTrack.get(tracked) ?? -Infinity) >= TRACK_GAP_MS) {
        this.lastTrack.set(tracked, now);
        void ipc.track(tracked, view.data.source?.assetId ?? null, null);
      }
    }
  }

  private kickCaught(chaser: OverlayView, other: OtherCharacter): void {
    const chase = (chaser.def.behaviors ?? []).find((spec) => spec?.type === 'chase' && spec.enabled !== false);
    const caught = this.views.get(other.id);
    if (!chase?.params?.['kick'] || !caught) return;
    const power = typeof chase.params['kickPower'] === 'number' ? chase.params['kickPower'] : 1300;
    const c = chaser.rect();
    const o = caught.rect();
    const dir = o.x + o.width / 2 >= c.x + c.width / 2 ? 1 : -1;
    const lift = 0.45 + 0.35 * this.random();
    const vx = dir * power * (0.8 + 0.4 * this.random());
    setTimeout(() => caught.kick(vx, -power * lift), 180);
  }

  /** A countdown board's reminder or party: shown by the countdown scene unless the stage is
   *  busy; the board marks it only when this answers true. */
  countdownEvent(view: OverlayView, event: CountdownEvent): boolean {
    return this.scenes.some((scene) => scene.countdownEvent?.(view, event, this));
  }

  // --- greetings and toasts -----------------------------------------------------------------

  dayGreeting(): void {
    if (this.hidden || this.allPaused || this.views.size === 0) return;
    if (this.scenes.some((scene) => scene.busy?.())) return;
    if (this.newYearCheer()) return;
    const now = new Date();
    const part = partOfDay(now.getHours());
    if (!part) return;
    const key = greetingKey(now, part);
    if (storageGet(key)) return;
    const candidates = this.ownViews.filter((view) => view.runtime.petMode && view.def.lines);
    if (candidates.length === 0) return;
    storageSet(key, '1');
    this.say(candidates[Math.min(candidates.length - 1, Math.floor(this.random() * candidates.length))]!, part, true);
  }

  newYearCheer(): boolean {
    const now = new Date();
    const minute = now.getHours() * 60 + now.getMinutes();
    const lastNight = now.getMonth() === 11 && now.getDate() === 31 && minute >= 1439;
    const firstMinutes = now.getMonth() === 0 && now.getDate() === 1 && minute <= 20;
    if (!lastNight && !firstMinutes) return false;
    const year = lastNight ? now.getFullYear() + 1 : now.getFullYear();
    const key = `tumbleby.newyear.${year}.${this.label}`;
    if (storageGet(key)) return true;
    const candidates = this.ownViews.filter((view) => {
      const lines = (view.def.lines as CharacterDefinition['lines'])?.[this.locale]?.['newyear'];
      return Array.isArray(lines) && lines.length > 0;
    });
    if (candidates.length === 0) return false;
    storageSet(key, '1');
    candidates.slice(0, 8).forEach((view, index) => setTimeout(() => this.say(view, 'newyear', true), index * 1800));
    return true;
  }

  private maybeToast(mode: 'edit' | 'play'): void {
    type Snapshot = {
      displays?: { id?: string; primary?: boolean }[];
      overlays?: { displayId?: string; alwaysOnTop?: boolean }[];
    };
    ipc
      .getState<Snapshot>()
      .then((state) => {
        const displays = [...(state?.displays ?? [])].sort((a, b) => Number(b.primary === true) - Number(a.primary === true));
        const overlays = state?.overlays ?? [];
        const first = displays.find((display) => overlays.some((overlay) => overlay.displayId === display.id));
        if (!first || first.id !== this.displayId) return;
        const onTop = overlays.some((overlay) => overlay.displayId === first.id && overlay.alwaysOnTop === true);
        if (this.layer === (onTop ? 'top' : 'normal')) this.toast(mode);
      })
      .catch(() => {
        if (this.isPrimary && this.layer === 'top') this.toast(mode);
      });
  }

  toast(mode: 'edit' | 'play'): void {
    this.toastElement?.remove();
    const english = this.settings?.locale === 'en';
    const shortcut = toastShortcut(this.settings);
    const title = mode === 'edit' ? (english ? 'Edit Mode' : 'Düzenleme Modu') : english ? 'Play Mode' : 'Oyun Modu';
    const rest =
      mode === 'edit'
        ? english
          ? ' — drag, throw & right-click characters'
          : ' — sürükle, fırlat, sağ tıkla'
        : english
          ? ` — clicks go through · ${shortcut} to edit`
          : ` — tıklamalar arkaya geçer · düzenlemek için ${shortcut}`;
    const toast = document.createElement('div');
    toast.className = 'toast';
    const bold = document.createElement('b');
    bold.textContent = title;
    toast.append(bold, document.createTextNode(rest));
    this.root.append(toast);
    this.toastElement = toast;
    setTimeout(() => {
      toast.classList.add('out');
      setTimeout(() => {
        toast.remove();
        if (this.toastElement === toast) this.toastElement = null;
      }, TOAST_FADE_MS);
    }, TOAST_MS);
  }

  // --- shared effects for scenes ------------------------------------------------------------

  async visitorSource(slug: string): Promise<OverlaySource | null> {
    this.catalogP ??= fetch('/seed/catalog.json').then((response) => {
      if (!response.ok) throw new Error(`catalog ${response.status}`);
      return response.json();
    });
    let catalog: { entries?: CatalogEntry[] };
    try {
      catalog = (await this.catalogP) as { entries?: CatalogEntry[] };
    } catch {
      this.catalogP = null;
      return null;
    }
    const characters = (catalog?.entries ?? []).filter((entry) => entry.kind === 'character' && entry.character);
    const entry = characters.find((e) => e.slug === slug) ?? characters.find((e) => e.slug === 'pal') ?? characters[0];
    if (!entry || !entry.character) return null;
    return catalogSource({ ...entry, character: entry.character }, this.locale);
  }

  shake(view: OverlayView): void {
    if (prefersReducedMotion()) return;
    const steps: [number, number, number][] = [[0, 0, 0], [-7, -3, -7], [6, 0, 6], [-5, -6, -5], [4, 0, 4], [-2, -2, -2], [0, 0, 0]];
    const r = view.rect();
    view.element.animate(
      steps.map(([x, y, turn]) => ({ transform: `translate3d(${r.x + x}px, ${r.y + y}px, 0) rotate(${turn}deg)` })),
      { duration: 650, iterations: 2, easing: 'ease-in-out' },
    );
  }

  chime(): void {
    try {
      this.audio ??= new AudioContext();
      const audio = this.audio;
      void audio.resume();
      const start = audio.currentTime + 0.02;
      [880, 1318.5].forEach((frequency, index) => {
        const at = start + index * 0.16;
        const oscillator = audio.createOscillator();
        const gain = audio.createGain();
        oscillator.type = 'sine';
        oscillator.frequency.value = frequency;
        gain.gain.setValueAtTime(0, at);
        gain.gain.linearRampToValueAtTime(0.13, at + 0.02);
        gain.gain.exponentialRampToValueAtTime(0.0001, at + 0.9);
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start(at);
        oscillator.stop(at + 0.95);
      });
    } catch {
      // sound is optional
    }
  }

  isVisitor(id: string): boolean {
    return isVisitorId(id);
  }
}
