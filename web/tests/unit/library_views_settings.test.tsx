import { describe, expect, it } from 'vitest';
import { cleanBirthday, parseDay, yearChoices } from '../../src/library/views/birthday_rules';
import { avatarLetter, cleanUsername, isValidEmail, isValidUsername, passwordStrength } from '../../src/library/views/account_rules';
import { acceleratorOf, cleanUrl, isHttpUrl, settingsTarget, type KeyPress } from '../../src/library/views/settings_rules';

const press = (code: string, mods: Partial<Omit<KeyPress, 'code'>> = {}): KeyPress => ({
  code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods,
});

describe('shortcut capture', () => {
  it.each([
    [press('KeyA'), null],
    [press('KeyA', { ctrlKey: true, shiftKey: true }), 'CommandOrControl+Shift+A'],
    [press('KeyA', { metaKey: true, altKey: true, shiftKey: true }), 'CommandOrControl+Alt+Shift+A'],
    [press('F5'), 'F5'],
    [press('F24', { altKey: true }), 'Alt+F24'],
    [press('F25', { altKey: true }), null],
    [press('Digit7', { ctrlKey: true }), 'CommandOrControl+7'],
    [press('ArrowLeft', { ctrlKey: true }), 'CommandOrControl+Left'],
    [press('Backslash', { altKey: true }), 'Alt+\\'],
    [press('Quote', { altKey: true }), "Alt+'"],
    [press('ShiftLeft', { shiftKey: true }), null],
    [press('Space'), null],
  ])('%j -> %j', (key, expected) => {
    expect(acceleratorOf(key)).toBe(expected);
  });
});

describe('settings routes', () => {
  it.each([
    ['settings', 'general', null],
    ['settings:account', 'privacy', 'account'],
    ['settings:birthday', 'characters', 'birthday'],
    ['settings:advanced', 'advanced', 'advanced'],
    ['settings:shortcuts', 'shortcuts', 'shortcuts'],
    ['settings:Account', 'general', null],
    ['settings:nothing-here', 'general', null],
    ['settings:<b>', 'general', null],
  ])('%s opens %s', (route, group, section) => {
    expect(settingsTarget(route)).toEqual({ group, section });
  });
});

describe('address fields', () => {
  it.each([
    ['https://tumbleby.test', true],
    ['http://127.0.0.1:4000', true],
    ['ftp://tumbleby.test', false],
    ['https://tumble by.test', false],
    ['tumbleby.test', false],
    ['', false],
  ])('%j valid: %s', (text, valid) => {
    expect(isHttpUrl(text)).toBe(valid);
  });

  it('stores an address trimmed and without trailing slashes', () => {
    expect(cleanUrl('  https://tumbleby.test/app/// ')).toBe('https://tumbleby.test/app');
  });
});

describe('password strength', () => {
  it.each([
    ['abcdefgH1', 'fair'],
    ['aaaaaaaa', 'weak'],
    ['Zz9!', 'weak'],
    ['correct horse battery staple', 'strong'],
    ['abcdefghij', 'weak'],
    ['abcdefghijkl', 'fair'],
    ['abcdefgh1!', 'strong'],
    ['PASSWORD-extra-long-1!', 'weak'],
    ['Şifre2024-long-enough', 'weak'],
    ['sifre2024-long-enough', 'weak'],
    ['Parola-long-enough-9', 'weak'],
    ['12345678Xyz!', 'weak'],
    ['123456789Xyz!', 'weak'],
    ['QwErTy-long-enough-9', 'weak'],
  ])('%j rates %s', (password, expected) => {
    expect(passwordStrength(password)).toBe(expected);
  });
});

describe('account fields', () => {
  it('keeps a username lower-cased and trimmed, and checks it in that form', () => {
    expect(cleanUsername(' Ada_L ')).toBe('ada_l');
    expect(isValidUsername(' Ada_L ')).toBe(true);
    expect(isValidUsername('ab')).toBe(false);
    expect(isValidUsername('ada-l')).toBe(false);
  });

  it.each([
    [' Ada@Example.com ', true],
    ['ada@example', false],
    ['a b@example.com', false],
    [`${'a'.repeat(250)}@x.io`, false],
  ])('e-mail %j valid: %s', (email, valid) => {
    expect(isValidEmail(email)).toBe(valid);
  });

  it.each([
    ['ada', 'ada@x.io', 'A'],
    [null, 'zoe@x.io', 'Z'],
    [null, null, '?'],
  ])('avatar of %j / %j is %s', (username, email, letter) => {
    expect(avatarLetter(username, email)).toBe(letter);
  });
});

describe('birthday', () => {
  const today = new Date(2026, 11, 18);
  it.each([
    [{ month: 2, day: 29, year: 2023, name: '' }, { month: 2, day: 29, year: null, name: '' }],
    [{ month: 2, day: 29, year: 2024, name: ' Ada ' }, { month: 2, day: 29, year: 2024, name: 'Ada' }],
    [{ month: 12, day: 19, year: 2026, name: '' }, { month: 12, day: 19, year: null, name: '' }],
    [{ month: 12, day: 18, year: 2026, name: '' }, { month: 12, day: 18, year: 2026, name: '' }],
    [{ month: 4, day: 31, year: null, name: '' }, null],
    [{ month: null, day: 3, year: null, name: '' }, null],
    [{ month: 1, day: 2, year: null, name: 'x'.repeat(50) }, { month: 1, day: 2, year: null, name: 'x'.repeat(40) }],
  ])('%j stores %j', (fields, expected) => {
    expect(cleanBirthday(fields, today)).toEqual(expected);
  });

  it('offers for 29 February only leap years up to this year', () => {
    const years = yearChoices(2, 29, today);
    expect(years[0]).toBe(2024);
    expect(years.every((year) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0)).toBe(true);
    expect(years).not.toContain(1900);
    expect(yearChoices(null, null, today)).toHaveLength(2026 - 1900 + 1);
  });

  it('reads the native day text', () => {
    expect(parseDay('2026-2-3')?.getDate()).toBe(3);
    expect(parseDay('2026-02-30')).toBeNull();
    expect(parseDay(null)).toBeNull();
  });
});
