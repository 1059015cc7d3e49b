// Duels on the stage: a friend's duel delivered by the native side, or a solo duel against
// another of the user's characters refereed here. The client keeps one match, plays each new
// round as a scene (the stick theme through the stick fighters) and shows the duel bubble,
// reported as "ui:duel".
import { EVENTS, ipc } from '../../bridge';
import { DUEL_RULES, DUEL_THEMES, isDuelTheme, type DuelMove, type DuelTheme } from '../../shared/duels';
import { fighterPair } from '../../shared/fighters';
import { boxFor } from '../stage/rules';
import type { StageHost, StageScene } from '../stage/host';
import type { HitRect } from '../stage/types';
import type { OverlayView } from '../stage/view';
import { DuelEffects } from './duel_effects';
import { clockSkew, duelOutcome, revisionApplies, roundCaption, roundResult, scoreOf, soloRound, wellFormed, type DuelRound } from './duel_rules';
import {
  actionNote,
  beatsLine,
  closedText,
  inviteText,
  kicker,
  moveLabel,
  moveTitle,
  outcomeText,
  pickedLine,
  rivalName,
  roundSummary,
  shownScore,
  T,
  themeOf,
  type Duel,
} from './duel_texts';
import { clamp, el, keepInside, reducedMotion, SceneWaits } from './scene_waits';
import { DUEL_ME_ID, Stopped, type StickFight } from './stick_fight';

const LOSER_STATES = ['fall', 'dragged', 'huh', 'annoyed', 'giveup'];
const WINNER_STATES = ['happy', 'dance', 'wave', 'jump'];
const FADE_MS = 260;
const DONE_CLOSE_MS = 15_000;
const CLOSED_CLOSE_MS = 5_000;
const CATCH_UP_MS = 3_000;
const OVER_END_MS = 2_500;
const live = (duel: Duel) => duel.status === 'invited' || duel.status === 'active';
const pickFrom = (list: readonly string[], random: () => number) => list[Math.min(list.length - 1, Math.floor(random() * list.length))]!;

interface Match {
  key: string;
  solo: boolean;
  theme: DuelTheme;
  meId: string;
  rivalId: string;
  stick: boolean;
  duel: Duel;
  shown: number;
  animating: boolean;
  waiting: Duel | null;
  skew: number;
  bubble: HTMLElement | null;
  hearts: { mine: HTMLElement | null; theirs: HTMLElement | null };
  bubbleTimers: (() => void)[];
  soloTimers: (() => void)[];
  note: { text: string; err: boolean } | null;
  locked: boolean;
}

interface Picker {
  meId: string;
  rivalId: string;
  bubble: HTMLElement;
}

export class DuelClient implements StageScene {
  readonly name = 'duel';
  private host: StageHost | null = null;
  readonly waits = new SceneWaits(() => this.host);
  readonly effects = new DuelEffects(() => this.host, this.waits);
  match: Match | null = null;
  picker: Picker | null = null;
  private soloCount = 0;
  private connected = true;
  /** A move the solo rival plays in the next round instead of a random one. */
  forcedRivalMove: DuelMove | null = null;

  constructor(
    private readonly stick: StickFight,
    private readonly random: () => number = Math.random,
  ) {}

  attach(host: StageHost): void {
    this.host = host;
  }

  // --- scene hooks ------------------------------------------------------------------------------

  onEvent(name: string, payload: unknown, host: StageHost): void {
    this.host = host;
    const p = (payload ?? {}) as Record<string, unknown>;
    if (name === EVENTS.duel) {
      if (p['duel'] && typeof p['duel'] === 'object') this.update(p['duel'] as Duel, typeof p['overlayId'] === 'string' ? p['overlayId'] : '');
    } else if (name === EVENTS.petAction && p['action'] === 'duel' && typeof p['overlayId'] === 'string') {
      this.startSolo(p['overlayId']);
    } else if (name === EVENTS.palsReset) {
      this.reset();
    } else if (name === EVENTS.palsStatus && typeof p['connected'] === 'boolean') {
      this.connection(p['connected']);
    }
  }

