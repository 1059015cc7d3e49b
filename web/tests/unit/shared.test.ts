import { describe, expect, it } from 'vitest';
import {
  activeSeasonalEvent,
  ageGroup,
  assetTypeForExtension,
  categoryName,
  celebrationDay,
  checkFriendRequest,
  checkLogin,
  checkNewPassword,
  checkRegistration,
  checkUsername,
  daysUntilBirthday,
  DEFAULT_FLAGS,
  DUEL_BEATS,
  DUEL_THEMES,
  fighterFor,
  fighterPair,
  fnv1a32,
  isBirthdayToday,
  isDuelTheme,
  isHatId,
  isMilestone,
  isValidBirthYear,
  isValidMonthDay,
  localDate,
  lookupPhrase,
  oneStateDefinition,
  PAL_PHRASES,
  passwordStrength,
  rebaseDefinition,
  SHARE_PATHS,
  seasonForDate,
  slugify,
  STICK_FIGHTERS,
  weatherSeason,
  wornHat,
  type CalendarDate,
} from '../../src/shared';

describe('the test clock', () => {
  it('runs in the time zone its project names', () => {
    const offset = new Date(2026, 0, 15).getTimezoneOffset();
    expect(offset).toBe(process.env['TZ'] === 'Europe/Istanbul' ? -180 : 0);
  });
});

describe('categoryName', () => {
  it.each([
    ['real-gifs', 'tr', "Gerçek GIF'ler"],
    ['real-gifs', 'en', 'Real GIFs'],
    ['hobbies', 'de', 'Hobbies & Adventure'],
    ['no-such', 'tr', 'no-such'],
  ] as const)('%s in %s is %s', (slug, language, expected) => {
    expect(categoryName(slug, language as 'tr')).toBe(expected);
  });
});

describe('activeSeasonalEvent', () => {
  it.each([
    ['2026-10-28T12:00:00Z', 'cumhuriyet'],
    ['2026-10-29T12:00:00Z', 'cumhuriyet'],
    ['2026-10-27T12:00:00Z', 'halloween'],
    ['2026-11-01T12:00:00Z', 'halloween'],
    ['2026-11-10T12:00:00Z', '10-kasim'],
    ['2026-11-10T20:59:00Z', '10-kasim'],
    ['2026-11-10T21:30:00Z', 'new-year'],
    ['2026-12-31T23:00:00Z', 'new-year'],
    ['2027-01-05T12:00:00Z', 'new-year'],
    ['2027-01-10T20:59:00Z', 'new-year'],
    ['2027-01-10T21:00:00Z', null],
    ['2027-02-07T00:00:00Z', 'valentines'],
    ['2027-02-15T20:00:00Z', 'valentines'],
    ['2027-03-20T12:00:00Z', null],
    ['2026-10-14T20:59:00Z', null],
    ['2026-10-14T21:00:00Z', 'halloween'],
  ])('at %s it is %s', (instant, key) => {
    expect(activeSeasonalEvent(new Date(instant))?.key ?? null).toBe(key);
  });
});

describe('slugify', () => {
  it.each([
    ['Işıklı Kedi!!', 'isikli-kedi'],
    ['!!! ??? ...', 'character'],
    ['', 'character'],
    ['Crème Brûlée', 'creme-brulee'],
    ['  Çok   Güzel — Şapka ', 'cok-guzel-sapka'],
    ['ﬁne Ｗide', 'fine-wide'],
    ['a'.repeat(100), 'a'.repeat(60)],
  ])('%j -> %j', (text, expected) => {
    expect(slugify(text)).toBe(expected);
  });
});

describe('hats', () => {
  it('counts only known hat ids as worn', () => {
    expect(isHatId('crown')).toBe(true);
    expect(isHatId('Crown')).toBe(false);
    expect(isHatId(5)).toBe(false);
    expect(wornHat({ head: 'santa-hat' })).toBe('santa-hat');
    expect(wornHat({ head: 'top-hat' })).toBeNull();
    expect(wornHat(null)).toBeNull();
  });
});

