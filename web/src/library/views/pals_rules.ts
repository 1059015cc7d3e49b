// The decisions of the friends views that need no page: names, lists, merging, limits.
import { checkUsername } from '../../shared/account';
import { daysUntilBirthday, isBirthdayToday, type CalendarDate } from '../../shared/birthday';
import { DEFAULT_DUEL_THEME, isDuelTheme, type DuelTheme } from '../../shared/duels';

export interface PalUser {
  id: string;
  username?: string | null;
  displayName?: string | null;
  avatarUrl?: string | null;
  messengerSlug?: string | null;
}

export interface PalFriend extends PalUser {
  since?: string | null;
  lastMessageAt?: string | null;
  unread?: number;
  birthday?: { month: number; day: number } | null;
  birthdayWishSentAt?: string | null;
  duelWeekWins?: number;
}

export interface PalRequest {
  id: string;
  user: PalUser;
  direction?: string;
}

export interface DuelRecord {
  wins: number;
  losses: number;
  draws: number;
  streak: number;
  bestStreak: number;
  weekWins: number;
}

export interface PalMe extends PalUser {
  messengerAccessory?: string | null;
  unlockedAccessories?: string[];
  allowRequests?: boolean;
  birthday?: { month: number; day: number } | null;
  duel?: Partial<DuelRecord> | null;
}

export interface PalMessageRecord {
  id: string;
  from: PalUser;
  toId: string;
  kind: 'emote' | 'phrase' | 'nudge' | 'birthday' | string;
  emote?: string | null;
  phrase?: string | null;
  characterSlug?: string | null;
  characterAccessory?: string | null;
  createdAt: string;
  readAt?: string | null;
  pending?: boolean;
  failed?: boolean;
}

export const ADD_INPUT_MAX = 32;
export const CROWN_WINS = 5;
export const SEND_GAP_MS = 600;
export const NEWEST_PAGE = 30;
export const PAGE_SIZE = 50;
/** The native side takes no member of a pal message longer than this. */
export const MESSAGE_MEMBER_MAX_BYTES = 64;
export const COMPOSER_TAB_KEY = 'tumbleby.palsComposerTab';
export const DUEL_THEME_KEY = 'tumbleby.duelTheme';
export const REPORT_REASONS = ['spam', 'harassment', 'hate', 'sexual', 'other'] as const;
export const REPORT_DETAILS_MAX = 1_000;

const ROUTE_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** The friend a "pals:" route opens, or null for the list. */
export function routeFriendId(route: string): string | null {
  if (!route.startsWith('pals:')) return null;
  const id = route.slice(5);
  return ROUTE_ID.test(id) ? id : null;
}

/** What the add-friend field shows for what was typed: no leading at signs, lower case, at most 32. */
export function cleanAddInput(text: string): string {
  return text.replace(/^@+/, '').toLowerCase().slice(0, ADD_INPUT_MAX);
}

export type AddCheck = { ok: true; username: string } | { ok: false; key: 'pals.add.invalid' | 'pals.errors.self' };

export function checkFriendName(text: string, myUsername: string | null | undefined): AddCheck {
  const checked = checkUsername(text);
  if (!checked.ok) return { ok: false, key: 'pals.add.invalid' };
  if (myUsername && checked.value === myUsername.toLowerCase()) return { ok: false, key: 'pals.errors.self' };
  return { ok: true, username: checked.value };
}

export const nameOf = (user: PalUser | null | undefined): string => user?.displayName || user?.username || '';

export const unreadLabel = (count: number | undefined): string | null =>
  !count || count <= 0 ? null : count > 99 ? '99+' : String(count);

const activity = (friend: PalFriend) => friend.lastMessageAt || friend.since || '';
export const byActivity = <F extends PalFriend>(friends: readonly F[]): F[] =>
  [...friends].sort((a, b) => (activity(b) > activity(a) ? 1 : activity(b) < activity(a) ? -1 : 0));

export interface UpcomingBirthday {
  friend: PalFriend;
  days: number;
}

/** Friends whose birthday is today, and those 1 to 30 days away (nearest first, then by name). */
export function birthdayLists(friends: readonly PalFriend[], today: CalendarDate, locale: string) {
  const todays: PalFriend[] = [];
  const upcoming: UpcomingBirthday[] = [];
  for (const friend of friends) {
    if (!friend.birthday) continue;
    if (isBirthdayToday(friend.birthday, today)) {
      todays.push(friend);
      continue;
    }
    const days = daysUntilBirthday(friend.birthday, today);
    if (days >= 1 && days <= 30) upcoming.push({ friend, days });
  }
  upcoming.sort((a, b) => a.days - b.days || nameOf(a.friend).localeCompare(nameOf(b.friend), locale));
  return { todays, upcoming };
}

