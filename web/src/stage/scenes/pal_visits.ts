// Pal visits: a friend's message arrives as a visiting character that walks in beside one of the
// user's characters and shows the message in a bubble with quick answers. One visit at a time
// per stage, at most eight waiting; the bubble takes the mouse in every mode as "ui:pal".
import { EVENTS, ipc } from '../../bridge';
import { EMOTES, lookupPhrase } from '../../shared/pals';
import { boxFor } from '../stage/rules';
import type { StageHost, StageScene } from '../stage/host';
import type { HitRect, OverlaySource } from '../stage/types';
import { el, keepInside, reducedMotion } from './scene_waits';

export interface PalMessage {
  id: string;
  kind: 'nudge' | 'emote' | 'phrase' | 'birthday' | string;
  from: { id: string; displayName?: string | null; username?: string | null };
  emote?: string | null;
  phrase?: string | null;
  characterSlug?: string | null;
  characterAccessory?: string | null;
}

export interface PalVisit {
  message: PalMessage;
  overlayId?: string | null;
  sound?: boolean | null;
}

type Locale = 'en' | 'tr';

export const MAX_WAITING_VISITS = 8;
const AUTO_CLOSE_MS = 25_000;
const AFTER_LEAVE_MS = 10_000;
const NEXT_VISIT_MS = 500;
const FADE_MS = 260;
const SENT_END_MS = 1300;
const INVITATIONS = new Set(['coffee', 'tea', 'lunch', 'walk_break', 'meeting', 'meeting_started', 'call_me']);
const QUICK_ANSWERS: readonly { phrase: string; en: string; tr: string }[] = [
  { phrase: 'on_my_way', en: 'On my way!', tr: 'Geliyorum!' },
  { phrase: 'busy', en: 'Busy right now', tr: 'Şu an meşgulüm' },
];

export function parseVisit(value: unknown): PalVisit | null {
  if (!value || typeof value !== 'object') return null;
  const message = (value as { message?: unknown }).message as PalMessage | undefined;
  if (!message || typeof message.id !== 'string' || message.id === '' || !message.from || typeof message.from.id !== 'string') return null;
  return value as PalVisit;
}

export function senderName(message: PalMessage): string {
  return (message.from.displayName ?? '').trim() || (message.from.username ?? '');
}

/** The heading emoji and the body of a message. */
export function messageBody(message: PalMessage, locale: Locale): { emoji: string; big: string | null; text: string | null; phrase: boolean } {
  const name = senderName(message);
  if (message.kind === 'emote') {
    const emote = EMOTES.find((row) => row.id === message.emote)?.emoji ?? '✨';
    return { emoji: '💬', big: emote, text: null, phrase: false };
  }
  if (message.kind === 'phrase') {
    const phrase = lookupPhrase(message.phrase ?? '', locale);
    return { emoji: phrase.emoji, big: null, text: phrase.text, phrase: true };
  }
  if (message.kind === 'birthday') {
    return { emoji: '🎂', big: null, text: locale === 'en' ? `${name} wishes you a happy birthday! 🎂` : `${name} doğum gününü kutluyor! 🎂`, phrase: false };
  }
  if (message.kind === 'nudge') return { emoji: '📳', big: null, text: locale === 'en' ? 'Nudged you! 📳' : 'Seni titretti! 📳', phrase: false };
  return { emoji: '💬', big: null, text: null, phrase: false };
}

/** The answers a message offers: quick phrases for an invitation, else emotes. */
export function answersFor(message: PalMessage): { kind: 'phrase'; phrase: string }[] | { kind: 'emote'; emote: string }[] {
  if (message.kind === 'phrase' && INVITATIONS.has(message.phrase ?? '')) return QUICK_ANSWERS.map(({ phrase }) => ({ kind: 'phrase' as const, phrase }));
  const emotes = message.kind === 'birthday' ? ['heart', 'hug', 'party'] : ['wave', 'heart', 'laugh'];
  return emotes.map((emote) => ({ kind: 'emote' as const, emote }));
}

interface OpenPal {
  element: HTMLElement;
  overlayId: string;
  timer: ReturnType<typeof setTimeout> | null;
  visit: PalVisit;
  fromLeft: boolean;
  more: HTMLElement;
  row: HTMLElement;
  bar: HTMLElement | null;
}