describe('stick fighters', () => {
  it.each([
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
  ])('FNV-1a of %j is %d', (text, hash) => {
    expect(fnv1a32(text)).toBe(hash);
  });

  it('hashes UTF-16 code units, not bytes', () => {
    // One code unit 0x00FC; its UTF-8 form would be two bytes.
    expect(fnv1a32('ü')).toBe(Math.imul(0x811c9dc5 ^ 0xfc, 16777619) >>> 0);
  });

  it('prefers the messenger slug when it names a fighter', () => {
    expect(fighterFor({ id: 'a', messengerSlug: 'okcu-kurdan' }).slug).toBe('okcu-kurdan');
    expect(fighterFor({ id: 'a', messengerSlug: 'pal' })).toBe(STICK_FIGHTERS[0xe40c292c % 6]);
    expect(fighterFor({ id: 'foobar' })).toBe(STICK_FIGHTERS[0xbf9cf968 % 6]);
  });

  it('gives equal fighters apart: the greater id takes the next one, and both screens agree', () => {
    const low = { id: 'user-a', messengerSlug: 'kovboy-cali' };
    const high = { id: 'user-b', messengerSlug: 'kovboy-cali' };
    const [lowFighter, highFighter] = fighterPair(low, high);
    expect([lowFighter.slug, highFighter.slug]).toEqual(['kovboy-cali', 'ninja-cit']);
    const [highFirst, lowSecond] = fighterPair(high, low);
    expect([highFirst.slug, lowSecond.slug]).toEqual(['ninja-cit', 'kovboy-cali']);
  });

  it('keeps different fighters as they are', () => {
    const pair = fighterPair({ id: 'b', messengerSlug: 'sir-cubuk' }, { id: 'a', messengerSlug: 'ninja-cit' });
    expect(pair.map((f) => f.slug)).toEqual(['sir-cubuk', 'ninja-cit']);
  });
});

describe('duels', () => {
  it('makes every move beat exactly one other', () => {
    expect(DUEL_BEATS).toEqual({ throw: 'tickle', tickle: 'shield', shield: 'throw' });
  });

  it('knows its four themes only', () => {
    expect(DUEL_THEMES.map((t) => t.id)).toEqual(['rps', 'power', 'snow', 'stick']);
    expect(isDuelTheme('snow')).toBe(true);
    expect(isDuelTheme('chess')).toBe(false);
  });
});

describe('phrases', () => {
  it('has 21 phrases with unique ids, and looks them up per language', () => {
    expect(new Set(PAL_PHRASES.map((p) => p.id)).size).toBe(21);
    expect(lookupPhrase('tea', 'tr')).toEqual({ emoji: '🍵', text: 'Çay molası? Demlik hazır.', known: true });
    expect(lookupPhrase('tea', 'de')).toEqual({ emoji: '🍵', text: 'Tea break? The pot’s ready.', known: true });
  });

  it('stands in for a phrase a newer version sent', () => {
    expect(lookupPhrase('future_phrase', 'en')).toEqual({
      emoji: '💬',
      text: 'Sent you a quick message — update Tumbleby to see it.',
      known: false,
    });
    expect(lookupPhrase('future_phrase', 'tr').text).toBe('Sana hazır bir mesaj gönderdi; görmek için Tumbleby’ı güncelle.');
  });
});

