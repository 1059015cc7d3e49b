// Stick fights: a solo fight from a character's menu, a friendly spar two idle fighters start by
// themselves, and the rounds of a stick duel. Every sequence belongs to one run; a new run, an
// abort or a reset makes the old one stop at its next wait.
import { EVENTS, ipc } from '../../bridge';
import { STICK_FIGHTERS, STICK_TIMINGS, fighterBySlug } from '../../shared/fighters';
import type { DuelMove } from '../../shared/duels';
import type { StageHost, StageScene } from '../stage/host';
import type { OverlayView } from '../stage/view';
import type { RoundResult } from './duel_rules';
import { fighterSource } from './fighter_source';
import { clamp, el, reducedMotion, SceneWaits } from './scene_waits';
import {
  DESIGN_HEIGHT,
  DESIGN_WIDTH,
  designPoint,
  FIGHTER_GEOMETRY,
  fighterGap,
  isFighter,
  pickOther,
  planSolo,
  SPAR_CHECK_MS,
  SPAR_QUIET_MS,
  sparCheckDue,
  sparDecision,
  sparPair,
} from './stick_rules';

export const SOLO_IDS = ['visit:duel-stick-a', 'visit:duel-stick-b'] as const;
export const DUEL_ME_ID = 'visit:duel-stick-me';

const HIT_WORDS = { en: ['POW!', 'BAM!', 'WHAM!'], tr: ['POF!', 'ÇAT!', 'GÜM!'] };
const BLOCK_WORD = { en: 'TOCK!', tr: 'TIK!' };
const CONFETTI = ['#ffd34d', '#e5484d', '#1fc8a0', '#3b82f6', '#f472b6'];
const T = STICK_TIMINGS;

/** A run that was replaced, aborted or hidden: the sequence stops without a word. */
export class Stopped extends Error {}

interface Fighter {
  view: OverlayView;
  homeX: number;
  own: boolean;
}

interface Scene {
  kind: 'solo' | 'spar';
  fighters: Fighter[];
  spawned: string[];
}

const centreX = (view: OverlayView) => view.rect().x + view.rect().width / 2;

export class StickFight implements StageScene {
  readonly name = 'stick';
  private host: StageHost | null = null;
  readonly waits = new SceneWaits(() => this.host);
  run = 0;
  scene: Scene | null = null;
  private lastSpar = -Infinity;
  private lastCheck = -Infinity;
  readonly spawned = new Set<string>();
  private readonly effects = new Set<HTMLElement>();

  constructor(private readonly random: () => number = Math.random) {}

  attach(host: StageHost): void {
    this.host = host;
  }

  onEvent(name: string, payload: unknown, host: StageHost): void {
    this.host = host;
    if (name !== EVENTS.stickFight) return;
    const id = (payload as { overlayId?: unknown } | null)?.overlayId;
    if (typeof id === 'string') void this.solo(id);
  }

  onApply(host: StageHost, change: { hiddenNow: boolean }): void {
    this.host = host;
    if (change.hiddenNow) this.reset();
  }

  afterTick(host: StageHost, now: number): void {
    this.host = host;
    this.waits.due(now);
    this.maybeSpar(now);
  }

  /** The next step of a fight, or the next spar check while two of the user's fighters stand
   *  on the stage (a still stage would otherwise never give them a frame to start one in). */
  nextDeadline(): number | null {
    const step = this.waits.next();
    const host = this.host;
    if (step !== null || !host || this.scene || host.settings?.characterInteractions === false) return step;
    if (host.ownViews.filter((view) => isFighter(view.slug)).length < 2) return null;
    return Math.max(this.lastCheck + SPAR_CHECK_MS, this.lastSpar + SPAR_QUIET_MS);
  }

  busy(): boolean {
    return this.scene !== null;
  }

  // --- solo fights ----------------------------------------------------------------------------