  onApply(host: StageHost, change: { hiddenNow: boolean }): void {
    this.host = host;
    if (change.hiddenNow) this.reset();
  }

  afterTick(host: StageHost, now: number): void {
    this.host = host;
    this.waits.due(now);
  }

  nextDeadline(): number | null {
    return this.waits.next();
  }

  busy(): boolean {
    return this.match !== null || this.picker !== null;
  }

  onViewRemoved(view: OverlayView): void {
    if (this.match && view.id === this.match.meId) this.endMatch(true, false);
    else if (this.picker && (view.id === this.picker.meId || view.id === this.picker.rivalId)) this.closePicker();
  }

  /** The bubble on show: the picker, or the match's unless it stepped aside for a round. */
  uiTip(): HTMLElement | null {
    if (!this.host || this.host.hidden) return null;
    if (this.picker) return this.picker.bubble;
    const m = this.match;
    return m?.bubble && !m.animating ? m.bubble : null;
  }

  hitRects(host: StageHost): HitRect[] {
    const tip = this.uiTip();
    if (!tip) return [];
    host.positionTip(tip, this.picker?.meId ?? this.match!.meId);
    return [host.uiRect('ui:duel', tip)];
  }

  // --- duel objects ------------------------------------------------------------------------------

  update(duel: Duel, overlayId: string): void {
    const host = this.host;
    if (!host || host.hidden || !duel || typeof duel.id !== 'string' || !duel.opponent || typeof duel.opponent.id !== 'string') return;
    if (!wellFormed(duel)) return;
    const m = this.match;
    if (m && m.key !== duel.id) {
      if (!m.solo && live(m.duel)) return;
      this.endMatch(true, m.rivalId === `visit:duel-${duel.opponent.id}`);
    }
    const current = this.match;
    if (!current) {
      this.closePicker();
      const me = host.views.get(overlayId) ?? host.ownViews[0];
      if (!me) return;
      if (!live(duel) && (duel.rounds ?? []).length === 0) return;
      const match = this.startMatch(duel, me, `visit:duel-${duel.opponent.id}`, false);
      match.shown = (duel.rounds ?? []).length;
      match.skew = clockSkew(duel.serverNow, Date.now());
      void this.apply(match, duel, true);
      return;
    }
    if (!current.solo) current.skew = clockSkew(duel.serverNow, Date.now());
    if (!revisionApplies(duel.rev, current.duel.rev, current.waiting?.rev ?? null)) return;
    if (current.animating) current.waiting = duel;
    else void this.apply(current, duel, false);
  }

  connection(connected: boolean): void {
    const was = this.connected;
    this.connected = connected;
    const m = this.match;
    if (!m || m.solo || !live(m.duel) || m.animating || !m.bubble || was === connected) return;
    this.render(m);
  }

  private startMatch(duel: Duel, me: OverlayView, rivalId: string, solo: boolean): Match {
    const host = this.host!;
    const theme = themeOf(isDuelTheme(duel.theme) ? duel.theme : 'rps');
    const match: Match = {
      key: duel.id,
      solo,
      theme,
      meId: me.id,
      rivalId,
      stick: !solo && theme.id === 'stick' && host.views.has(DUEL_ME_ID),
      duel,
      shown: 0,
      animating: false,
      waiting: null,
      skew: 0,
      bubble: null,
      hearts: { mine: null, theirs: null },
      bubbleTimers: [],
      soloTimers: [],
      note: null,
      locked: false,
    };
    this.match = match;
    me.hold(true);
    if (solo) host.views.get(rivalId)?.hold(true);
    return match;
  }

  private now(m: Match): number {
    return Date.now() + m.skew;
  }