describe('birthday rules', () => {
  const day = (year: number, month: number, d: number): CalendarDate => ({ year, month, day: d });

  it.each([
    [2, 29, true],
    [2, 30, false],
    [4, 31, false],
    [12, 31, true],
    [0, 1, false],
    [13, 1, false],
    [1.5, 1, false],
    ['1', 1, false],
  ])('month %j day %j valid: %j', (month, d, expected) => {
    expect(isValidMonthDay(month, d)).toBe(expected);
  });

  it.each([
    [1899, 1, 1, false],
    [1900, 1, 1, true],
    [2026, 6, 1, true],
    [2027, 1, 1, false],
    [2000, 2, 29, true],
    [1900, 2, 29, false],
    [2023, 2, 29, false],
  ])('birth year %d for %d/%d valid: %j', (year, month, d, expected) => {
    expect(isValidBirthYear(year, month, d, day(2026, 12, 18))).toBe(expected);
  });

  it('celebrates 29 February on 28 February outside leap years', () => {
    expect(celebrationDay(2, 29, 2027)).toEqual({ month: 2, day: 28 });
    expect(celebrationDay(2, 29, 2028)).toEqual({ month: 2, day: 29 });
    expect(isBirthdayToday({ month: 2, day: 29 }, day(2027, 2, 28))).toBe(true);
    expect(isBirthdayToday({ month: 2, day: 29 }, day(2028, 2, 28))).toBe(false);
    expect(isBirthdayToday({ month: 2, day: 29 }, day(2028, 2, 29))).toBe(true);
    expect(isBirthdayToday({ month: 2, day: 30 }, day(2027, 3, 2))).toBe(false);
  });

  it.each([
    [{ month: 2, day: 29 }, day(2027, 3, 1), 365],
    [{ month: 2, day: 29 }, day(2027, 2, 28), 0],
    [{ month: 3, day: 31 }, day(2026, 3, 29), 2],
    [{ month: 1, day: 1 }, day(2026, 12, 31), 1],
    [{ month: 12, day: 18 }, day(2026, 12, 19), 364],
    // Across the change to summer time elsewhere: days are counted on dates, not hours.
    [{ month: 4, day: 1 }, day(2026, 3, 1), 31],
    [{ month: 11, day: 1 }, day(2026, 10, 1), 31],
  ])('from %j to %j: %d days', (birthday, today, expected) => {
    expect(daysUntilBirthday(birthday, today)).toBe(expected);
  });

  it.each([
    [null, 'generic', false],
    [0, 'child', false],
    [12, 'child', false],
    [13, 'teen', false],
    [17, 'teen', false],
    [18, 'adult', true],
    [19, 'adult', false],
    [65, 'adult', true],
    [100, 'adult', true],
  ])('age %j is %s, milestone %j', (age, group, milestone) => {
    expect(ageGroup(age)).toBe(group);
    expect(isMilestone(age)).toBe(milestone);
  });

  it('reads today from the local clock', () => {
    // 22:30 UTC on 31 December is already 1 January in Istanbul.
    const instant = new Date('2026-12-31T22:30:00Z');
    const expected = process.env['TZ'] === 'Europe/Istanbul' ? day(2027, 1, 1) : day(2026, 12, 31);
    expect(localDate(instant)).toEqual(expected);
  });
});

describe('passwordStrength', () => {
  it.each([
    ['aaaaaaaaaa', 'weak'],
    ['Short1!', 'weak'],
    ['Password123!Xy', 'weak'],
    ['ŞİFRE-kolay-99', 'weak'],
    ['SIFRE-kolay-99', 'weak'],
    ['Parola2026!!xyz', 'weak'],
    ['qwertyUIOP12', 'weak'],
    ['abcDEF1234', 'strong'],
    ['abcdefgh1', 'fair'],
    ['abcdefghij', 'weak'],
    ['abcdefghijkl', 'fair'],
    ['abcdefghijklmn', 'strong'],
    ['ab-cd-ef', 'fair'],
  ])('%j is %s', (password, expected) => {
    expect(passwordStrength(password)).toBe(expected);
  });
});

describe('account fields', () => {
  it('sends a friend request username trimmed, without @, lower-cased', () => {
    expect(checkFriendRequest('  @Ada_Lov ')).toEqual({ ok: true, value: 'ada_lov' });
    expect(checkFriendRequest('@@ada')).toMatchObject({ ok: false, field: 'username' });
  });

  it.each([
    ['ab', false],
    ['abc', true],
    ['a'.repeat(24), true],
    ['a'.repeat(25), false],
    ['ada lov', false],
    ['ada-lov', false],
    ['ADA_1', true],
  ])('username %j ok: %j', (text, ok) => {
    const check = checkUsername(text);
    expect(check.ok).toBe(ok);
    if (!check.ok) expect(check.message).toBe('Username must be 3-24 characters: letters, numbers, underscore');
  });

  it('checks a registration field by field', () => {
    expect(checkRegistration({ email: ' Ada@Example.COM ', password: 'secret12', username: 'Ada' })).toEqual({
      ok: true,
      value: { email: 'ada@example.com', password: 'secret12', username: 'ada' },
    });
    expect(checkRegistration({ email: 'ada@example.com', password: 'secret1', username: 'ada' })).toEqual({
      ok: false,
      field: 'password',
      message: 'Password must be at least 8 characters',
    });
    expect(checkRegistration({ email: 'ada@example', password: 'secret12', username: 'ada' })).toMatchObject({ ok: false, field: 'email' });
    const long = `${'a'.repeat(250)}@b.co`;
    expect(checkRegistration({ email: long, password: 'secret12', username: 'ada' })).toMatchObject({ ok: false, field: 'email' });
    expect(checkLogin({ email: long, password: 'x' })).toMatchObject({ ok: true });
  });

  it('bounds passwords', () => {
    expect(checkNewPassword('a'.repeat(128)).ok).toBe(true);
    expect(checkNewPassword('a'.repeat(129)).ok).toBe(false);
    expect(checkLogin({ email: 'a@b.co', password: '' })).toMatchObject({ ok: false, field: 'password' });
    expect(checkLogin({ email: 'not an email', password: 'x' })).toMatchObject({ ok: false, field: 'email' });
  });
});