  async solo(overlayId: string): Promise<void> {
    const host = this.host;
    const view = host?.views.get(overlayId);
    if (!host || !view || host.hidden || this.scene || this.hostBusy(host)) return;
    const run = ++this.run;
    const own = isFighter(view.slug) && view.freeToPlay;
    const a = own ? view.slug : this.randomFighter();
    const b = pickOther(a, this.random).slug;
    const scene: Scene = { kind: 'solo', fighters: [], spawned: [] };
    this.scene = scene;
    void ipc.track('stick_fight_solo', null, { own, a, b }).catch(() => undefined);
    try {
      let pair: [OverlayView, OverlayView] | null;
      if (own) {
        view.hold(true);
        scene.fighters.push({ view, homeX: view.rect().x, own: true });
        const r = view.rect();
        const { width } = host.bounds();
        const dir = centreX(view) < width / 2 ? 1 : -1;
        const size = clamp(view.data.size, 120, 220);
        const rival = await this.spawn(SOLO_IDS[1], b, size, centreX(view) + dir * fighterGap(r.width), r.y + r.height, dir, run);
        view.face(dir);
        pair = [view, rival];
      } else {
        pair = await this.enterPair(view, a, b, SOLO_IDS[0], SOLO_IDS[1], run);
        if (!pair) return this.finish(run, true);
      }
      const [fa, fb] = pair;
      for (const fighter of pair) this.guard(fighter);
      this.speak(fa, 'battlecry');
      await this.step(650, run);
      this.speak(fb, 'battlecry');
      await this.step(900, run);
      const plan = planSolo(this.random);
      for (const exchange of plan.exchanges) {
        const [attacker, defender] = exchange.attacker === 'a' ? [fa, fb] : [fb, fa];
        await this.attack(attacker, defender, exchange.hit, null, run);
        await this.step(260, run);
      }
      const [winner, loser] = plan.winner === 'a' ? [fa, fb] : [fb, fa];
      await this.knockout(winner, loser, run);
      await this.fistBump(fa, fb, run);
      await this.step(500, run);
      this.finish(run, false);
    } catch (error) {
      if (!(error instanceof Stopped)) console.warn('[stick] solo fight', error);
      this.finish(run, true);
    }
  }

  /** Two fighters run in beside a character; none when either cannot come. */
  async enterPair(view: OverlayView, a: string, b: string, idA: string, idB: string, run: number): Promise<[OverlayView, OverlayView] | null> {
    const host = this.host;
    if (!host) return null;
    try {
      const size = clamp(view.data.size, 130, 200);
      const gap = fighterGap(size);
      const span = gap + size;
      const r = view.rect();
      const { width } = host.bounds();
      let centre = width / 2;
      if (width - (r.x + r.width) > span + 40) centre = r.x + r.width + 30 + span / 2;
      else if (r.x > span + 40) centre = r.x - 30 - span / 2;
      const feet = r.y + r.height;
      const [fa, fb] = await Promise.all([
        this.spawn(idA, a, size, centre - gap / 2, feet, -1, run),
        this.spawn(idB, b, size, centre + gap / 2, feet, 1, run),
      ]);
      fa.face(1);
      fb.face(-1);
      return [fa, fb];
    } catch (error) {
      if (!(error instanceof Stopped)) console.warn('[stick] fighters could not enter', error);
      return null;
    }
  }

  /** A fighter runs in from the stage edge on `side` (−1 left, +1 right) to its place. */
  private async spawn(id: string, slug: string, size: number, centre: number, feet: number, side: number, run: number): Promise<OverlayView> {
    const host = this.host!;
    const source = await fighterSource(host, slug);
    this.check(run);
    if (!source || source.slug !== slug) throw new Stopped();
    const height = (size * DESIGN_HEIGHT) / DESIGN_WIDTH;
    const { width, height: stageHeight } = host.bounds();
    const x = clamp(centre - size / 2, 0, Math.max(0, width - size));
    const y = clamp(feet - height, 0, Math.max(0, stageHeight - height));
    const old = host.views.get(id);
    if (old) host.removeView(old);
    const startX = side < 0 ? -size - 20 : width + 20;
    const view = host.addView({
      id,
      source,
      displayId: host.displayId,
      x: startX,
      y,
      size,
      opacity: 1,
      speed: 1,
      mirror: false,
      paused: false,
      clickThrough: true,
      locked: true,
      alwaysOnTop: true,
      petMode: false,
      accessories: null,
      createdAt: Date.now(),
    });
    this.spawned.add(id);
    this.scene?.spawned.push(id);
    view.tryStates(['run', 'walk']);
    view.face(-side);
    await this.slide(view, x, y, Math.min(2000, 500 + 0.9 * Math.abs(startX - x)), 'cubic-bezier(.3,.7,.4,1)', run);
    this.guard(view);
    return view;
  }