export class PalVisits implements StageScene {
  readonly name = 'visits';
  readonly queue: PalVisit[] = [];
  private open: OpenPal | null = null;
  private busyPreparing = false;
  private pause: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private stopParty: (() => void) | null = null;
  private host: StageHost | null = null;

  get current(): PalVisit | null {
    return this.open?.visit ?? null;
  }

  onEvent(name: string, payload: unknown, host: StageHost): void {
    this.host = host;
    if (name === EVENTS.palVisit) {
      const visit = parseVisit(payload);
      if (visit) this.queueVisit(visit, host);
    } else if (name === EVENTS.palsReset) {
      this.reset(host);
    }
  }

  onApply(host: StageHost, change: { hiddenNow: boolean }): void {
    this.host = host;
    if (change.hiddenNow && (this.open || this.busyPreparing)) this.endVisit(host, true);
  }

  hitRects(host: StageHost): HitRect[] {
    if (!this.open) return [];
    host.positionTip(this.open.element, this.open.overlayId);
    return [host.uiRect('ui:pal', this.open.element)];
  }

  /** While a pal bubble is open no speech bubble shows anywhere on the stage. */
  blocksTips(): boolean {
    return this.open !== null;
  }

  queueVisit(visit: PalVisit, host: StageHost): void {
    const id = visit.message.id;
    if (this.open?.visit.message.id === id || this.queue.some((queued) => queued.message.id === id)) return;
    if (this.open || this.busyPreparing || this.pause !== null) {
      this.queue.push(visit);
      while (this.queue.length > MAX_WAITING_VISITS) this.queue.shift();
      this.updateCounter();
      return;
    }
    void this.showVisit(visit, host);
  }

  async showVisit(visit: PalVisit, host: StageHost): Promise<void> {
    if (host.hidden) return;
    if (this.busyPreparing || this.open) {
      this.queue.unshift(visit);
      return;
    }
    this.busyPreparing = true;
    try {
      await this.prepare(visit, host);
    } finally {
      this.busyPreparing = false;
      if (!this.open) this.planNext(host);
    }
  }

  private async prepare(visit: PalVisit, host: StageHost): Promise<void> {
    const generation = this.generation;
    const message = visit.message;
    const hostView = (visit.overlayId ? host.views.get(visit.overlayId) : undefined) ?? host.ownViews[0] ?? null;
    let source: OverlaySource | null = null;
    try {
      source = await host.visitorSource(message.characterSlug ?? '');
    } catch {
      source = null;
    }
    if (generation !== this.generation) return;
    if (!source || host.hidden) {
      if (hostView && !host.hidden) this.showBubble(visit, hostView.id, true, host);
      return;
    }
    const { width: stageWidth, height: stageHeight } = host.bounds();
    const size = Math.round(Math.min(220, Math.max(110, hostView?.data.size ?? 160)));
    const box = boxFor(source.character ?? undefined, source, size);
    let fromLeft = true;
    let x: number;
    let y: number;
    if (hostView) {
      const r = hostView.rect();
      y = r.y + r.height - box.height;
      x = r.x - box.width - 18;
      if (x < 8) {
        x = r.x + r.width + 18;
        fromLeft = false;
      }
    } else {
      x = stageWidth - box.width - 40;
      y = stageHeight - box.height - 8;
      fromLeft = false;
    }
    x = Math.max(0, Math.min(stageWidth - box.width, x));
    y = Math.max(0, Math.min(stageHeight - box.height, y));
    const id = `visit:${message.id}`;
    host.views.get(id)?.destroy();
    const visitor = host.addView({
      id,
      source,
      displayId: host.displayId,
      x,
      y,
      size,
      opacity: 1,
      speed: 1,
      mirror: !fromLeft,
      paused: false,
      clickThrough: true,
      locked: true,
      alwaysOnTop: true,
      petMode: false,
      accessories: message.characterAccessory ? { head: message.characterAccessory } : null,
      createdAt: Date.now(),
    });
    visitor.tryStates(['walk', 'fly', 'run', 'happy']);
    host.wake();
    if (!reducedMotion()) {
      const start = fromLeft ? -(box.width + 30) : stageWidth + 30;
      const distance = Math.abs(start - x);
      visitor.runtime.setRect({ x: start, y });
      await visitor.slideTo(x, y, Math.min(2600, 700 + 1.5 * distance), 'cubic-bezier(.3,.7,.4,1)');
    }
    if (host.views.get(id) !== visitor || host.hidden || generation !== this.generation) return;
    visitor.tryStates(['happy', 'idle']);
    if (message.kind === 'nudge') {
      host.shake(visitor);
      if (hostView) {
        host.shake(hostView);
        hostView.flashEmote('exclaim', 2200);
      }
    } else {
      visitor.flashEmote('hearts', 2400);
    }
    if (message.kind === 'birthday' && host.birthday) {
      this.stopParty?.();
      // On the visitor's outer side: away from the character it visits.
      this.stopParty = host.birthday.mini(visitor.rect(), !fromLeft);
    }
    this.showBubble(visit, visitor.id, fromLeft, host);
    void ipc.track('pal_visit_shown', source.assetId ?? null, null).catch(() => undefined);
  }