describe('seasons', () => {
  it.each([
    [2026, 11, 10, 'autumn'],
    [2026, 11, 11, 'winter'],
    [2026, 12, 31, 'winter'],
    [2027, 2, 28, 'winter'],
    [2027, 3, 1, 'spring'],
    [2027, 5, 31, 'spring'],
    [2027, 6, 1, 'summer'],
    [2027, 8, 31, 'summer'],
    [2027, 9, 1, 'autumn'],
  ])('%d-%d-%d is %s on the local calendar', (year, month, d, season) => {
    expect(seasonForDate(new Date(year, month - 1, d, 0, 30))).toBe(season);
  });

  it.each([
    ['off', new Date(2027, 0, 1), null],
    ['summer', new Date(2027, 0, 1), 'summer'],
    ['auto', new Date(2027, 0, 1), 'winter'],
    ['auto', new Date(2027, 6, 1), null],
    ['', new Date(2026, 10, 11), 'winter'],
  ] as const)('weather setting %j on %s gives %j', (setting, date, season) => {
    expect(weatherSeason(setting, date)).toBe(season);
  });
});

describe('definitions', () => {
  it('builds a one-state definition, 200 x 200 when no size is known', () => {
    expect(oneStateDefinition({ id: 'local-1', name: 'Cat', animation: { type: 'image', src: '/a.gif' } })).toEqual({
      schemaVersion: 1,
      id: 'local-1',
      name: 'Cat',
      defaultState: 'idle',
      baseSize: { width: 200, height: 200 },
      states: { idle: { animation: { type: 'image', src: '/a.gif' }, loop: true } },
      triggers: [],
      behaviors: [],
    });
    expect(oneStateDefinition({ id: 'x', name: 'X', width: 64, height: 32, animation: { type: 'svg' } }).baseSize).toEqual({ width: 64, height: 32 });
  });

  it.each([
    ['webm', 'video'],
    ['mp4', 'video'],
    ['svg', 'svg'],
    ['frames', 'frames'],
    ['gif', 'image'],
    ['MP4', 'image'],
  ])('%s is a %s', (extension, type) => {
    expect(assetTypeForExtension(extension)).toBe(type);
  });

  it('rebases relative files and keeps URLs, without touching the original', () => {
    const definition = {
      id: 'cat',
      states: {
        idle: { animation: { type: 'svg', src: 'seed/cat-idle.svg' } },
        walk: { animation: { type: 'frames', frames: ['/seed/w1.png', 'w2.png', 'https://cdn.example.com/w3.png', 'asset://localhost/%2Fa', 'tumbleby-asset://x', 'DATA:image/png;base64,AA', 'blob:x'] } },
        sleep: { animation: { type: 'image' } },
      },
    };
    const rebased = rebaseDefinition(definition, 'https://tumbleby.example/seed/');
    expect(rebased.states.idle.animation.src).toBe('https://tumbleby.example/seed/cat-idle.svg');
    expect(rebased.states.walk.animation.frames).toEqual([
      'https://tumbleby.example/seed/w1.png',
      'https://tumbleby.example/seed/w2.png',
      'https://cdn.example.com/w3.png',
      'asset://localhost/%2Fa',
      'tumbleby-asset://x',
      'DATA:image/png;base64,AA',
      'blob:x',
    ]);
    expect('src' in rebased.states.sleep.animation).toBe(false);
    expect(definition.states.idle.animation.src).toBe('seed/cat-idle.svg');
    expect(rebaseDefinition(definition, 'seed').states.idle.animation.src).toBe('seed/cat-idle.svg');
  });
});

describe('page defaults', () => {
  it('start with every flag on except generated characters', () => {
    expect(Object.entries(DEFAULT_FLAGS).filter(([, on]) => !on).map(([flag]) => flag)).toEqual(['ai_generation_enabled']);
  });

  it('build share paths', () => {
    expect(SHARE_PATHS.obsCharacter('cat')).toBe('/obs/c/cat');
    expect(SHARE_PATHS.creator('ada')).toBe('/u/ada');
  });
});
