// Every failure the library page shows, turned into a message in the page's language: web-service
// errors by their code, native command errors by the text the native side writes.
import type { Language } from '../../shared/language';
import { storedLocale, translate, type Params } from '../i18n';
import { isApiError } from './client';

export const SERVICE_ERROR_KEYS: Readonly<Record<string, string>> = {
  conflict: 'errors.conflict',
  internal_error: 'errors.generic',
  validation_error: 'errors.validation',
  too_many_accounts: 'errors.tooManyAccounts',
  rate_limited: 'errors.rateLimited',
  too_many_attempts: 'errors.rateLimited',
  mail_failed: 'errors.mailFailed',
  email_not_verified: 'errors.emailNotVerified',
  registration_required: 'errors.registrationRequired',
  account_suspended: 'errors.suspended',
  not_found: 'errors.notFound',
  forbidden: 'errors.forbidden',
};

type Row = [pattern: RegExp, key: string, params?: (match: RegExpMatchArray) => Params];

/** Native error texts in the order they are tried; the first match wins. */
export const NATIVE_ERROR_PATTERNS: readonly Row[] = [
  [/^File is larger than 25 MB$/, 'tooLarge'],
  [/^Frames are larger than 100 MB in total$/, 'framesTooLarge'],
  [/^Files on network shares can't be imported\./, 'networkShare'],
  [/^Unsupported file type \.(\w+)\. Use (.+)$/, 'unsupportedExt', (m) => ({ ext: m[1], allowed: m[2] })],
  [/^Unsupported file type$/, 'unsupportedType'],
  [/^File type (\w+) is not allowed here$/, 'typeNotAllowed', (m) => ({ ext: m[1] })],
  [/^File content is not a supported image or video$/, 'unsupportedContent'],
  [/^File content \((\w+)\) doesn't match its \.(\w+) extension$/, 'contentMismatch', (m) => ({ ext: m[2] })],
  [/^File not found$/, 'fileNotFound'],
  [/^Not a file$/, 'notAFile'],
  [/^File reference not allowed: /, 'fileRefNotAllowed'],
  [/^Character definition has no states$/, 'noStates'],
  [/^Couldn't read the photo/, 'photoUnreadable'],
  [/^Pick at least one frame$/, 'pickFrame'],
  [/^At most (\d+) frames$/, 'maxFrames', (m) => ({ n: m[1] })],
  [/^Invalid file URL$/, 'invalidFileUrl'],
  [/^Files can only be downloaded over https$/, 'httpsOnly'],
  [/^Files from .+ can't be added$/, 'hostNotAllowed'],
  [/^Couldn't download .+: HTTP (\d{3})$/, 'downloadHttp', (m) => ({ status: m[1] })],
  [/^Couldn't download /, 'downloadFailed'],
  [/^Download interrupted/, 'downloadInterrupted'],
  [/^Asset not found$/, 'assetNotFound'],
  [/^Overlay not found$/, 'overlayNotFound'],
  [/^No display found$/, 'noDisplay'],
  [/^Invalid URL$/, 'invalidUrl'],
  [/^Only http\(s\) and mailto links can be opened$/, 'linkNotAllowed'],
  [/^Could not open the link$/, 'linkFailed'],
  [/^(apiBaseUrl|webBaseUrl) must be /, 'invalidServer'],
  [/^Unknown wallpaper$/, 'unknownWallpaper'],
  [/^Unknown time of day$/, 'unknownTime'],
  [/^Couldn't set the wallpaper$/, 'wallpaperFailed'],
  [/^Wallpapers are switched off$/, 'wallpapersOff'],
  [/^wallpaper thread stopped$/, 'wallpaperFailed'],
  [/^the desktop picture didn't change in time$/, 'wallpaperFailed'],
  [/^not on the main thread$/, 'wallpaperFailed'],
  [/^not supported on this OS$/, 'notSupported'],
  [/^not supported$/, 'notSupported'],
  [/^No update available$/, 'noUpdate'],
  [/^Update already installing$/, 'updateInstalling'],
  [/^update endpoint must use https$/, 'updateCheckFailed'],
  [/^Not a real date$/, 'invalidDate'],
  [/^Invalid birth year$/, 'invalidYear'],
  [/^title is required$/, 'titleRequired'],
  [/^invalid time \(HH:MM\)$/, 'invalidTime'],
  [/^pick at least one day$/, 'pickDay'],
  [/^invalid date\/time$/, 'invalidDateTime'],
  [/^at most (\d+) reminders$/, 'maxReminders', (m) => ({ n: m[1] })],
  [/^(reminder not found|unknown reminder)$/, 'reminderNotFound'],
  [/^no character on screen$/, 'noCharacter'],
  [/^meeting \/ projecting: waiting$/, 'meetingWaiting'],
  [/^no reminder kinds enabled$/, 'noReminderKinds'],
];

export function nativeErrorText(text: string, language: Language = storedLocale()): string | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  for (const [pattern, key, params] of NATIVE_ERROR_PATTERNS) {
    const match = trimmed.match(pattern);
    if (match) return translate(language, `nativeErrors.${key}`, params?.(match));
  }
  return null;
}

function messageOf(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  if (failure && typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return '';
}

export function errorText(failure: unknown, language: Language = storedLocale()): string {
  if (isApiError(failure)) {
    if (failure.isNetwork) return translate(language, 'errors.network');
    if (failure.notConfigured) return translate(language, 'errors.notConfigured');
    const key = SERVICE_ERROR_KEYS[failure.code];
    if (key) return translate(language, key);
    if (failure.status === 429) return translate(language, 'errors.rateLimited');
    if (language === 'en' && failure.message) return failure.message;
    return translate(language, 'errors.generic');
  }
  const text = messageOf(failure);
  if (!text) return translate(language, 'errors.generic');
  return nativeErrorText(text, language) ?? text;
}

const PALS_CODES = new Set([
  'social_requires_account', 'social_disabled', 'user_not_found', 'already_friends', 'already_requested',
  'too_many_friends', 'self', 'not_friends', 'rate_limited', 'invalid_messenger',
]);

export function palsErrorText(failure: unknown, language: Language = storedLocale(), params?: Params): string {
  if (isApiError(failure)) {
    if (failure.status === 401) return translate(language, 'pals.errors.social_requires_account', params);
    if (failure.code === 'birthday_not_today' || failure.code === 'birthday_already_sent') {
      return translate(language, `birthday.errors.${failure.code}`, params);
    }
    if (PALS_CODES.has(failure.code)) {
      if (failure.code === 'rate_limited' && failure.retryAfterSec) {
        return translate(language, 'pals.errors.rateLimitedFor', { ...params, n: failure.retryAfterSec });
      }
      return translate(language, `pals.errors.${failure.code}`, params);
    }
  }
  return errorText(failure, language);
}

const ACCOUNT_CODES: Readonly<Record<string, string>> = {
  invalid_credentials: 'credentials',
  email_taken: 'emailTaken',
  username_taken: 'usernameTaken',
  account_suspended: 'suspended',
  wrong_password: 'wrongPassword',
  too_many_emails: 'tooManyEmails',
  last_admin: 'lastAdmin',
  email_not_configured: 'emailOff',
  password_too_common: 'passwordCommon',
  password_too_long: 'passwordLong',
  username_reserved: 'usernameReserved',
  same_email: 'sameEmail',
  mail_failed: 'mailFailed',
  too_many_accounts: 'tooManyAccounts',
  validation_error: 'generic',
};

export function accountErrorText(failure: unknown, t: (key: string, params?: Params) => string): string {
  if (isApiError(failure)) {
    if (failure.isNetwork) return t('account.errors.network');
    if (failure.code === 'too_many_attempts') {
      return t(failure.message.includes('15') ? 'account.errors.locked' : 'account.errors.rateLimited');
    }
    const key = ACCOUNT_CODES[failure.code];
    if (key) return t(`account.errors.${key}`);
    if (failure.status === 429) return t('account.errors.rateLimited');
  }
  return errorText(failure);
}