  // --- spars ----------------------------------------------------------------------------------

  maybeSpar(now: number): void {
    const host = this.host;
    if (!host || this.scene || host.hidden || host.settings?.characterInteractions === false || this.hostBusy(host)) return;
    const clock = { lastSpar: this.lastSpar, lastCheck: this.lastCheck };
    if (!sparCheckDue(clock, now)) return;
    this.lastCheck = now;
    const candidates = host.ownViews
      .filter((view) => isFighter(view.slug) && view.freeToPlay && (view.state === 'idle' || view.state === 'walk'))
      .map((view) => ({ id: view.id, rect: view.rect(), view }));
    const pair = sparPair(candidates);
    if (!pair) return;
    const decision = sparDecision(clock, now, this.random);
    this.lastSpar = decision.clock.lastSpar;
    if (decision.spar) void this.spar(pair[0].view, pair[1].view);
  }

  private async spar(a: OverlayView, b: OverlayView): Promise<void> {
    const host = this.host!;
    const run = ++this.run;
    this.scene = { kind: 'spar', fighters: [a, b].map((view) => ({ view, homeX: view.rect().x, own: true })), spawned: [] };
    a.hold(true);
    b.hold(true);
    void ipc.track('stick_spar', null, { a: a.slug, b: b.slug }).catch(() => undefined);
    try {
      const gap = fighterGap(a.rect().width);
      const [left, right] = centreX(a) <= centreX(b) ? [a, b] : [b, a];
      const { width } = host.bounds();
      const target = centreX(left) + gap;
      if (target + right.rect().width / 2 <= width) await this.slide(right, target - right.rect().width / 2, right.rect().y, 320, 'ease-in-out', run);
      else await this.slide(left, centreX(right) - gap - left.rect().width / 2, left.rect().y, 320, 'ease-in-out', run);
      this.faceEach(a, b);
      this.guard(a);
      this.guard(b);
      this.speak(a, 'battlecry');
      await this.step(700, run);
      await this.attack(a, b, false, null, run);
      await this.step(260, run);
      await this.attack(b, a, true, null, run);
      await this.step(400, run);
      await this.fistBump(a, b, run);
      this.finish(run, false);
    } catch (error) {
      if (!(error instanceof Stopped)) console.warn('[stick] spar', error);
      this.finish(run, true);
    }
  }

  // --- duel rounds ------------------------------------------------------------------------------

  /** Fighters for a stick duel: any fight gives way first. */
  async enterDuel(me: OverlayView, slugs: [string, string], rivalId: string): Promise<[OverlayView, OverlayView] | null> {
    this.abort();
    const run = this.run;
    return this.enterPair(me, slugs[0], slugs[1], DUEL_ME_ID, rivalId, run);
  }

  /** One duel round: a draw blocks both strikes; otherwise the winner lands one, after the
   *  loser's strike is blocked when the winning move was the block. */
  async round(me: OverlayView, rival: OverlayView, mine: DuelMove, theirs: DuelMove, result: RoundResult, onHit: () => void): Promise<void> {
    const run = this.run;
    try {
      if (result === 'draw') {
        await this.attack(me, rival, false, null, run);
        await this.attack(rival, me, false, null, run);
        onHit();
        return;
      }
      const [winner, loser] = result === 'win' ? [me, rival] : [rival, me];
      if ((result === 'win' ? mine : theirs) === 'shield') {
        await this.attack(loser, winner, false, null, run);
        await this.step(160, run);
      }
      await this.attack(winner, loser, true, onHit, run);
    } catch (error) {
      if (!(error instanceof Stopped)) console.warn('[stick] round', error);
      throw new Stopped();
    }
  }

  async finale(me: OverlayView, rival: OverlayView, result: RoundResult): Promise<void> {
    const run = this.run;
    try {
      if (result !== 'draw') {
        const [winner, loser] = result === 'win' ? [me, rival] : [rival, me];
        await this.knockout(winner, loser, run);
      }
      await this.fistBump(me, rival, run);
    } catch (error) {
      if (!(error instanceof Stopped)) console.warn('[stick] finale', error);
      throw new Stopped();
    }
  }

