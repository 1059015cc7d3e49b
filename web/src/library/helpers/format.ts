// Numbers, times, sizes and shortcuts as the library shows them.
import type { Language } from '../../shared/language';

export const dateLocale = (language: string) => (language === 'en' ? 'en-US' : 'tr-TR');

export function compactNumber(value: number, language: Language): string {
  try {
    return new Intl.NumberFormat(language === 'tr' ? 'tr-TR' : 'en-US', { notation: 'compact', maximumFractionDigits: 1 }).format(value);
  } catch {
    return String(value);
  }
}

const UNITS: readonly [divisor: number, limit: number, tr: string, en: string][] = [
  [60, 60, ' dk önce', 'm ago'],
  [60, 24, ' sa önce', 'h ago'],
  [24, 30, ' gün önce', 'd ago'],
  [30, 12, ' ay önce', 'mo ago'],
  [12, Infinity, ' yıl önce', 'y ago'],
];

export function relativeTime(instant: Date | string | number, language: Language, now: Date = new Date()): string {
  let value = Math.max(0, Math.round((now.getTime() - new Date(instant).getTime()) / 1000));
  if (value < 60) return language === 'tr' ? 'az önce' : 'just now';
  for (const [divisor, limit, tr, en] of UNITS) {
    value = Math.round(value / divisor);
    if (value < limit) return `${value}${language === 'tr' ? tr : en}`;
  }
  return '';
}

export function fileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function shortcutParts(accelerator: string): string[] {
  return accelerator
    .split('+')
    .filter(Boolean)
    .map((part) => (part === 'CommandOrControl' || part === 'CmdOrCtrl' || part === 'Control' ? 'Ctrl' : part === 'Super' ? 'Win' : part));
}

export const shortcutText = (accelerator: string) => shortcutParts(accelerator).join(' + ');