  private async apply(m: Match, duel: Duel, initial: boolean): Promise<void> {
    const host = this.host!;
    if (this.match !== m) return;
    m.duel = duel;
    const needsRival = duel.status === 'active' || duel.status === 'done' || (duel.status === 'invited' && !duel.inviter);
    if (!m.solo && needsRival && !this.rivalPresent(m)) {
      m.animating = true;
      await this.bringRival(m);
      m.animating = false;
      if (this.match !== m) return;
    }
    const rounds = duel.rounds ?? [];
    if (rounds.length - m.shown > 1) m.shown = rounds.length - 1;
    this.updateHearts(m);
    if (rounds.length > m.shown) {
      m.animating = true;
      this.render(m);
      try {
        while (m.shown < rounds.length) {
          const index = m.shown;
          const final = index === rounds.length - 1 && duel.status === 'done';
          await this.playRound(m, rounds[index]!, final, () => {
            m.shown = Math.max(m.shown, index + 1);
            this.updateHearts(m);
          });
          m.shown = Math.max(m.shown, index + 1);
          this.updateHearts(m);
        }
        if (duel.status === 'done') await this.finale(m, duel);
      } catch (error) {
        if (!(error instanceof Stopped)) console.warn('[duel] round', error);
        if (this.match !== m) return;
      }
      m.animating = false;
    }
    if (this.match !== m) return;
    const next = m.waiting;
    if (next) {
      m.waiting = null;
      return this.apply(m, next, false);
    }
    this.render(m);
    if (initial && !m.solo && duel.status === 'invited' && !duel.inviter) host.chime();
  }

  private rivalPresent(m: Match): boolean {
    const views = this.host!.views;
    return m.stick ? views.has(DUEL_ME_ID) && views.has(m.rivalId) : views.has(m.rivalId);
  }

  private meView(m: Match): OverlayView | undefined {
    return this.host?.views.get(m.stick ? DUEL_ME_ID : m.meId);
  }

  // --- the rival ----------------------------------------------------------------------------------

  private async bringRival(m: Match): Promise<void> {
    const host = this.host!;
    const me = host.views.get(m.meId);
    if (!me) return;
    if (m.theme.id === 'stick') {
      const duel = m.duel;
      const pair = fighterPair({ id: duel.me?.id ?? 'me', messengerSlug: duel.me?.messengerSlug ?? null }, duel.opponent);
      const fighters = await this.stick.enterDuel(me, [pair[0].slug, pair[1].slug], m.rivalId);
      if (fighters && this.match === m) m.stick = true;
      return;
    }
    const source = await host.visitorSource(m.duel.opponent.messengerSlug ?? '').catch(() => null);
    if (!source || this.match !== m || !host.views.has(m.meId) || host.hidden) return;
    const r = me.rect();
    const size = Math.round(clamp(me.data.size, 110, 220));
    const box = boxFor(source.character ?? undefined, source, size);
    const { width, height } = host.bounds();
    let x = r.x - 70 - box.width;
    let right = false;
    if (x < 8 && r.x + r.width + 70 + box.width <= width) {
      x = r.x + r.width + 70;
      right = true;
    }
    x = clamp(x, 0, Math.max(0, width - box.width));
    const y = clamp(r.y + r.height - box.height, 0, Math.max(0, height - box.height));
    host.views.get(m.rivalId)?.destroy();
    const rival = host.addView({
      id: m.rivalId,
      source,
      displayId: host.displayId,
      x,
      y,
      size,
      opacity: 1,
      speed: 1,
      mirror: right,
      paused: false,
      clickThrough: true,
      locked: true,
      alwaysOnTop: true,
      petMode: false,
      accessories: m.duel.opponentAccessory ? { head: m.duel.opponentAccessory } : null,
      createdAt: Date.now(),
    });
    rival.tryStates(['walk', 'fly', 'run', 'happy']);
    if (!reducedMotion()) {
      const start = x + box.width / 2 < width / 2 ? -box.width - 30 : width + 30;
      const ms = Math.min(2400, 700 + 1.4 * Math.abs(start - x));
      rival.runtime.setRect({ x: start, y });
      void rival.slideTo(x, y, ms, 'cubic-bezier(.3,.7,.4,1)');
      await this.waits.wait(ms);
    }
    if (host.views.get(m.rivalId) === rival) rival.tryStates(['happy', 'idle']);
  }