  // --- choreography -------------------------------------------------------------------------------

  private async attack(attacker: OverlayView, defender: OverlayView, hit: boolean, onHit: (() => void) | null, run: number): Promise<void> {
    const host = this.host!;
    this.faceEach(attacker, defender);
    const dir = centreX(defender) >= centreX(attacker) ? 1 : -1;
    const geo = FIGHTER_GEOMETRY[attacker.slug] ?? FIGHTER_GEOMETRY['ninja-cit']!;
    const defGeo = FIGHTER_GEOMETRY[defender.slug] ?? FIGHTER_GEOMETRY['ninja-cit']!;
    const unitA = attacker.rect().width / DESIGN_WIDTH;
    const unitD = defender.rect().width / DESIGN_WIDTH;
    const kind = fighterBySlug(attacker.slug);
    const origin = { x: attacker.rect().x, y: attacker.rect().y };
    let moved = false;
    if (kind?.kind !== 'ranged') {
      const { width } = host.bounds();
      const w = attacker.rect().width;
      const target = clamp(centreX(defender) - dir * (geo.reach * unitA + 12 * unitD) - w / 2, 0, Math.max(0, width - w));
      const distance = Math.abs(target - origin.x);
      if (distance > 4) {
        attacker.tryStates(['run', 'walk']);
        await this.slide(attacker, target, origin.y, Math.min(420, 160 + 0.9 * distance), 'ease-out', run);
        moved = true;
      }
    }
    attacker.tryStates(['strike']);
    await this.step(T.strikeImpactMs - 220, run);
    if (!hit) defender.tryStates(['block', 'guard']);
    await this.step(220, run);
    const defDir = dir === 1 ? -1 : 1;
    if (kind?.projectile) {
      const muzzle = designPoint(attacker.rect(), dir, geo.muzzle);
      const head = designPoint(defender.rect(), defDir, defGeo.head);
      const to = hit ? { x: centreX(defender), y: head.y + 40 } : { x: designPoint(defender.rect(), defDir, [defGeo.block, 0]).x, y: head.y + 36 };
      this.projectile(kind.projectile, muzzle, to, dir);
    }
    const point = designPoint(defender.rect(), defDir, [hit ? 0 : defGeo.block, geo.reachY]);
    if (hit) {
      defender.tryStates(['hit']);
      defender.face(-dir);
      host.shake(defender);
      onHit?.();
    }
    const words = HIT_WORDS[host.locale];
    this.burst(hit ? words[Math.min(words.length - 1, Math.floor(this.random() * words.length))]! : BLOCK_WORD[host.locale], point, !hit);
    await this.step(T.strikeMs - T.strikeImpactMs, run);
    if (moved) await this.slide(attacker, origin.x, origin.y, 300, 'ease-out', run);
    this.guard(attacker);
    this.guard(defender);
    if (hit) await this.step(T.hitMs - (T.strikeMs - T.strikeImpactMs), run);
  }

  private async knockout(winner: OverlayView, loser: OverlayView, run: number): Promise<void> {
    loser.tryStates(['ko']);
    winner.tryStates(['cheer', 'happy']);
    const facing = centreX(winner) >= centreX(loser) ? 1 : -1;
    const geo = FIGHTER_GEOMETRY[loser.slug] ?? FIGHTER_GEOMETRY['ninja-cit']!;
    const head = designPoint(loser.rect(), facing, geo.koHead);
    const stars = el('div', 'sf sf-stars');
    for (let i = 0; i < 3; i++) {
      const star = el('i', '');
      star.style.animationDelay = `${(-1.1 * i) / 3}s`;
      stars.append(star);
    }
    stars.style.left = `${head.x}px`;
    stars.style.top = `${head.y - 10}px`;
    this.addEffect(stars, null);
    if (!reducedMotion()) this.confetti(winner);
    this.speak(winner, 'win');
    await this.step(1400, run);
    this.speak(loser, 'lose');
    await this.step(1100, run);
    stars.remove();
    this.effects.delete(stars);
    loser.tryStates(['getup', 'guard', 'idle']);
    await this.step(T.getupMs, run);
    this.guard(winner);
  }