export const isBirthdayOf = (friend: PalFriend, today: CalendarDate) =>
  !!friend.birthday && isBirthdayToday(friend.birthday, today);

/** Merges messages by id (a later copy wins) and sorts them by time. */
export function mergeMessages(current: readonly PalMessageRecord[], incoming: readonly PalMessageRecord[]): PalMessageRecord[] {
  const byId = new Map<string, PalMessageRecord>();
  for (const message of [...current, ...incoming]) byId.set(message.id, message);
  return [...byId.values()].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
}

/** The oldest message the service has (unsent copies have no place in its paging). */
export function oldestSent(messages: readonly PalMessageRecord[]): PalMessageRecord | null {
  return messages.find((message) => !message.id.startsWith('tmp:')) ?? null;
}

/** The id of the user's newest sent message once it has been read, which carries "seen". */
export function seenMessageId(messages: readonly PalMessageRecord[], myId: string | undefined): string | null {
  for (let i = messages.length - 1; i >= 0; i--) {
    const message = messages[i]!;
    if (message.from?.id !== myId || message.pending || message.failed || message.id.startsWith('tmp:')) continue;
    return message.readAt ? message.id : null;
  }
  return null;
}

let tmpCounter = 0;
export function tmpMessageId(now: number = Date.now()): string {
  tmpCounter += 1;
  return `tmp:${now}:${tmpCounter}`;
}

export interface PalMessageInput {
  to: string;
  kind: string;
  emote?: string;
  phrase?: string;
}

/** Whether the native side would take the message: every member a text of at most 64 bytes. */
export function messageFits(input: PalMessageInput): boolean {
  const encoder = new TextEncoder();
  return Object.values(input).every(
    (value) => typeof value === 'string' && encoder.encode(value).length <= MESSAGE_MEMBER_MAX_BYTES,
  );
}

export interface LeaderRow {
  id: string;
  name: string;
  wins: number;
  me: boolean;
}

/** The week's best three with at least one win, most first. */
export function weekLeaders(me: PalMe | null | undefined, friends: readonly PalFriend[], youLabel: string): LeaderRow[] {
  const rows: LeaderRow[] = [];
  const mine = me?.duel?.weekWins ?? 0;
  if (mine > 0 && me) rows.push({ id: me.id, name: youLabel, wins: mine, me: true });
  for (const friend of friends) {
    const wins = friend.duelWeekWins ?? 0;
    if (wins > 0) rows.push({ id: friend.id, name: nameOf(friend), wins, me: false });
  }
  return rows.sort((a, b) => b.wins - a.wins).slice(0, 3);
}

export function duelRecord(me: PalMe | null | undefined): DuelRecord {
  const duel = me?.duel ?? {};
  const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  return {
    wins: number(duel.wins),
    losses: number(duel.losses),
    draws: number(duel.draws),
    streak: number(duel.streak),
    bestStreak: number(duel.bestStreak),
    weekWins: number(duel.weekWins),
  };
}

export function startingTheme(given: string | null | undefined, stored: string | null | undefined): DuelTheme['id'] {
  if (isDuelTheme(given)) return given;
  if (isDuelTheme(stored)) return stored;
  return DEFAULT_DUEL_THEME;
}

const DUEL_ERROR_KEYS: Readonly<Record<string, string>> = {
  duel_busy: 'pals.duel.busy',
  duel_busy_me: 'pals.duel.busyMe',
  rate_limited: 'pals.duel.wait',
  duels_disabled: 'pals.duel.disabled',
  not_friends: 'pals.duel.notFriends',
};

/** The text key of a refused duel invitation: the code before ":" of a text, or an object's code. */
export function duelErrorKey(failure: unknown): string {
  let code = '';
  if (typeof failure === 'string') code = failure;
  else if (failure instanceof Error) code = failure.message;
  else if (failure && typeof failure === 'object' && typeof (failure as { code?: unknown }).code === 'string') {
    code = (failure as { code: string }).code;
  }
  const head = code.split(':')[0]!.trim();
  return DUEL_ERROR_KEYS[head] ?? 'pals.duel.failed';
}

export type ComposerTab = 'emotes' | 'work' | 'breaks' | 'kind';
export const COMPOSER_TABS: readonly ComposerTab[] = ['emotes', 'work', 'breaks', 'kind'];
export const asComposerTab = (value: unknown): ComposerTab =>
  COMPOSER_TABS.includes(value as ComposerTab) ? (value as ComposerTab) : 'emotes';

export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Storage that is full or switched off only loses the remembered choice.
  }
}

/** The local calendar day of an instant, as a key for day separators. */
export function dayKey(instant: string): string {
  const date = new Date(instant);
  return `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
}

/** The date a "YYYY-MM-DD" text names, or null. */
export function parseToday(text: unknown): CalendarDate | null {
  if (typeof text !== 'string') return null;
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text.trim());
  if (!match) return null;
  return { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]) };
}