  // --- rounds ------------------------------------------------------------------------------------

  private async playRound(m: Match, round: DuelRound, final: boolean, onHit: () => void): Promise<void> {
    const host = this.host!;
    const me = this.meView(m);
    const rival = host.views.get(m.rivalId);
    const locale = host.locale;
    if (!me || !rival) {
      onHit();
      return;
    }
    const mid = () => (me.rect().x + me.rect().width / 2 + rival.rect().x + rival.rect().width / 2) / 2;
    const top = () => Math.min(me.rect().y, rival.rect().y);
    if (m.stick) {
      this.effects.slow = 1;
      for (const word of ['3', '2', '1']) {
        this.effects.pop(word, mid(), top() - 40, 'count', 120);
        await this.effects.pause(160);
      }
      for (const [view, move] of [[me, round.mine], [rival, round.theirs]] as const) {
        this.effects.caption(moveLabel(m.theme, move, locale), view.rect().x + view.rect().width / 2, view.rect().y - 14, 900);
      }
      await this.stick.round(me, rival, round.mine, round.theirs, round.result, onHit);
      this.effects.caption(roundCaption('stick', round, locale), mid(), top() - 40, 1100);
      await this.effects.pause(1100);
      return;
    }
    this.effects.slow = final ? 1.45 : 1;
    const theme = m.theme.id === 'stick' ? themeOf('rps') : m.theme;
    const words = theme.id === 'rps' ? (locale === 'tr' ? ['Taş!', 'Kağıt!', 'Makas!'] : ['Rock!', 'Paper!', 'Scissors!']) : ['3', '2', '1'];
    await this.effects.countdown(theme.id, words, me, rival);
    await Promise.all([
      this.effects.move(theme, round.mine, me, rival, round.result === 'win'),
      this.effects.move(theme, round.theirs, rival, me, round.result === 'lose'),
    ]);
    this.effects.caption(roundCaption(theme.id, round, locale), mid(), top() - 40, 1300);
    onHit();
    if (round.result === 'draw') {
      me.flashEmote('question', 1600);
      rival.flashEmote('question', 1600);
    } else {
      const [winner, loser] = round.result === 'win' ? [me, rival] : [rival, me];
      loser.tryStates(LOSER_STATES);
      host.shake(loser);
      this.effects.dizzy(loser);
      winner.tryStates(WINNER_STATES);
      winner.flashEmote('sparkle', 1800);
      if (final) this.effects.pop('K.O.!', mid(), top() - 60, 'big', 900);
    }
    await this.effects.pause(final ? 700 : 1500);
  }

  private async finale(m: Match, duel: Duel): Promise<void> {
    const host = this.host!;
    const me = this.meView(m);
    const rival = host.views.get(m.rivalId);
    if (!me || !rival) return;
    const result = duel.result === 'win' || duel.result === 'lose' ? duel.result : duelOutcome(duel.rounds ?? []) ?? 'draw';
    if (m.stick) return this.stick.finale(me, rival, result);
    this.effects.slow = 1;
    if (result === 'draw') {
      me.flashEmote('sparkle', 2400);
      rival.flashEmote('sparkle', 2400);
    } else {
      const [winner, loser] = result === 'win' ? [me, rival] : [rival, me];
      winner.tryStates(['dance', 'happy']);
      winner.flashEmote('hearts', 3200);
      loser.tryStates(['giveup', 'annoyed', 'huh']);
    }
    await this.effects.pause(500);
  }

  private updateHearts(m: Match): void {
    const host = this.host!;
    const shown = shownScore(m.duel, m.shown);
    const hide = !m.solo && m.theme.id === 'stick' && !m.stick;
    m.hearts.mine = this.effects.hearts(m.hearts.mine, hide ? undefined : this.meView(m), shown.theirs);
    m.hearts.theirs = this.effects.hearts(m.hearts.theirs, hide ? undefined : host.views.get(m.rivalId), shown.mine);
  }

  // --- solo duels --------------------------------------------------------------------------------