  private async fistBump(a: OverlayView, b: OverlayView, run: number): Promise<void> {
    const mid = (centreX(a) + centreX(b)) / 2;
    const moves = [a, b].map((view) => {
      const geo = FIGHTER_GEOMETRY[view.slug] ?? FIGHTER_GEOMETRY['ninja-cit']!;
      const dir = mid >= centreX(view) ? 1 : -1;
      const unit = view.rect().width / DESIGN_WIDTH;
      return { view, x: mid - dir * geo.bump * unit - view.rect().width / 2 };
    });
    this.faceEach(a, b);
    for (const move of moves) move.view.tryStates(['walk', 'run']);
    await Promise.all(moves.map((move) => this.slide(move.view, move.x, move.view.rect().y, 420, 'ease-in-out', run)));
    this.faceEach(a, b);
    a.tryStates(['bump', 'happy']);
    b.tryStates(['bump', 'happy']);
    await this.step(400, run);
    const top = Math.min(a.rect().y, b.rect().y);
    const height = Math.max(a.rect().height, b.rect().height);
    this.burst('✊', { x: mid, y: top + 0.45 * height }, false);
    this.speak(this.random() < 0.5 ? a : b, 'goodgame');
    await this.step(1200, run);
  }

  // --- the end of a scene ---------------------------------------------------------------------

  private finish(run: number, aborted: boolean): void {
    if (run !== this.run) return;
    const scene = this.scene;
    this.scene = null;
    if (aborted) this.clearEffects();
    if (!scene) return;
    for (const fighter of scene.fighters) {
      if (!fighter.own) continue;
      const r = fighter.view.rect();
      if (!aborted && scene.kind === 'solo' && Math.abs(r.x - fighter.homeX) > 1) void this.slide(fighter.view, fighter.homeX, r.y, 400, 'ease-in-out', run);
      this.release(fighter.view);
    }
    const leaving = new Set(scene.spawned);
    if (scene.kind === 'solo') for (const id of SOLO_IDS) if (this.spawned.has(id)) leaving.add(id);
    this.leave([...leaving], false);
    this.host?.layoutChanged(true);
  }

  /** Spawned fighters leave towards the nearer edge, or at once. */
  leave(ids: readonly string[], immediate: boolean): void {
    const host = this.host;
    if (!host) return;
    const { width } = host.bounds();
    for (const id of ids) {
      this.spawned.delete(id);
      const view = host.views.get(id);
      if (!view) continue;
      if (immediate || reducedMotion() || host.hidden) {
        host.removeView(view);
        continue;
      }
      const r = view.rect();
      const toLeft = r.x + r.width / 2 < width / 2;
      const target = toLeft ? -r.width - 20 : width + 20;
      view.face(toLeft ? -1 : 1);
      view.tryStates(['run', 'walk']);
      const ms = Math.min(1800, 500 + 1.1 * Math.abs(target - r.x));
      void view.slideTo(target, r.y, ms, 'ease-in');
      this.waits.after(ms, () => {
        if (host.views.get(id) === view) host.removeView(view);
      });
    }
    host.layoutChanged(true);
  }

  /** Ends the scene at once (a stick duel takes the stage). */
  abort(): void {
    const scene = this.scene;
    this.run++;
    this.scene = null;
    this.clearEffects();
    for (const fighter of scene?.fighters ?? []) if (fighter.own) this.release(fighter.view);
    if (scene) this.leave(scene.spawned, true);
    this.waits.flush();
  }

  reset(): void {
    this.abort();
    this.leave([...this.spawned], true);
  }

  // --- helpers ----------------------------------------------------------------------------------

  private hostBusy(host: StageHost): boolean {
    return host.allPaused || host.scenes.some((scene) => scene !== this && scene.busy?.() === true);
  }

  private randomFighter(): string {
    return STICK_FIGHTERS[Math.min(STICK_FIGHTERS.length - 1, Math.floor(this.random() * STICK_FIGHTERS.length))]!.slug;
  }

  private check(run: number): void {
    if (run !== this.run || !this.host || this.host.hidden) throw new Stopped();
  }

