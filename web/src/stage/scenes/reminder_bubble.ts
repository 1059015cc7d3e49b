// The interactive reminder bubble: break reminders, custom reminders, heads-ups, announcements
// and friends' birthday prompts arrive as one kind of payload and are answered from one bubble
// over a character. Only one is open per stage; the rest wait in order. The bubble takes the
// mouse in every mode through its "ui:break" region.
import { prefersReducedMotion } from '../stage/reduced_motion';
import { EVENTS, ipc } from '../../bridge';
import type { StageHost, StageScene } from '../stage/host';
import type { HitRect } from '../stage/types';
import type { OverlayView } from '../stage/view';
import { el, keepInside } from './scene_waits';

export interface BubblePayload {
  id: string;
  kind: string;
  title?: string | null;
  text?: string | null;
  emoji?: string | null;
  okLabel?: string | null;
  snoozeLabel?: string | null;
  closeLabel?: string | null;
  snoozeMin?: number | null;
  dismissSec?: number | null;
  sound?: boolean | null;
  overlayId?: string | null;
}

export type BubbleAnswer = 'done' | 'snooze' | 'dismiss' | 'missed';

type Locale = 'en' | 'tr';

const BREAK_KINDS = new Set(['stretch', 'water', 'eyes']);
const CUSTOM_LOOK_KINDS = new Set(['custom', 'announce', 'birthday']);
const FADE_MS = 260;
const NEXT_MS = 450;
const BURST_MS = 900;

export const SNOOZE_CHIPS: readonly { minutes: number; en: string; tr: string }[] = [
  { minutes: 5, en: '5 min', tr: '5 dk' },
  { minutes: 15, en: '15 min', tr: '15 dk' },
  { minutes: 30, en: '30 min', tr: '30 dk' },
  { minutes: 60, en: '1 h', tr: '1 sa' },
];

export function parsePayload(value: unknown): BubblePayload | null {
  if (!value || typeof value !== 'object') return null;
  const p = value as Record<string, unknown>;
  if (typeof p['id'] !== 'string' || p['id'] === '' || typeof p['kind'] !== 'string') return null;
  return p as unknown as BubblePayload;
}

/** What the heading and body of a bubble say. */
export function bubbleTexts(payload: BubblePayload, locale: Locale): { kicker: string; main: string; body: string | null } {
  const title = payload.title ?? '';
  const text = payload.text ?? '';
  if (BREAK_KINDS.has(payload.kind)) return { kicker: title, main: text, body: null };
  const en = locale === 'en';
  let kicker: string;
  if (payload.kind === 'announce') kicker = en ? 'News' : 'Duyuru';
  else if (payload.kind === 'birthday') kicker = en ? 'Birthday' : 'Doğum günü';
  else if (payload.id.startsWith('pre:')) kicker = en ? 'Coming up' : 'Birazdan';
  else kicker = en ? 'Reminder' : 'Hatırlatıcı';
  const main = title || text;
  const body = title && text && title !== text ? text : null;
  return { kicker, main, body };
}

/** Snoozing these closes at once; the rest ask for how long. */
export function snoozesAtOnce(payload: BubblePayload): boolean {
  return payload.kind === 'announce' || payload.id.startsWith('pre:') || payload.id.startsWith('bday:');
}

/** The native command an answer becomes, or null when nothing is sent. */
export function answerCommand(
  payload: BubblePayload,
  answer: BubbleAnswer,
  minutes?: number,
): { command: 'announcement_action' | 'reminder_action'; args: Record<string, unknown> } | null {
  if (payload.kind === 'announce') {
    if (answer === 'missed') return null;
    return { command: 'announcement_action', args: { id: payload.id, action: answer === 'done' ? 'open' : 'dismiss' } };
  }
  const args: Record<string, unknown> = { id: payload.id, action: answer };
  if (answer === 'snooze') args['minutes'] = minutes ?? payload.snoozeMin ?? undefined;
  return { command: 'reminder_action', args };
}

/** Presenting states per kind, first one the character has wins. */
export function presentStates(kind: string): string[] {
  if (kind === 'stretch') return ['stretch', 'happy', 'clicked'];
  if (kind === 'water') return ['eat', 'happy', 'clicked'];
  return ['happy', 'clicked'];
}