  private planNext(host: StageHost): void {
    if (this.pause !== null || this.busyPreparing || this.open || this.queue.length === 0) return;
    this.pause = setTimeout(() => {
      this.pause = null;
      const next = this.queue.shift();
      if (next) void this.showVisit(next, host);
    }, NEXT_VISIT_MS);
  }

  private updateCounter(): void {
    if (this.open) this.open.more.textContent = this.queue.length > 0 ? `+${this.queue.length}` : '';
  }

  showBubble(visit: PalVisit, overlayId: string, fromLeft: boolean, host: StageHost): void {
    if (this.open) {
      this.open.element.remove();
      if (this.open.timer !== null) clearTimeout(this.open.timer);
      this.open = null;
    }
    const locale = host.locale;
    const en = locale === 'en';
    const message = visit.message;
    const name = senderName(message);
    const body = messageBody(message, locale);
    const bubble = el('div', 'tip break pal');
    bubble.dataset['for'] = overlayId;
    bubble.setAttribute('role', 'alertdialog');
    bubble.setAttribute('aria-label', en ? `Message from ${name}` : `${name} adlı arkadaşından mesaj`);
    keepInside(bubble);

    const head = el('div', 'hd');
    const titles = el('div', 'ti');
    titles.append(el('div', 'main', name), el('div', 'who', `@${message.from.username ?? ''}`));
    const close = el('button', 'x', '×');
    close.type = 'button';
    close.title = en ? 'Close' : 'Kapat';
    close.setAttribute('aria-label', close.title);
    close.addEventListener('click', () => this.endVisit(host, false));
    head.append(el('div', 'em', body.emoji), titles, close);
    bubble.append(head);
    if (body.big !== null) bubble.append(el('div', 'big', body.big));
    if (body.text !== null) bubble.append(el('div', body.phrase ? 't solo phrase' : 't solo', body.text));

    const row = el('div', 'row');
    const more = el('span', 'more');
    row.append(more);
    const answers = answersFor(message);
    for (const answer of answers) {
      if (answer.kind === 'phrase') {
        const quick = QUICK_ANSWERS.find((row) => row.phrase === answer.phrase)!;
        const emoji = lookupPhrase(answer.phrase, locale).emoji;
        const text = `${emoji} ${en ? quick.en : quick.tr}`;
        const button = el('button', 'b phrase-re', text);
        button.type = 'button';
        button.title = en ? `Send “${text}”` : `Gönder: “${text}”`;
        button.addEventListener('click', () => this.reply(visit, { kind: 'phrase', phrase: answer.phrase }, host));
        row.append(button);
      } else {
        const glyph = EMOTES.find((row) => row.id === answer.emote)?.emoji ?? '✨';
        const button = el('button', 're', glyph);
        button.type = 'button';
        button.title = en ? `Send ${glyph}` : `${glyph} gönder`;
        button.addEventListener('click', () => this.reply(visit, { kind: 'emote', emote: answer.emote }, host));
        row.append(button);
      }
    }
    if (message.kind === 'nudge') {
      const back = el('button', 'b snooze', en ? 'Nudge back' : 'Geri titret');
      back.type = 'button';
      back.addEventListener('click', () => this.reply(visit, { kind: 'nudge' }, host));
      row.append(back);
    }
    const replyButton = el('button', 'b ok', en ? 'Reply' : 'Cevapla');
    replyButton.type = 'button';
    replyButton.addEventListener('click', () => {
      ipc.openLibrary(`pals:${message.from.id}`).catch(() => undefined);
      this.endVisit(host, false);
    });
    row.append(replyButton);
    bubble.append(row);

    const bar = el('div', 'bar');
    const line = el('i', '');
    line.style.animationDuration = `${AUTO_CLOSE_MS / 1000}s`;
    bar.append(line);
    bubble.append(bar);

    const open: OpenPal = { element: bubble, overlayId, timer: null, visit, fromLeft, more, row, bar };
    bubble.addEventListener('pointerenter', () => {
      if (this.open !== open) return;
      if (open.timer !== null) clearTimeout(open.timer);
      open.timer = null;
      open.bar?.remove();
      open.bar = null;
    });
    bubble.addEventListener('pointerleave', () => {
      if (this.open !== open) return;
      if (open.timer !== null) clearTimeout(open.timer);
      open.timer = setTimeout(() => this.endVisit(host, false), AFTER_LEAVE_MS);
    });
    for (const id of [...host.tips.keys()]) host.removeTip(id);
    this.open = open;
    host.root.append(bubble);
    open.timer = setTimeout(() => this.endVisit(host, false), AUTO_CLOSE_MS);
    host.positionTip(bubble, overlayId);
    this.updateCounter();
    if (visit.sound) host.chime();
    host.layoutChanged(true);
  }