  private async step(ms: number, run: number): Promise<void> {
    this.check(run);
    await this.waits.wait(ms);
    this.check(run);
  }

  private async slide(view: OverlayView, x: number, y: number, ms: number, easing: string, run: number): Promise<void> {
    const time = reducedMotion() ? 0 : ms;
    void view.slideTo(x, y, time, easing);
    if (time > 0) await this.step(time, run);
    else this.check(run);
  }

  private guard(view: OverlayView): void {
    view.tryStates(['guard', 'idle']);
  }

  private release(view: OverlayView): void {
    if (!this.host?.views.has(view.id)) return;
    view.hold(false);
    view.tryStates(['idle']);
  }

  private faceEach(a: OverlayView, b: OverlayView): void {
    const dir = centreX(b) >= centreX(a) ? 1 : -1;
    a.face(dir);
    b.face(-dir);
  }

  private speak(view: OverlayView, key: string): void {
    const host = this.host;
    const lines = host?.linesFor(view, key);
    if (!host || !lines || host.hidden) return;
    host.showTip(view.id, lines[Math.min(lines.length - 1, Math.floor(this.random() * lines.length))]!, 'say');
  }

  private addEffect(element: HTMLElement, ms: number | null): void {
    this.host?.root.append(element);
    this.effects.add(element);
    if (ms !== null)
      this.waits.after(ms, () => {
        element.remove();
        this.effects.delete(element);
      });
  }

  private clearEffects(): void {
    for (const element of this.effects) element.remove();
    this.effects.clear();
  }

  private burst(text: string, at: { x: number; y: number }, block: boolean): void {
    if (reducedMotion()) return;
    const burst = el('div', block ? 'sf sf-burst block' : 'sf sf-burst', text);
    burst.style.left = `${at.x}px`;
    burst.style.top = `${at.y}px`;
    const ms = block ? 340 : 480;
    burst.animate(
      [
        { transform: 'translate(-50%, -50%) scale(.4)', opacity: 1 },
        { transform: 'translate(-50%, -50%) scale(1.15)', opacity: 1, offset: 0.4 },
        { transform: 'translate(-50%, -50%) scale(1.25)', opacity: 0 },
      ],
      { duration: ms, fill: 'forwards' },
    );
    this.addEffect(burst, ms);
  }

  private projectile(kind: 'star' | 'arrow' | 'lasso', from: { x: number; y: number }, to: { x: number; y: number }, dir: number): void {
    if (reducedMotion()) return;
    const lift = kind === 'star' ? 18 : kind === 'arrow' ? 10 : 26;
    const apex = { x: (from.x + to.x) / 2, y: Math.min(from.y, to.y) - lift };
    const ms = kind === 'star' ? 430 : kind === 'arrow' ? 300 : 380;
    const turn = (t: number) => (kind === 'star' ? `rotate(${45 + 720 * t}deg)` : kind === 'arrow' ? `scaleX(${dir})` : `rotate(${dir * 360 * t}deg)`);
    const shot = el('div', `sf sf-${kind}`);
    shot.animate(
      [from, apex, to].map((p, i) => ({ transform: `translate(${p.x}px, ${p.y}px) translate(-50%, -50%) ${turn(i / 2)}` })),
      { duration: ms, easing: 'linear', fill: 'forwards' },
    );
    this.addEffect(shot, ms);
  }

  private confetti(winner: OverlayView): void {
    const r = winner.rect();
    const spread = 1.4 * r.width;
    for (let i = 0; i < 14; i++) {
      const bit = el('i', 'sf sf-confetti');
      bit.style.background = CONFETTI[i % CONFETTI.length]!;
      const x = r.x + r.width / 2 - spread / 2 + this.random() * spread;
      const ms = 900 + this.random() * 500;
      bit.animate(
        [
          { transform: `translate(${x}px, ${r.y - 20}px) rotate(0deg)`, opacity: 1 },
          { transform: `translate(${x + (this.random() - 0.5) * 40}px, ${r.y + r.height}px) rotate(${360 + this.random() * 360}deg)`, opacity: 0 },
        ],
        { duration: ms, easing: 'ease-in', fill: 'forwards' },
      );
      this.addEffect(bit, ms);
    }
  }
}