  startSolo(overlayId: string, theme?: DuelTheme['id']): void {
    const host = this.host;
    const me = host?.views.get(overlayId);
    if (!host || host.hidden || !me) return;
    const r = me.rect();
    let rival: OverlayView | null = null;
    let best = Infinity;
    for (const view of host.ownViews) {
      if (view === me || view.data.clickThrough) continue;
      const d = Math.hypot(view.rect().x - r.x, view.rect().y - r.y);
      if (d < best) {
        best = d;
        rival = view;
      }
    }
    if (!rival) return;
    if (this.match) this.endMatch(true, false);
    this.closePicker();
    if (!theme) return this.openPicker(me, rival);
    const now = Date.now();
    const duel: Duel = {
      id: `solo-${++this.soloCount}`,
      status: 'active',
      theme,
      inviter: true,
      opponent: { id: 'solo', username: '', displayName: rival.data.source?.name ?? '', avatarUrl: null, messengerSlug: rival.slug },
      opponentAccessory: null,
      rounds: [],
      score: { mine: 0, theirs: 0 },
      myPick: null,
      theirPicked: false,
      deadline: new Date(now + DUEL_RULES.pickSec * 1000).toISOString(),
      pickOpensAt: new Date(now).toISOString(),
      result: null,
      rev: 1,
      createdAt: new Date(now).toISOString(),
    };
    const m = this.startMatch(duel, me, rival.id, true);
    void ipc.track('duel_solo_started', null, { theme }).catch(() => undefined);
    void this.apply(m, duel, true);
    this.planSolo(m, 0);
  }

  /** The rival thinks after `delay`, and the round picks itself at its deadline. */
  private planSolo(m: Match, delay: number): void {
    for (const cancel of m.soloTimers) cancel();
    const deadline = Date.parse(m.duel.deadline ?? '');
    m.soloTimers = [
      this.waits.after(delay + 900 + this.random() * 2200, () => {
        const duel = this.latest(m);
        if (this.match !== m || duel.status !== 'active' || duel.theirPicked) return;
        this.offer(m, { ...duel, theirPicked: true, rev: duel.rev + 1 });
      }),
      this.waits.after(Math.max(0, deadline - Date.now()), () => this.soloPick(m, null)),
    ];
  }

  private latest(m: Match): Duel {
    return m.waiting ?? m.duel;
  }

  private offer(m: Match, duel: Duel): void {
    if (m.animating) m.waiting = duel;
    else void this.apply(m, duel, false);
  }

  private soloPick(m: Match, move: DuelMove | null): void {
    const duel = this.latest(m);
    if (this.match !== m || duel.status !== 'active' || duel.myPick) return;
    const round = soloRound(move, this.random);
    if (this.forcedRivalMove) {
      round.theirs = this.forcedRivalMove;
      round.result = roundResult(round.mine, round.theirs);
      this.forcedRivalMove = null;
    }
    const rounds = [...(duel.rounds ?? []), round];
    const outcome = duelOutcome(rounds);
    const now = Date.now();
    const opens = now + DUEL_RULES.revealSec * 1000;
    const next: Duel = {
      ...duel,
      rounds,
      score: scoreOf(rounds),
      theirPicked: false,
      rev: duel.rev + 1,
      status: outcome ? 'done' : 'active',
      result: outcome,
      pickOpensAt: outcome ? null : new Date(opens).toISOString(),
      deadline: outcome ? null : new Date(opens + DUEL_RULES.pickSec * 1000).toISOString(),
    };
    for (const cancel of m.soloTimers) cancel();
    m.soloTimers = [];
    this.offer(m, next);
    if (outcome) void ipc.track('duel_solo_finished', null, { result: outcome, theme: m.theme.id }).catch(() => undefined);
    else this.planSolo(m, DUEL_RULES.revealSec * 1000);
  }

  // --- the theme picker --------------------------------------------------------------------------

