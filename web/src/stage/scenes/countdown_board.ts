// The countdown board above a character (what the stage does with a board's reminders and parties
// is countdown_events.ts). A board renders only when what it shows changed, and says when it next needs a frame,
// so the stage's one timer wakes for it no more often than its numbers change.
import {
  COUNTDOWN_PRESETS,
  countdownBadgeText,
  countdownEventOf,
  countdownLabel,
  countdownNextDue,
  nextCountdownOccurrence,
  normalizeCountdown,
  type Countdown,
  type CountdownEvent,
  type CountdownState,
} from '../../shared';
import type { CharacterDefinition } from '../engine/types';

type Locale = 'en' | 'tr';

export interface BoardOptions {
  overlayId: string;
  events: boolean;
  header: boolean;
  anchorX?: number;
  anchorY?: number;
}

const STORAGE_PREFIX = 'tumbleby.cd.';
const UNITS: Record<Locale, [string, string, string, string]> = { tr: ['GÜN', 'SAAT', 'DK', 'SN'], en: ['DAYS', 'HRS', 'MIN', 'SEC'] };

const BOARD_CSS = `
.cd { position: absolute; transform: translate(-50%, -100%); display: flex; flex-direction: column; align-items: center; gap: .3em;
  padding: .4em .6em .35em; border-radius: .7em; background: #1b1530; border: .14em solid #3b2c26;
  box-shadow: 0 .3em .8em rgba(0,0,0,.45); pointer-events: none; white-space: nowrap;
  font: 800 var(--cd, 11px) "Tumbleby Emoji", system-ui, sans-serif; color: #ffd34d; font-variant-numeric: tabular-nums; }
.cd[hidden], .cd [hidden] { display: none !important; }
.cd .hd { font-size: .62em; color: #f4efff; max-width: 14em; overflow: hidden; text-overflow: ellipsis; }
.cd .cells { display: flex; gap: .3em; }
.cd .c { min-width: 1.7em; display: flex; flex-direction: column; align-items: center; }
.cd .c b { font-size: 1.3em; }
.cd .c i { font-style: normal; font-size: .52em; color: #b3aed0; }
.cd .party { color: #fff; font-size: 1.15em; }
.cd .badge-t { font-size: 1.05em; }
.cd .pg { width: 100%; min-width: 5em; height: .32em; border-radius: .2em; background: rgba(255,255,255,.18); overflow: hidden; }
.cd .pg i { display: block; height: 100%; background: #ffd34d; transform-origin: 0 50%; }
.cd.badge { padding: .32em .65em; border-radius: 1em; gap: .25em; }
.cd.badge .pg { min-width: 4em; }
`;

let sheet: CSSStyleSheet | null = null;

function boardSheet(): CSSStyleSheet {
  if (!sheet) {
    sheet = new CSSStyleSheet();
    sheet.replaceSync(BOARD_CSS);
  }
  return sheet;
}

function storageGet(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function storageSet(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // an event may show again; nothing else is lost
  }
}

