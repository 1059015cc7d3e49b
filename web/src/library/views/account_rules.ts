// The pure rules of the account forms: how fields are cleaned and checked, and how strong a new
// password is.

export type Strength = 'weak' | 'fair' | 'strong';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const USERNAME = /^[a-z0-9_]{3,24}$/;
// Beginnings that make a password easy to guess, compared without regard to case.
const COMMON_STARTS = ['password', 'sifre', 'şifre', 'parola', '12345678', '123456789', 'qwerty'];

export const cleanEmail = (text: string): string => text.trim().toLowerCase();
export const cleanUsername = (text: string): string => text.trim().toLowerCase();

export function isValidEmail(text: string): boolean {
  const email = cleanEmail(text);
  return email.length <= 254 && EMAIL.test(email);
}

export function isValidUsername(text: string): boolean {
  return USERNAME.test(cleanUsername(text));
}

/** Whether a password may be chosen as a new one (registration, change). */
export function isValidNewPassword(password: string): boolean {
  return password.length >= 8 && password.length <= 128;
}

/** Whether a password may be sent to log in. */
export function isValidLoginPassword(password: string): boolean {
  return password.length > 0 && password.length <= 128;
}

export function passwordStrength(password: string): Strength {
  const lower = password.toLocaleLowerCase('tr');
  const plainLower = password.toLowerCase();
  if (
    password.length < 8 ||
    /^(.)\1*$/su.test(password) ||
    COMMON_STARTS.some((start) => lower.startsWith(start) || plainLower.startsWith(start))
  ) {
    return 'weak';
  }
  const classes = [/[a-z]/, /[A-Z]/, /[0-9]/, /[^a-zA-Z0-9]/].filter((pattern) => pattern.test(password)).length;
  if (password.length >= 14 || (password.length >= 10 && classes >= 3)) return 'strong';
  if (classes >= 2 || password.length >= 12) return 'fair';
  return 'weak';
}

/** The letter of the avatar: the first of the username, else of the e-mail, else "?". */
export function avatarLetter(username: string | null | undefined, email: string | null | undefined): string {
  const source = username || email || '';
  return source ? [...source][0]!.toUpperCase() : '?';
}
