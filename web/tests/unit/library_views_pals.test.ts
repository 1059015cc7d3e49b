import { describe, expect, it } from 'vitest';
import { createCooldowns } from '../../src/library/store/pals';
import { pickerCandidates } from '../../src/library/views/pals_dialogs';
import {
  birthdayLists,
  checkFriendName,
  cleanAddInput,
  duelErrorKey,
  mergeMessages,
  messageFits,
  routeFriendId,
  seenMessageId,
  startingTheme,
  unreadLabel,
  weekLeaders,
  type PalFriend,
  type PalMessageRecord,
} from '../../src/library/views/pals_rules';
import type { CatalogEntry, CatalogFile } from '../../src/library/catalog/types';

describe('adding a friend', () => {
  it.each([
    ['@Bob', 'bob'],
    ['@@@ADA_L', 'ada_l'],
    ['a@b', 'a@b'],
    ['x'.repeat(40), 'x'.repeat(32)],
  ])('the field shows %j as %j', (typed, shown) => {
    expect(cleanAddInput(typed)).toBe(shown);
  });

  it.each([
    ['bo', 'ada_l', { ok: false, key: 'pals.add.invalid' }],
    ['bob-x', 'ada_l', { ok: false, key: 'pals.add.invalid' }],
    ['ada_l', 'Ada_L', { ok: false, key: 'pals.errors.self' }],
    ['  cleo ', 'ada_l', { ok: true, username: 'cleo' }],
    ['cleo', null, { ok: true, username: 'cleo' }],
  ])('%j (me %j)', (text, mine, expected) => {
    expect(checkFriendName(text, mine)).toEqual(expected);
  });
});

describe('lists', () => {
  it.each([
    [0, null],
    [undefined, null],
    [7, '7'],
    [99, '99'],
    [150, '99+'],
  ])('%s unread shows %j', (count, label) => {
    expect(unreadLabel(count)).toBe(label);
  });

  it('lists today’s birthdays and those 1 to 30 days away, nearest first then by name', () => {
    const friend = (id: string, displayName: string, month: number, day: number): PalFriend => ({ id, displayName, birthday: { month, day } });
    const friends = [
      friend('a', 'Zed', 1, 17),
      friend('b', 'Ann', 12, 19),
      friend('c', 'Cem', 12, 18),
      friend('d', 'Bea', 1, 17),
      friend('e', 'Far', 1, 18),
      { id: 'f', displayName: 'None', birthday: null },
    ];
    const { todays, upcoming } = birthdayLists(friends, { year: 2026, month: 12, day: 18 }, 'en');
    expect(todays.map((row) => row.id)).toEqual(['c']);
    // 1 January 17 is 30 days away; 18 January is 31 and left out.
    expect(upcoming.map((row) => [row.friend.displayName, row.days])).toEqual([
      ['Ann', 1],
      ['Bea', 30],
      ['Zed', 30],
    ]);
  });

  it('the week’s leaders leave out everyone without a win and keep the best three', () => {
    const friends = [
      { id: 'a', displayName: 'A', duelWeekWins: 0 },
      { id: 'b', displayName: 'B', duelWeekWins: 4 },
      { id: 'c', displayName: 'C', duelWeekWins: 1 },
      { id: 'd', displayName: 'D', duelWeekWins: 6 },
    ];
    expect(weekLeaders({ id: 'me', duel: { weekWins: 2 } }, friends, 'You').map((row) => [row.name, row.wins])).toEqual([
      ['D', 6],
      ['B', 4],
      ['You', 2],
    ]);
    expect(weekLeaders({ id: 'me', duel: null }, [friends[0]!], 'You')).toEqual([]);
  });
});