interface OpenBubble {
  element: HTMLElement;
  overlayId: string;
  timer: ReturnType<typeof setTimeout> | null;
  payload: BubblePayload;
  more: HTMLElement;
  row: HTMLElement;
  ok: HTMLButtonElement;
}

export class ReminderBubbles implements StageScene {
  readonly name = 'reminders';
  private open: OpenBubble | null = null;
  private readonly queue: BubblePayload[] = [];
  private host: StageHost | null = null;

  get current(): BubblePayload | null {
    return this.open?.payload ?? null;
  }

  get waiting(): number {
    return this.queue.length;
  }

  onEvent(name: string, payload: unknown, host: StageHost): boolean {
    if (name !== EVENTS.breakReminder) return false;
    const parsed = parsePayload(payload);
    return parsed !== null && this.queueReminder(parsed, host);
  }

  /** True when the bubble is on screen or waits behind the open one; false when this stage
   *  cannot show it (its characters are hidden, or none can present it). */
  queueReminder(payload: BubblePayload, host: StageHost): boolean {
    this.host = host;
    if (this.open?.payload.id === payload.id || this.queue.some((queued) => queued.id === payload.id)) return true;
    if (this.open) {
      this.queue.push(payload);
      this.updateCounter();
      return true;
    }
    return this.showReminder(payload, host);
  }

  hitRects(host: StageHost): HitRect[] {
    if (!this.open) return [];
    host.positionTip(this.open.element, this.open.overlayId);
    return [host.uiRect('ui:break', this.open.element)];
  }

  blocksTips(overlayId: string): boolean {
    return this.open?.overlayId === overlayId;
  }

  onViewRemoved(view: OverlayView): void {
    if (this.open?.overlayId === view.id) this.close(null);
  }

  private presenter(payload: BubblePayload, host: StageHost): OverlayView | null {
    const named = payload.overlayId ? host.views.get(payload.overlayId) : undefined;
    if (named) return named;
    const own = host.ownViews;
    return (
      own.find((view) => view.runtime.petMode && view.def.lines) ?? own.find((view) => view.runtime.petMode) ?? own[0] ?? null
    );
  }

  private showReminder(payload: BubblePayload, host: StageHost): boolean {
    if (host.hidden) return false;
    const view = this.presenter(payload, host);
    if (!view) return false;
    host.removeTip(view.id);
    const locale = host.locale;
    const texts = bubbleTexts(payload, locale);

    const bubble = el('div', CUSTOM_LOOK_KINDS.has(payload.kind) ? 'tip break custom' : 'tip break');
    bubble.dataset['for'] = view.id;
    bubble.dataset['kind'] = payload.kind;
    bubble.setAttribute('role', 'alertdialog');
    keepInside(bubble);

    const head = el('div', 'hd');
    if (payload.emoji) head.append(el('div', 'em', payload.emoji));
    const titles = el('div', 'ti');
    titles.append(el('div', 'kick', texts.kicker), el('div', 'main', texts.main));
    const close = el('button', 'x', '×');
    close.type = 'button';
    const closeLabel = payload.closeLabel ?? (locale === 'en' ? 'Close' : 'Kapat');
    close.title = closeLabel;
    close.setAttribute('aria-label', closeLabel);
    close.addEventListener('click', () => this.close('dismiss'));
    head.append(titles, close);
    bubble.append(head);
    if (texts.body !== null) bubble.append(el('div', 't', texts.body));
    else head.classList.add('alone');

    const row = el('div', 'row');
    const more = el('span', 'more');
    const snooze = el('button', 'b snooze', payload.snoozeLabel ?? '');
    snooze.type = 'button';
    snooze.addEventListener('click', () => this.snooze());
    const ok = el('button', 'b ok', payload.okLabel ?? '');
    ok.type = 'button';
    ok.addEventListener('click', () => this.close('done'));
    row.append(more, snooze, ok);
    bubble.append(row);

    const open: OpenBubble = { element: bubble, overlayId: view.id, timer: null, payload, more, row, ok };
    const seconds = typeof payload.dismissSec === 'number' ? payload.dismissSec : 0;
    if (seconds > 0) {
      const bar = el('div', 'bar');
      const line = el('i', '');
      line.style.animationDuration = `${seconds}s`;
      bar.append(line);
      bubble.append(bar);
      open.timer = setTimeout(() => this.close('missed'), seconds * 1000);
    }
    this.open = open;
    this.updateCounter();
    host.root.append(bubble);
    host.positionTip(bubble, view.id);
    view.tryStates(presentStates(payload.kind));
    if (payload.kind === 'custom') view.flashEmote('exclaim', 2000);
    else if (payload.kind === 'announce') view.flashEmote('sparkle', 2400);
    if (payload.sound) host.chime();
    host.layoutChanged(true);
    return true;
  }

