// Account field rules checked before a request is sent, and the password strength meter.

export type Strength = 'weak' | 'fair' | 'strong';

const COMMON_STARTS = ['password', 'parola', 'sifre', 'şifre', '12345678', '123456789', 'qwerty'];

export function passwordStrength(password: string): Strength {
  const chars = Array.from(password);
  // Both case rules: "ŞİFRE" lowers to "şifre" only under Turkish rules, "SIFRE" to "sifre" only under the root ones.
  const lowered = [password.toLowerCase(), password.toLocaleLowerCase('tr')];
  const common = COMMON_STARTS.some((word) => lowered.some((text) => text.startsWith(word)));
  if (chars.length < 8 || chars.every((c) => c === chars[0]) || common) {
    return 'weak';
  }
  const classes = [/\p{Ll}/u, /\p{Lu}/u, /\p{Nd}/u, /[^\p{Ll}\p{Lu}\p{Nd}]/u].filter((re) => re.test(password)).length;
  if (chars.length >= 14 || (chars.length >= 10 && classes >= 3)) return 'strong';
  if (classes >= 2 || chars.length >= 12) return 'fair';
  return 'weak';
}

export type FieldCheck<T> = { ok: true; value: T } | { ok: false; field: string; message?: string };

export const USERNAME_MESSAGE = 'Username must be 3-24 characters: letters, numbers, underscore';
export const PASSWORD_MESSAGE = 'Password must be at least 8 characters';

const USERNAME = /^[a-z0-9_]{3,24}$/;
const EMAIL = /^[^\s@]+@[^\s@.]+(?:\.[^\s@.]+)+$/;
const MAX_EMAIL = 254;

function fail<T>(field: string, message?: string): FieldCheck<T> {
  return message === undefined ? { ok: false, field } : { ok: false, field, message };
}

export function checkUsername(text: string): FieldCheck<string> {
  const value = text.trim().toLowerCase();
  return USERNAME.test(value) ? { ok: true, value } : fail('username', USERNAME_MESSAGE);
}

function checkEmail(text: string, maxLength: number): FieldCheck<string> {
  const value = text.trim().toLowerCase();
  return EMAIL.test(value) && value.length <= maxLength ? { ok: true, value } : fail('email');
}

/** The new password of a registration or a password change. */
export function checkNewPassword(password: string): FieldCheck<string> {
  return password.length >= 8 && password.length <= 128 ? { ok: true, value: password } : fail('password', PASSWORD_MESSAGE);
}

export interface Credentials {
  email: string;
  password: string;
}

export function checkRegistration(input: Credentials & { username: string }): FieldCheck<Credentials & { username: string }> {
  const email = checkEmail(input.email, MAX_EMAIL);
  if (!email.ok) return email;
  const password = checkNewPassword(input.password);
  if (!password.ok) return password;
  const username = checkUsername(input.username);
  if (!username.ok) return username;
  return { ok: true, value: { email: email.value, password: password.value, username: username.value } };
}

export function checkLogin(input: Credentials): FieldCheck<Credentials> {
  const email = checkEmail(input.email, Infinity);
  if (!email.ok) return email;
  if (input.password.length < 1 || input.password.length > 128) return fail('password');
  return { ok: true, value: { email: email.value, password: input.password } };
}

export function checkFriendRequest(text: string): FieldCheck<string> {
  return checkUsername(text.trim().replace(/^@/, ''));
}