  private openPicker(me: OverlayView, rival: OverlayView): void {
    const host = this.host!;
    const locale = host.locale;
    const bubble = this.frame(locale, T.duel[locale], rival.data.source?.name ?? T.duel[locale], null, () => this.closePicker());
    bubble.append(el('div', 't', T.which[locale]));
    const grid = el('div', 'themes');
    for (const theme of DUEL_THEMES) {
      if (theme.id === 'stick') continue;
      const button = el('button', 'th');
      button.type = 'button';
      button.title = theme.tagline[locale];
      button.dataset['theme'] = theme.id;
      const moves = (['throw', 'tickle', 'shield'] as const).map((move) => theme.moves[move].emoji).join('');
      button.append(el('span', '', theme.emoji), el('b', '', theme.name[locale]), el('small', '', moves));
      button.addEventListener('click', () => this.startSolo(me.id, theme.id));
      grid.append(button);
    }
    bubble.append(grid);
    this.picker = { meId: me.id, rivalId: rival.id, bubble };
    host.root.append(bubble);
    host.positionTip(bubble, me.id);
    host.layoutChanged(true);
  }

  private closePicker(): void {
    if (!this.picker) return;
    this.picker.bubble.remove();
    this.picker = null;
    this.host?.layoutChanged(true);
  }

  // --- the bubble --------------------------------------------------------------------------------

  private frame(locale: 'en' | 'tr', kick: string, name: string, username: string | null, onClose: () => void, reuse?: HTMLElement | null): HTMLElement {
    const bubble = reuse ?? el('div', 'tip break pal duel');
    if (!reuse) keepInside(bubble);
    bubble.className = 'tip break pal duel';
    bubble.replaceChildren();
    bubble.setAttribute('role', 'alertdialog');
    bubble.setAttribute('aria-label', T.duel[locale]);
    const head = el('div', 'hd');
    const titles = el('div', 'ti');
    titles.append(el('div', 'kick', kick), el('div', 'main', name));
    if (username !== null) titles.append(el('div', 'who', `@${username}`));
    const close = el('button', 'x', '×');
    close.type = 'button';
    close.title = T.close[locale];
    close.setAttribute('aria-label', close.title);
    close.addEventListener('click', onClose);
    head.append(el('div', 'em', '⚔️'), titles, close);
    bubble.append(head);
    return bubble;
  }