function div(className: string, text?: string): HTMLElement {
  const element = document.createElement('div');
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

export class CountdownBoard {
  readonly element = div('cd');
  // Not "h": the view's own styles use that class for its resize handles.
  private readonly header = div('hd');
  private readonly cells = div('cells');
  private readonly badge = div('badge-t');
  private readonly party = div('party');
  private readonly bar = div('pg');
  private readonly fill = document.createElement('i');
  private renderedKey = '';
  private firedKey: string;
  // Null until the first update: the board then wants a frame at once.
  private state: CountdownState | null = null;
  private readonly anchorY: number;

  constructor(
    readonly countdown: Countdown,
    private readonly language: () => Locale,
    private readonly options: BoardOptions,
  ) {
    this.anchorY = options.anchorY ?? 0.08;
    this.firedKey = options.events ? storageGet(STORAGE_PREFIX + options.overlayId) : '';
    this.element.style.left = `${(options.anchorX ?? 0.5) * 100}%`;
    this.element.style.top = `${this.anchorY * 100}%`;
    this.bar.append(this.fill);
    this.element.append(this.header, this.cells, this.badge, this.party, this.bar);
    this.element.hidden = true;
  }

  /** Puts the board into a character's shadow root with its styles. */
  attach(shadow: ShadowRoot): void {
    if ('adoptedStyleSheets' in shadow && typeof CSSStyleSheet === 'function' && 'replaceSync' in CSSStyleSheet.prototype) {
      if (!shadow.adoptedStyleSheets.includes(boardSheet())) shadow.adoptedStyleSheets = [...shadow.adoptedStyleSheets, boardSheet()];
    } else if (!shadow.querySelector('style.cd-style')) {
      const style = document.createElement('style');
      style.className = 'cd-style';
      style.textContent = BOARD_CSS;
      shadow.append(style);
    }
    shadow.append(this.element);
  }

  update(width: number, muted: boolean, now: number): CountdownEvent | null {
    const state = nextCountdownOccurrence(this.countdown, now);
    this.state = state;
    this.render(state, width, muted);
    if (!this.options.events || muted) return null;
    const event = countdownEventOf(this.countdown, state, this.language());
    return event && event.key !== this.firedKey ? event : null;
  }

  overlapAbove(height: number): number {
    if (this.element.hidden) return 0;
    return Math.max(0, this.element.offsetHeight - this.anchorY * height);
  }

  markShown(event: CountdownEvent): void {
    this.firedKey = event.key;
    storageSet(STORAGE_PREFIX + this.options.overlayId, event.key);
  }

  nextDue(now: number): number | null {
    if (!this.state) return now;
    return countdownNextDue(this.countdown, this.state, now, this.options.events);
  }

  private render(state: CountdownState, width: number, muted: boolean): void {
    const locale = this.language();
    const shown = !muted && state.kind !== 'done' && this.countdown.display !== 'hidden';
    const isBadge = this.countdown.display === 'badge';
    let numbers: string[] = [];
    if (state.kind === 'count') {
      const p = state.parts;
      numbers = isBadge ? [countdownBadgeText(p, locale)] : [String(p.days), ...[p.hours, p.minutes, p.seconds].map((n) => String(n).padStart(2, '0'))];
    }
    const progress = state.kind === 'count' ? state.progress : null;
    const key = shown
      ? [this.countdown.display, state.kind, locale, numbers.join(':'), progress === null ? '' : Math.round(progress * 200), Math.round(width)].join('|')
      : 'off';
    if (key === this.renderedKey) return;
    this.renderedKey = key;
    this.element.hidden = !shown;
    if (!shown) return;
    this.element.style.setProperty('--cd', `${Math.max(8, 0.075 * width).toFixed(1)}px`);
    this.element.classList.toggle('badge', isBadge);
    const counting = state.kind === 'count';
    const emoji = COUNTDOWN_PRESETS[this.countdown.preset].emoji;
    this.header.hidden = !(this.options.header && !isBadge && counting);
    this.header.textContent = `${emoji} ${countdownLabel(this.countdown, locale)}`;
    this.cells.hidden = !(counting && !isBadge);
    if (!this.cells.hidden) {
      const units = UNITS[locale];
      this.cells.replaceChildren(
        ...numbers.map((number, index) => {
          const cell = div('c');
          const value = document.createElement('b');
          value.textContent = number;
          const unit = document.createElement('i');
          unit.textContent = units[index]!;
          cell.append(value, unit);
          return cell;
        }),
      );
    }
    this.badge.hidden = !(counting && isBadge);
    this.badge.textContent = `${emoji} ${numbers[0] ?? ''}`;
    this.party.hidden = state.kind !== 'party';
    this.party.textContent =
      this.countdown.preset === 'newyear'
        ? locale === 'tr'
          ? '🎉 Mutlu Yıllar!'
          : '🎉 Happy New Year!'
        : `🎉 ${countdownLabel(this.countdown, locale)}`;
    this.bar.hidden = !(counting && progress !== null);
    if (progress !== null) this.fill.style.transform = `scaleX(${progress.toFixed(3)})`;
  }
}

/** The board a character carries: its own countdown, else the fixed one of its manifest's first
 *  enabled "countdown" entry; null for neither. */
export function boardFor(
  overlayId: string,
  countdown: unknown,
  def: CharacterDefinition,
  visitor: boolean,
  language: () => Locale,
): CountdownBoard | null {
  const own = normalizeCountdown(countdown);
  if (own) return new CountdownBoard(own, language, { overlayId, events: !visitor, header: true, anchorY: 0.02 });
  const entry = (def.behaviors ?? []).find((spec) => spec?.type === 'countdown' && spec.enabled !== false);
  if (!entry) return null;
  const field = (key: string): unknown => entry.params?.[key] ?? (entry as unknown as Record<string, unknown>)[key];
  const to = field('to');
  const fixed = normalizeCountdown({
    preset: 'newyear',
    title: null,
    date: `2000-${typeof to === 'string' ? to : '01-01'}`,
    time: '00:00',
    repeat: 'yearly',
    display: 'board',
    progress: false,
    remind: false,
    since: null,
  });
  if (!fixed) return null;
  const fraction = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
  const options: BoardOptions = { overlayId, events: false, header: false };
  const anchorX = fraction(field('anchorX'));
  const anchorY = fraction(field('anchorY'));
  if (anchorX !== undefined) options.anchorX = anchorX;
  if (anchorY !== undefined) options.anchorY = anchorY;
  return new CountdownBoard(fixed, language, options);
}
