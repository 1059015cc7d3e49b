// The editor of one custom reminder, in a dialog; its content is lost when it is cancelled.
import { useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';
import { useToasts } from '../store/toasts';
import { DateField, datePartLabels } from './parts/date_field';
import { TimeField, timePartLabels } from './parts/time_field';
import {
  checkReminder,
  defaultOnceAt,
  EVERY_DAY,
  intervalMinutes,
  localDateTime,
  opensInHours,
  parseLocalDateTime,
  reminderInput,
  scheduleSummary,
  toggleDay,
  toWholeHours,
  WEEK_ORDER,
  WEEKDAYS,
  WEEKEND,
  weekdayName,
  type Reminder,
  type Schedule,
} from './reminder_rules';

export const ICONS = ['⏰', '💊', '💧', '📅', '🧍', '🧘', '🍽️', '☕', '📞', '🏃', '📚', '💻', '🎯', '🌙', '🐾', '❤️'];
const INTERVAL_CHIPS = [15, 30, 45, 60, 90, 120];
const LEADS = [0, 5, 10, 15, 30, 60];

export function DayPicker(props: { days: readonly number[]; onChange: (days: number[]) => void; disabled?: boolean }) {
  const { locale } = useI18n();
  return (
    <div class="day-picker">
      {WEEK_ORDER.map((day) => (
        <button
          key={day}
          type="button"
          class={`chip${props.days.includes(day) ? ' active' : ''}`}
          aria-pressed={props.days.includes(day)}
          disabled={props.disabled}
          onClick={() => props.onChange(toggleDay(props.days, day))}
        >
          {weekdayName(day, locale, 'short')}
        </button>
      ))}
    </div>
  );
}

export function ReminderEditor(props: { reminder: Reminder; now: () => Date; onClose: () => void }) {
  const { t, locale } = useI18n();
  const toasts = useToasts();
  const [draft, setDraft] = useState<Reminder>(props.reminder);
  const [unit, setUnit] = useState<'min' | 'hour'>(opensInHours(props.reminder.schedule.everyMin) ? 'hour' : 'min');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const editing = Boolean(props.reminder.id);
  const schedule = draft.schedule;
  const set = (change: Partial<Reminder>) => setDraft((current) => ({ ...current, ...change }));
  const setSchedule = (change: Partial<Schedule>) =>
    setDraft((current) => ({ ...current, schedule: { ...current.schedule, ...change } }));
  const timeParts = timePartLabels(t);
  // A reminder that was never "once" may have no moment yet: its fields show the default, and
  // what they show is what is saved.
  const onceAt = parseLocalDateTime(schedule.at) ? schedule.at : defaultOnceAt(props.now());
  const shown = unit === 'hour' ? schedule.everyMin / 60 : schedule.everyMin;
  const inMinutes = (minutes: number) => {
    const at = new Date(props.now().getTime() + minutes * 60_000);
    at.setSeconds(0, 0);
    return localDateTime(at);
  };
  const tomorrowNine = () => {
    const at = props.now();
    at.setDate(at.getDate() + 1);
    at.setHours(9, 0, 0, 0);
    return localDateTime(at);
  };

  const save = async () => {
    const reminder = schedule.kind === 'once' ? { ...draft, schedule: { ...schedule, at: onceAt } } : draft;
    const check = checkReminder(reminder, props.now());
    if (!check.ok) {
      setError(t(check.errorKey));
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await bridge.saveReminder(reminderInput(reminder));
      toasts.success(t(editing ? 'reminders.saved' : 'reminders.created'));
      props.onClose();
    } catch (failure) {
      setError(errorText(failure, locale));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title={t(editing ? 'reminders.editTitle' : 'reminders.newTitle')} onClose={props.onClose} class="reminder-editor">
      <div class="field">
        <span class="field-label">{t('reminders.icon')}</span>
        <div class="icon-picker">
          {ICONS.map((icon) => (
            <button key={icon} type="button" class={`chip${draft.emoji === icon ? ' active' : ''}`} aria-pressed={draft.emoji === icon} onClick={() => set({ emoji: icon })}>
              <span class="emoji">{icon}</span>
            </button>
          ))}
        </div>
      </div>
      <label class="field">
        <span class="field-label">{t('reminders.titleLabel')}</span>
        <input
          class="input"
          data-autofocus
          maxLength={80}
          placeholder={t('reminders.titlePlaceholder')}
          value={draft.title}
          onInput={(event) => set({ title: (event.target as HTMLInputElement).value })}
        />
      </label>
      <label class="field">
        <span class="field-label">
          {t('reminders.messageLabel')} <span class="hint">{t('reminders.optional')}</span>
        </span>
        <input
          class="input"
          maxLength={200}
          placeholder={t('reminders.messagePlaceholder')}
          value={draft.message}
          onInput={(event) => set({ message: (event.target as HTMLInputElement).value })}
        />
      </label>
      <div class="field">
        <span class="field-label">{t('reminders.when')}</span>
        <div class="segmented" role="radiogroup" aria-label={t('reminders.when')}>
          {(['interval', 'daily', 'once'] as const).map((kind) => (
            <button key={kind} type="button" role="radio" aria-checked={schedule.kind === kind} class={schedule.kind === kind ? 'active' : ''} onClick={() => setSchedule({ kind })}>
              {t(`reminders.kind.${kind}`)}
            </button>
          ))}
        </div>
      </div>
      {schedule.kind === 'interval' ? (
        <div class="field">
          <span class="field-label">{t('reminders.every')}</span>
          <div class="inline">
            <input
              class="input number"
              type="number"
              min={1}
              aria-label={t('reminders.every')}
              value={shown}
              onChange={(event) => setSchedule({ everyMin: intervalMinutes(Number((event.target as HTMLInputElement).value), unit) })}
            />
            <select
              class="select"
              aria-label={t('reminders.unit')}
              value={unit}
              onChange={(event) => {
                const next = (event.target as HTMLSelectElement).value as 'min' | 'hour';
                setUnit(next);
                if (next === 'hour') setSchedule({ everyMin: toWholeHours(schedule.everyMin) });
              }}
            >
              <option value="min">{t('reminders.unitMin')}</option>
              <option value="hour">{t('reminders.unitHour')}</option>
            </select>
          </div>
          <div class="chips">
            {INTERVAL_CHIPS.map((minutes) => (
              <button
                key={minutes}
                type="button"
                class={`chip${schedule.everyMin === minutes ? ' active' : ''}`}
                onClick={() => {
                  setSchedule({ everyMin: minutes });
                  setUnit(opensInHours(minutes) ? 'hour' : 'min');
                }}
              >
                {t('reminders.minutes', { n: minutes })}
              </button>
            ))}
          </div>
          <label class="check">
            <input type="checkbox" checked={draft.activeHoursOnly} onChange={(event) => set({ activeHoursOnly: (event.target as HTMLInputElement).checked })} />
            {t('reminders.activeHoursOnly')}
          </label>
        </div>
      ) : null}
      {schedule.kind === 'daily' ? (
        <div class="field">
          <div class="inline">
            <span class="field-label">{t('reminders.at')}</span>
            <TimeField label={t('reminders.at')} partLabels={timeParts} value={schedule.time} language={locale} onChange={(time) => setSchedule({ time })} />
          </div>
          <span class="field-label">{t('reminders.days')}</span>
          <DayPicker days={schedule.days} onChange={(days) => setSchedule({ days })} />
          <div class="chips">
            {([
              ['reminders.everyDay', EVERY_DAY],
              ['reminders.weekdays', WEEKDAYS],
              ['reminders.weekend', WEEKEND],
            ] as const).map(([key, days]) => (
              <button key={key} type="button" class="chip" onClick={() => setSchedule({ days: [...days] })}>
                {t(key)}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      {schedule.kind === 'once' ? (
        <div class="field">
          <span class="field-label">{t('reminders.onDate')}</span>
          <div class="inline">
            <DateField
              label={t('reminders.onDate')}
              partLabels={datePartLabels(t)}
              value={onceAt.slice(0, 10)}
              language={locale}
              firstYear={Math.min(props.now().getFullYear(), Number(onceAt.slice(0, 4)))}
              lastYear={props.now().getFullYear() + 10}
              onChange={(date) => setSchedule({ at: `${date}T${onceAt.slice(11, 16)}` })}
            />
            <TimeField label={t('reminders.at')} partLabels={timeParts} value={onceAt.slice(11, 16)} language={locale} onChange={(time) => setSchedule({ at: `${onceAt.slice(0, 10)}T${time}` })} />
          </div>
          <div class="chips">
            {([
              ['reminders.in15', () => inMinutes(15)],
              ['reminders.in30', () => inMinutes(30)],
              ['reminders.in60', () => inMinutes(60)],
              ['reminders.tomorrow9', tomorrowNine],
            ] as const).map(([key, at]) => (
              <button key={key} type="button" class="chip" onClick={() => setSchedule({ at: at() })}>
                {t(key)}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      {schedule.kind !== 'interval' ? (
        <div class="field">
          <label class="inline">
            <span class="field-label">{t('reminders.lead')}</span>
            <select class="select" aria-label={t('reminders.lead')} value={String(draft.leadMin)} onChange={(event) => set({ leadMin: Number((event.target as HTMLSelectElement).value) })}>
              {LEADS.map((minutes) => (
                <option key={minutes} value={String(minutes)}>
                  {minutes === 0 ? t('reminders.leadOff') : t('reminders.leadBefore', { n: minutes })}
                </option>
              ))}
            </select>
          </label>
          <label class="check">
            <input type="checkbox" checked={draft.important} onChange={(event) => set({ important: (event.target as HTMLInputElement).checked })} />
            {t('reminders.important')}
          </label>
        </div>
      ) : null}
      <p class="reminder-preview">
        <span class="emoji">{draft.emoji}</span> <strong>{draft.title.trim() || t('reminders.titlePlaceholder')}</strong> · {scheduleSummary(schedule, t, locale)}
      </p>
      {error ? <p class="form-error" role="alert">{error}</p> : null}
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary" disabled={saving} onClick={() => void save()}>
          {t(editing ? 'reminders.save' : 'reminders.create')}
        </button>
      </div>
    </Dialog>
  );
}