  private render(m: Match): void {
    const host = this.host!;
    if (this.match !== m || host.hidden) return;
    for (const cancel of m.bubbleTimers) cancel();
    m.bubbleTimers = [];
    const locale = host.locale;
    const duel = m.duel;
    const theme = m.theme;
    const rival = rivalName(duel, locale);
    const bubble = this.frame(locale, kicker(theme, duel, m.shown, locale), rival, m.solo ? null : duel.opponent.username ?? '', () => this.close(m), m.bubble);
    bubble.dataset['for'] = m.meId;
    bubble.dataset['status'] = duel.status;
    bubble.classList.toggle('playing', m.animating);
    const rounds = (duel.rounds ?? []).slice(0, m.shown);
    if (rounds.length > 0 || duel.status === 'active' || duel.status === 'done') {
      const score = shownScore(duel, m.shown);
      const row = el('div', 'score');
      row.append(document.createTextNode(T.you[locale]), el('b', '', `${score.mine} – ${score.theirs}`), document.createTextNode(rival));
      bubble.append(row);
    }
    const last = rounds.at(-1);
    const summary = () => last && bubble.append(el('div', 'sum', roundSummary(theme, last, locale)));
    const buttons = el('div', 'row');
    const button = (text: string, cls: string, fn: () => void) => {
      const b = el('button', `b ${cls}`, text);
      b.type = 'button';
      b.disabled = m.locked;
      b.addEventListener('click', fn);
      buttons.append(b);
      return b;
    };
    let bar: { ms: number; total: number } | null = null;
    const now = this.now(m);
    if (duel.status === 'invited') {
      if (duel.inviter) {
        bubble.append(el('div', 't', T.waiting[locale]));
        button(T.cancel[locale], 'snooze', () => void this.act(m, { action: 'cancel', duelId: duel.id }));
      } else {
        bubble.append(el('div', 't', inviteText(theme, locale)), el('div', 'hint', theme.tagline[locale]));
        button(T.notNow[locale], 'snooze', () => void this.act(m, { action: 'decline', duelId: duel.id }));
        button(T.accept[locale], 'ok', () => void this.act(m, { action: 'accept', duelId: duel.id }));
      }
      const deadline = Date.parse(duel.deadline ?? '');
      const total = DUEL_RULES.inviteSec * 1000;
      bar = { ms: Number.isFinite(deadline) ? Math.max(0, deadline - now) : total, total };
    } else if (duel.status === 'active') {
      summary();
      const opens = Date.parse(duel.pickOpensAt ?? '');
      if (Number.isFinite(opens) && opens - now > 50) {
        bubble.append(el('div', 't', T.next[locale]));
        m.bubbleTimers.push(this.waits.after(opens - now + 30, () => this.render(m)));
      } else if (duel.myPick) {
        bubble.append(el('div', 't', pickedLine(theme, duel.myPick, rival, duel.theirPicked === true, locale)));
      } else {
        bubble.append(el('div', 't', T.pickMove[locale]));
        const moves = el('div', 'moves');
        for (const move of ['throw', 'tickle', 'shield'] as const) {
          const b = el('button', 'mv');
          b.type = 'button';
          b.disabled = m.locked;
          b.dataset['move'] = move;
          b.title = moveTitle(theme, move, locale);
          b.append(el('span', '', theme.moves[move].emoji), document.createTextNode(theme.moves[move][locale]));
          b.addEventListener('click', () => this.pick(m, move));
          moves.append(b);
        }
        bubble.append(moves, el('div', 'hint', beatsLine(theme, locale)));
      }
      const deadline = Date.parse(duel.deadline ?? '');
      if (Number.isFinite(deadline)) bar = { ms: Math.max(0, deadline - now), total: DUEL_RULES.pickSec * 1000 };
    } else if (duel.status === 'done') {
      summary();
      bubble.append(el('div', 't', outcomeText(duel.result ?? duelOutcome(duel.rounds ?? []), locale)));
      button(T.close[locale], 'snooze', () => this.endMatch(false, false));
      button(T.rematch[locale], 'ok', () => void this.rematch(m));
      bar = { ms: DONE_CLOSE_MS, total: DONE_CLOSE_MS };
      m.bubbleTimers.push(this.waits.after(DONE_CLOSE_MS, () => this.match === m && this.endMatch(false, false)));
    } else {
      bubble.append(el('div', 't', closedText(duel, locale)));
      m.bubbleTimers.push(this.waits.after(CLOSED_CLOSE_MS, () => this.match === m && this.endMatch(false, false)));
    }
    const notes: HTMLElement[] = [];
    if (!m.solo && live(duel) && !this.connected) notes.push(el('div', 'note', T.reconnecting[locale]));
    if (m.note) notes.push(el('div', m.note.err ? 'note err' : 'note', m.note.text));
    if (notes.length > 0 || buttons.childElementCount > 0) {
      buttons.prepend(...notes);
      bubble.append(buttons);
    }
    if (bar) {
      const track = el('div', 'bar');
      const line = el('i', '');
      // A bar that started earlier (a late render, a joined invitation) begins part-way.
      line.style.animationDuration = `${bar.total / 1000}s`;
      line.style.animationDelay = `${-Math.max(0, bar.total - bar.ms) / 1000}s`;
      track.append(line);
      bubble.append(track);
    }
    if (!m.bubble) {
      m.bubble = bubble;
      host.root.append(bubble);
    }
    host.positionTip(bubble, m.meId);
    host.layoutChanged(true);
  }

  private close(m: Match): void {
    const duel = m.duel;
    if (!m.solo && duel.status === 'invited') void this.act(m, { action: duel.inviter ? 'cancel' : 'decline', duelId: duel.id });
    else this.endMatch(false, false);
  }

  // --- actions -----------------------------------------------------------------------------------