describe('conversation', () => {
  const message = (id: string, createdAt: string, extra: Partial<PalMessageRecord> = {}): PalMessageRecord => ({
    id, from: { id: 'me' }, toId: 'f', kind: 'emote', emote: 'wave', createdAt, ...extra,
  });

  it('merges copies by id, the later one winning, in time order', () => {
    const merged = mergeMessages(
      [message('b', '2026-12-18T10:02:00Z'), message('a', '2026-12-18T10:01:00Z')],
      [message('c', '2026-12-18T10:00:00Z'), message('b', '2026-12-18T10:02:00Z', { readAt: '2026-12-18T10:03:00Z' })],
    );
    expect(merged.map((row) => row.id)).toEqual(['c', 'a', 'b']);
    expect(merged[2]!.readAt).toBe('2026-12-18T10:03:00Z');
  });

  it('marks "seen" only on the newest sent message of the user, once read', () => {
    const read = { readAt: '2026-12-18T11:00:00Z' };
    expect(seenMessageId([message('a', '1', read), message('b', '2', read), message('t', '3', { from: { id: 'f' } })], 'me')).toBe('b');
    expect(seenMessageId([message('a', '1', read), message('b', '2')], 'me')).toBeNull();
    expect(seenMessageId([message('a', '1', read), message('tmp:9:1', '2', { pending: true })], 'me')).toBe('a');
  });

  it.each([
    [{ to: 'f1', kind: 'emote', emote: 'wave' }, true],
    [{ to: 'x'.repeat(64), kind: 'nudge' }, true],
    [{ to: 'x'.repeat(65), kind: 'nudge' }, false],
    // 22 three-byte signs are 66 bytes, though only 22 characters.
    [{ to: 'f1', kind: 'phrase', phrase: '€'.repeat(22) }, false],
    [{ to: 'f1', kind: 'phrase', phrase: '€'.repeat(21) }, true],
  ])('the composer sends %j: %s', (input, fits) => {
    expect(messageFits(input)).toBe(fits);
  });

  it.each([
    ['pals:abc', 'abc'],
    ['pals:a b', null],
    ['pals:' + 'x'.repeat(65), null],
    ['pals', null],
  ])('%j opens %j', (route, id) => {
    expect(routeFriendId(route)).toBe(id);
  });
});

describe('waits', () => {
  it('counts whole seconds up, never below 0, and clears', () => {
    let now = 1_000;
    const waits = createCooldowns(() => now);
    waits.start('nudge:f1', 25);
    now += 100;
    expect(waits.left('nudge:f1')).toBe(25);
    now += 24_000;
    expect(waits.left('nudge:f1')).toBe(1);
    expect(waits.share('nudge:f1')).toBeCloseTo(0.036, 3);
    now += 1_000;
    expect(waits.left('nudge:f1')).toBe(0);
    expect(waits.left('other')).toBe(0);
    waits.start('nudge:f1', 10);
    waits.clear();
    expect(waits.left('nudge:f1')).toBe(0);
  });
});

describe('duels', () => {
  it.each([
    ['duel_busy: already', 'pals.duel.busy'],
    [new Error('duel_busy_me: you'), 'pals.duel.busyMe'],
    [{ code: 'rate_limited' }, 'pals.duel.wait'],
    ['duels_disabled', 'pals.duel.disabled'],
    ['not_friends: gone', 'pals.duel.notFriends'],
    ['HTTP 500', 'pals.duel.failed'],
    [null, 'pals.duel.failed'],
  ])('%j reads as %s', (failure, key) => {
    expect(duelErrorKey(failure)).toBe(key);
  });

  it.each([
    ['snow', 'stick', 'snow'],
    [null, 'stick', 'stick'],
    [null, 'chess', 'rps'],
    ['chess', null, 'rps'],
  ])('given %j, stored %j: %s', (given, stored, theme) => {
    expect(startingTheme(given, stored)).toBe(theme);
  });
});

describe('messenger picker', () => {
  const entry = (slug: string, name: string, nameTr: string, tags: string[], extra: Partial<CatalogEntry> = {}): CatalogEntry =>
    ({ slug, name, nameTr, tags, kind: 'character', file: `${slug}.svg`, ...extra }) as CatalogEntry;
  const file = {
    version: 1,
    entries: [
      entry('pal', 'Pal', 'Dost', ['friend']),
      entry('ice', 'Ice', 'Işık', ['ışıl']),
      entry('new', 'New', 'Yeni', [], { minAppVersion: '9.0.0' }),
      entry('fx', 'Snow', 'Kar', [], { kind: 'effect' }),
    ],
  } as unknown as CatalogFile;

  it.each([
    ['', 'en', ['pal', 'ice']],
    ['DOST', 'en', ['pal']],
    ['IŞIK', 'tr', ['ice']],
    ['Dost', 'tr', ['pal']],
    ['new', 'en', []],
  ])('%j in %s finds %j', (query, locale, slugs) => {
    expect(pickerCandidates(file, '0.3.16', query, locale).map((row) => row.slug)).toEqual(slugs);
  });
});