  private async reply(visit: PalVisit, answer: Record<string, string>, host: StageHost): Promise<void> {
    const open = this.open;
    if (!open || open.visit !== visit) return;
    const buttons = [...open.row.querySelectorAll('button')];
    for (const button of buttons) button.disabled = true;
    const en = host.locale === 'en';
    try {
      await ipc.palsSend({ to: visit.message.from.id, ...answer });
      if (this.open !== open) return;
      host.views.get(open.overlayId)?.flashEmote('hearts', 1600);
      open.row.replaceChildren(el('div', 'note', en ? 'Sent ✓' : 'Gönderildi ✓'));
      host.layoutChanged(true);
      setTimeout(() => {
        if (this.open === open) this.endVisit(host, false);
      }, SENT_END_MS);
    } catch (error) {
      if (this.open !== open) return;
      const text = error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : en ? "Couldn't send" : 'Gönderilemedi';
      open.row.querySelector('.note.err')?.remove();
      open.row.prepend(el('div', 'note err', text));
      for (const button of buttons) button.disabled = false;
      host.layoutChanged(true);
    }
  }

  endVisit(host: StageHost, immediate: boolean): void {
    const open = this.open;
    this.open = null;
    if (open) {
      if (open.timer !== null) clearTimeout(open.timer);
      open.element.classList.add('out');
      setTimeout(() => open.element.remove(), FADE_MS);
    }
    this.stopParty?.();
    this.stopParty = null;
    const { width } = host.bounds();
    for (const view of [...host.views.values()]) {
      if (!view.isVisitor || view.id === 'visit:bday' || view.id.startsWith('visit:duel-')) continue;
      if (immediate || host.hidden || reducedMotion()) {
        host.removeView(view);
        continue;
      }
      const r = view.rect();
      const presented = open?.overlayId === view.id;
      const toLeft = presented ? open!.fromLeft : view.runtime.facing > 0;
      view.face(toLeft ? -1 : 1);
      view.tryStates(['walk', 'fly', 'run', 'idle']);
      const target = toLeft ? -(r.width + 30) : width + 30;
      const distance = Math.abs(target - r.x);
      void view.slideTo(target, r.y, Math.min(2400, 600 + 1.4 * distance), 'ease-in').then(() => {
        if (host.views.get(view.id) === view) host.removeView(view);
      });
    }
    host.layoutChanged(true);
    if (!this.busyPreparing) this.planNext(host);
  }

  reset(host: StageHost): void {
    this.generation++;
    this.queue.length = 0;
    if (this.pause !== null) clearTimeout(this.pause);
    this.pause = null;
    this.endVisit(host, true);
  }
}