  private pick(m: Match, move: DuelMove): void {
    if (m.solo) return this.soloPick(m, move);
    void this.act(m, { action: 'pick', duelId: m.duel.id, move, round: (m.duel.rounds ?? []).length });
  }

  private async act(m: Match, input: Record<string, unknown>): Promise<void> {
    const host = this.host!;
    if (!m.bubble || m.locked) return;
    m.locked = true;
    m.note = input['action'] === 'pick' ? { text: T.sending[host.locale], err: false } : null;
    this.render(m);
    const rev = m.duel.rev;
    try {
      const reply = await ipc.duelAction<Duel>(input as never);
      m.locked = false;
      m.note = null;
      if (reply && typeof reply === 'object') this.update(reply, m.meId);
      if (this.match === m && !m.animating && m.duel.rev === rev) this.render(m);
    } catch (error) {
      m.locked = false;
      if (this.match !== m) return;
      const note = actionNote(error, host.locale);
      m.note = { text: note.text, err: !note.retry };
      this.render(m);
      if (note.retry) {
        m.bubbleTimers.push(
          this.waits.after(CATCH_UP_MS, () => {
            if (this.match !== m || m.duel.rev !== rev) return;
            m.note = null;
            this.render(m);
          }),
        );
      }
      if (note.ends) this.waits.after(OVER_END_MS, () => this.match === m && this.endMatch(false, false));
    }
  }

  private async rematch(m: Match): Promise<void> {
    if (m.solo) {
      const meId = m.meId;
      const theme = m.theme.id;
      this.endMatch(true, false);
      return this.startSolo(meId, theme);
    }
    if (m.locked) return;
    m.locked = true;
    this.render(m);
    try {
      const reply = await ipc.duelAction<Duel>({ action: 'invite', to: m.duel.opponent.id, theme: m.theme.id } as never);
      if (this.match !== m) return;
      this.endMatch(true, true);
      if (reply && typeof reply === 'object') this.update(reply, m.meId);
    } catch {
      if (this.match !== m) return;
      m.locked = false;
      this.render(m);
    }
  }

  // --- the end -----------------------------------------------------------------------------------

  endMatch(immediate: boolean, keepRival: boolean): void {
    const host = this.host;
    const m = this.match;
    if (!host || !m) return;
    this.match = null;
    for (const cancel of [...m.bubbleTimers, ...m.soloTimers]) cancel();
    const bubble = m.bubble;
    if (bubble) {
      if (immediate) bubble.remove();
      else {
        bubble.classList.add('out');
        this.waits.after(FADE_MS, () => bubble.remove());
      }
    }
    this.effects.clear();
    // A stick round still running stops with the match.
    if (m.theme.id === 'stick' && !m.solo) this.stick.abort();
    for (const id of m.solo ? [m.meId, m.rivalId] : [m.meId]) {
      const view = host.views.get(id);
      if (view) {
        view.hold(false);
        view.tryStates(['idle']);
      }
    }
    if (!m.solo && !keepRival) {
      if (m.theme.id === 'stick') this.stick.leave([DUEL_ME_ID, m.rivalId], immediate);
      const rival = host.views.get(m.rivalId);
      if (rival && m.theme.id !== 'stick') this.walkOut(rival, immediate);
    }
    host.layoutChanged(true);
  }

  private walkOut(view: OverlayView, immediate: boolean): void {
    const host = this.host!;
    if (immediate || reducedMotion() || host.hidden) return host.removeView(view);
    const { width } = host.bounds();
    const r = view.rect();
    const toLeft = r.x + r.width / 2 < width / 2;
    const target = toLeft ? -r.width - 30 : width + 30;
    view.face(toLeft ? -1 : 1);
    view.tryStates(['walk', 'fly', 'run', 'idle']);
    const ms = Math.min(2400, 600 + 1.4 * Math.abs(target - r.x));
    void view.slideTo(target, r.y, ms, 'ease-in');
    this.waits.after(ms, () => {
      if (host.views.get(view.id) === view) host.removeView(view);
    });
  }

  reset(): void {
    this.closePicker();
    this.endMatch(true, false);
    this.waits.flush();
  }
}