  private updateCounter(): void {
    if (!this.open) return;
    this.open.more.textContent = this.queue.length > 0 ? `+${this.queue.length}` : '';
  }

  private snooze(): void {
    const open = this.open;
    const host = this.host;
    if (!open || !host) return;
    if (snoozesAtOnce(open.payload)) return this.close('snooze');
    const en = host.locale === 'en';
    open.row.replaceChildren(el('div', 'ask', en ? 'Snooze for…' : 'Ne kadar erteleyelim?'));
    for (const chip of SNOOZE_CHIPS) {
      const button = el('button', 'b snooze chip', en ? chip.en : chip.tr);
      button.type = 'button';
      button.addEventListener('click', () => this.close('snooze', chip.minutes));
      open.row.append(button);
    }
    host.layoutChanged(true);
  }

  /** Closes the open bubble; a null answer (its character went away) sends nothing. */
  close(answer: BubbleAnswer | null, minutes?: number): void {
    const open = this.open;
    const host = this.host;
    if (!open || !host) return;
    this.open = null;
    if (open.timer !== null) clearTimeout(open.timer);
    if (answer === 'done' && !host.allPaused) this.burst(open, host);
    open.element.classList.add('out');
    setTimeout(() => open.element.remove(), FADE_MS);
    if (answer) {
      const call = answerCommand(open.payload, answer, minutes);
      if (call?.command === 'announcement_action') {
        ipc.announcementAction(String(call.args['id']), String(call.args['action'])).catch(() => undefined);
      } else if (call) {
        ipc.reminderAction(open.payload.id, answer, call.args['minutes'] as number | undefined).catch(() => undefined);
        const view = host.views.get(open.overlayId);
        if (view && !host.allPaused && (answer === 'done' || answer === 'snooze')) {
          const answered = view.reminderAnswered(answer === 'done' ? 'reminder_done' : 'reminder_snooze');
          if (answer === 'done' && !answered) view.flashEmote(open.payload.kind === 'custom' ? 'sparkle' : 'hearts', 1800);
        }
      }
    }
    host.layoutChanged(true);
    if (this.queue.length > 0) {
      setTimeout(() => {
        const next = this.queue.shift();
        if (!next) return;
        if (this.open) {
          this.queue.unshift(next);
          return;
        }
        this.showReminder(next, host);
      }, NEXT_MS);
    }
  }

  private burst(open: OpenBubble, host: StageHost): void {
    if (prefersReducedMotion()) return;
    const box = open.ok.getBoundingClientRect();
    const burst = el('div', 'burst');
    burst.dataset['kind'] = open.payload.kind;
    burst.style.left = `${box.left + box.width / 2}px`;
    burst.style.top = `${box.top + box.height / 2}px`;
    const glyph = { water: '💧', stretch: '💪', birthday: '🎉' }[open.payload.kind] ?? '✨';
    for (let i = 0; i < 10; i++) {
      const angle = (i / 10) * Math.PI * 2 + Math.random() * 0.5;
      const distance = 34 + Math.random() * 26;
      const piece = el('i', i % 4 === 0 ? 'emo' : 'dot', i % 4 === 0 ? glyph : undefined);
      piece.style.setProperty('--dx', `${Math.round(Math.cos(angle) * distance)}px`);
      piece.style.setProperty('--dy', `${Math.round(Math.sin(angle) * distance - 14)}px`);
      burst.append(piece);
    }
    host.root.append(burst);
    setTimeout(() => burst.remove(), BURST_MS);
  }
}
