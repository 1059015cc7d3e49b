// What the countdown editor works out from the countdown being edited: the change of preset,
// the repeat hint and the preview of the next moment. The countdown rules themselves are the
// stage's, shared.
import {
  countdownDefaults,
  countdownReminderText,
  nextCountdownOccurrence,
  normalizeCountdown,
  type Countdown,
  type CountdownPreset,
} from '../../shared';

type Language = 'en' | 'tr';
type T = (key: string, params?: Record<string, string | number>) => string;

const localeTag = (language: string) => (language === 'en' ? 'en-US' : 'tr-TR');

/** The labels of the preset chooser; the own-title preset has its own. */
export function presetChoiceLabel(preset: CountdownPreset, language: Language, label: string): string {
  if (preset !== 'custom') return label;
  return language === 'en' ? 'Your own' : 'Kendi başlığın';
}

/** A countdown switched to another preset: that preset's date, time, repeat and flags; the
 *  title comes back only for the own-title preset; the look stays when the character already
 *  had a countdown. */
export function switchPreset(
  draft: Countdown,
  preset: CountdownPreset,
  options: { today: Date; birthday?: { month?: unknown; day?: unknown } | null; customTitle: string; keepDisplay: boolean },
): Countdown {
  if (preset === draft.preset) return draft;
  const defaults = countdownDefaults(preset, options.today, options.birthday);
  return {
    ...draft,
    preset,
    date: defaults.date,
    time: defaults.time,
    repeat: defaults.repeat,
    progress: defaults.progress,
    remind: defaults.remind,
    since: defaults.since,
    title: preset === 'custom' ? options.customTitle : null,
    display: options.keepDisplay ? draft.display : defaults.display,
  };
}

const pad = (n: number) => String(n).padStart(2, '0');
const dayText = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

/** The day the countdown counts to as of now: its own date for a one-off, the coming (or today's)
 *  occurrence for a repeating one, whose stored date may lie years back (the quick New Year
 *  countdown of the character menu keeps 2000-01-01). */
export function countdownDay(countdown: Countdown, now: number): string {
  if (countdown.repeat === 'once') return countdown.date;
  const state = nextCountdownOccurrence(countdown, now);
  return state.kind === 'done' ? countdown.date : dayText(new Date(state.target));
}

function parseLocalDay(date: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
}

/** The line under the repeat choice, or null for a one-off countdown. */
export function repeatHint(countdown: Countdown, t: T, language: Language): string | null {
  const day = parseLocalDay(countdown.date);
  if (!day) return null;
  const tag = localeTag(language);
  switch (countdown.repeat) {
    case 'weekly':
      return t('countdown.repeatHintWeekly', { weekday: day.toLocaleDateString(tag, { weekday: 'long' }), time: countdown.time });
    case 'monthly':
      return t('countdown.repeatHintMonthly', { day: day.getDate() });
    case 'yearly':
      return t('countdown.repeatHintYearly', { date: day.toLocaleDateString(tag, { day: 'numeric', month: 'long' }) });
    default:
      return null;
  }
}

export type Preview =
  | { kind: 'invalid' }
  | { kind: 'past' }
  | { kind: 'next'; countdown: Countdown; when: string; line: string | null };

/** Whether the edited countdown may be saved, and what its next moment is. */
export function previewOf(draft: Countdown, now: number, language: Language): Preview {
  const countdown = normalizeCountdown(draft);
  if (!countdown) return { kind: 'invalid' };
  const state = nextCountdownOccurrence(countdown, now);
  if (state.kind === 'done') return { kind: 'past' };
  const when = new Date(state.target).toLocaleString(localeTag(language), { dateStyle: 'full', timeStyle: 'short' });
  const line =
    state.kind === 'count' ? `“${countdownReminderText(countdown, state.left, state.left <= 10_000 ? 's10' : 'd1', language)}”` : null;
  return { kind: 'next', countdown, when, line };
}
