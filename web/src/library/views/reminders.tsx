// The reminders view: custom reminders with their next times, today's schedule, the day's
// statistics, the break buddy and the history.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { useI18n } from '../i18n';
import { useConfirm } from '../store/confirm';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { Settings } from '../store/types';
import { DayPicker, ReminderEditor } from './reminder_editor';
import {
  defaultOnceAt,
  isFinished,
  localeTag,
  newReminder,
  nextTime,
  onceInPast,
  relativeTime,
  reminderInput,
  scheduleSummary,
  sortReminders,
  TEMPLATES,
  todaysReminders,
  type Reminder,
} from './reminder_rules';
import { Row, Switch } from './parts/setting_rows';
import { TimeField, timePartLabels } from './parts/time_field';
import { writeSettings } from './settings_write';

const BREAK_KINDS = [
  ['stretch', '🙆'],
  ['water', '💧'],
  ['eyes', '👀'],
] as const;
const BREAK_INTERVALS = [10, 15, 20, 25, 30, 40, 45, 50, 60, 75, 90, 120, 150, 180];
const SNOOZES = [5, 10, 15, 20, 30, 60];
const DISMISS = [0, 20, 30, 45, 60, 120, 300];
const ACTION_SIGNS: Record<string, string> = { shown: '🔔', done: '✅', snooze: '⏳', missed: '💤', dismiss: '✖️', skipped: '⏭️' };
const KIND_ICONS: Record<string, string> = { interval: '🔁', daily: '📆', once: '📌' };

interface BreakBuddy {
  enabled?: boolean;
  kinds?: Record<string, boolean>;
  intervals?: Record<string, number>;
  activeHours?: { enabled?: boolean; from?: string; to?: string };
  days?: number[];
  snoozeMin?: number;
  dismissSec?: number;
  sound?: boolean;
  notifyFallback?: boolean;
  quietWhenBusy?: boolean;
  [key: string]: unknown;
}

interface RemindersState {
  reminders?: Reminder[];
  stats?: { shown?: number; done?: number; snoozed?: number; missed?: number };
  history?: { ts: number | string; emoji?: string; title?: string; action?: string }[];
  nextBreak?: { kind: string; inMin: number } | null;
}

/** The interval choices with a stored value outside the list put in its place. */
export function intervalChoices(stored: number | undefined): number[] {
  if (stored === undefined || BREAK_INTERVALS.includes(stored)) return BREAK_INTERVALS;
  return [...BREAK_INTERVALS, stored].sort((a, b) => a - b);
}

export default function RemindersView() {
  const { t, locale } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const confirm = useConfirm();
  const [now, setNow] = useState(() => new Date());
  const [editing, setEditing] = useState<Reminder | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [trying, setTrying] = useState(false);
  const live = useRef(store.app);
  live.current = store.app;

  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 30_000);
    return () => clearInterval(timer);
  }, []);

  const state = (store.app?.reminders ?? {}) as RemindersState;
  const list = sortReminders(Array.isArray(state.reminders) ? state.reminders : []);
  const settings: Settings = store.app?.settings ?? {};
  const buddy = (settings['breakBuddy'] ?? {}) as BreakBuddy;
  const stats = state.stats ?? {};
  const history = Array.isArray(state.history) ? state.history : [];
  const rel = (at: number) => relativeTime(at, now, t, locale);
  const clock = () => new Date();

  const writeBuddy = (change: Partial<BreakBuddy>) =>
    void writeSettings(
      { app: live.current, setApp: (next) => { live.current = next; store.setApp(next); }, locale },
      toasts,
      { breakBuddy: { ...buddy, ...change } },
      () => live.current,
    );

  const run = async (id: string, work: () => Promise<unknown>, done?: string) => {
    setBusy(id);
    try {
      await work();
      if (done) toasts.success(t(done));
    } catch (error) {
      toasts.error(errorText(error, locale));
    } finally {
      setBusy(null);
    }
  };

  const openEditor = (reminder: Reminder) => {
    const copy: Reminder = { ...reminder, enabled: true, schedule: { ...reminder.schedule } };
    if (onceInPast(copy, clock())) copy.schedule.at = defaultOnceAt(clock());
    setEditing(copy);
  };

  const next = list.find((reminder) => reminder.enabled && nextTime(reminder) !== null);
  const today = todaysReminders(list, now);
  const overlays = store.app?.overlays ?? [];

  return (
    <div class="view reminders">
      <header class="view-head">
        <h1>{t('nav.reminders')}</h1>
        <p class="sub">{t('reminders.sub')}</p>
        <button type="button" class="button primary" onClick={() => setEditing(newReminder(clock()))}>
          {t('reminders.new')}
        </button>
      </header>

      <div class="reminder-stats">
        <div class="stat">
          <div class="stat-label">{t('reminders.statNext')}</div>
          <div class="stat-value">{next ? rel(nextTime(next)!) : '—'}</div>
          <div class="stat-sub">{next ? <><span class="emoji">{next.emoji}</span> {next.title}</> : t('reminders.statNone')}</div>
        </div>
        <div class="stat">
          <div class="stat-label">{t('reminders.statBreak')}</div>
          {buddy.enabled && state.nextBreak ? (
            <>
              <div class="stat-value">{state.nextBreak.inMin <= 0 ? t('reminders.now') : t('reminders.inMin', { n: state.nextBreak.inMin })}</div>
              <div class="stat-sub">
                {BREAK_KINDS.find(([kind]) => kind === state.nextBreak!.kind)?.[1] ?? ''} {t(`settings.breakKind.${state.nextBreak.kind}`)}
              </div>
            </>
          ) : (
            <>
              <div class="stat-value">{t('reminders.off')}</div>
              <div class="stat-sub">{t('reminders.breakOffHint')}</div>
            </>
          )}
        </div>
        <div class="stat">
          <div class="stat-label">{t('reminders.statToday')}</div>
          <div class="stat-value">{`${stats.done ?? 0} / ${stats.shown ?? 0}`}</div>
          <div class="stat-sub">{t('reminders.statTodaySub', { snoozed: stats.snoozed ?? 0, missed: stats.missed ?? 0 })}</div>
        </div>
      </div>

      {overlays.length === 0 ? (
        <p class="notice">
          {t(buddy.notifyFallback ? 'reminders.noCharacterNotify' : 'reminders.noCharacter')}{' '}
          <button type="button" class="link" onClick={() => store.navigate('home')}>
            {t('reminders.pickCharacter')}
          </button>
        </p>
      ) : null}

      {today.length > 0 ? (
        <section class="settings-section">
          <h2>{t('reminders.today')}</h2>
          <ul class="today-list">
            {today.map((reminder) => {
              const at = new Date(nextTime(reminder)!);
              return (
                <li key={reminder.id} class={reminder.important ? 'important' : ''}>
                  <span class="time">{at.toLocaleTimeString(localeTag(locale), { hour: '2-digit', minute: '2-digit' })}</span>
                  <span class="emoji">{reminder.emoji}</span> <span class="title">{reminder.title}</span>{' '}
                  <span class="hint">{rel(at.getTime())}</span>
                  {reminder.important ? <span class="badge">{t('reminders.importantShort')}</span> : null}
                </li>
              );
            })}
          </ul>
        </section>
      ) : null}

      <section class="settings-section">
        <h2>{t('reminders.mine')}</h2>
        <div class="chips quick-add" aria-label={t('reminders.quickAdd')}>
          <span class="hint">{t('reminders.quickAdd')}</span>
          {TEMPLATES.map((template) => (
            <button
              key={template.key}
              type="button"
              class="chip"
              onClick={() => {
                const base = newReminder(clock());
                setEditing({ ...base, title: t(`reminders.tpl.${template.key}`), emoji: template.emoji, schedule: { ...base.schedule, ...template.schedule } });
              }}
            >
              <span class="emoji">{template.emoji}</span> {t(`reminders.tpl.${template.key}`)}
            </button>
          ))}
        </div>
        {list.length === 0 ? (
          <div class="empty-state">
            <h3>{t('reminders.emptyTitle')}</h3>
            <p>{t('reminders.emptyBody')}</p>
            <button type="button" class="button primary" onClick={() => setEditing(newReminder(clock()))}>
              {t('reminders.new')}
            </button>
          </div>
        ) : (
          <ul class="reminder-list">
            {list.map((reminder) => {
              const id = reminder.id ?? '';
              const at = nextTime(reminder);
              const snoozed = reminder.snoozeUntil ? nextTime({ nextAt: reminder.snoozeUntil }) : null;
              return (
                <li key={id} class={`reminder-row${reminder.enabled ? '' : ' off'}`} data-id={id} aria-busy={busy === id}>
                  <span class="reminder-emoji emoji">{reminder.emoji}</span>
                  <div class="reminder-text">
                    <div class="setting-title">{reminder.title}</div>
                    {reminder.message ? <div class="setting-desc">{reminder.message}</div> : null}
                    <div class="setting-desc">
                      {KIND_ICONS[reminder.schedule.kind]} {scheduleSummary(reminder.schedule, t, locale)}
                      {snoozed !== null && snoozed > now.getTime()
                        ? ` · ${t('reminders.snoozedUntil', { time: rel(snoozed) })}`
                        : at !== null && reminder.enabled
                          ? ` · ${t('reminders.nextAt', { time: rel(at) })}`
                          : ''}
                      {isFinished(reminder) ? ` · ${t('reminders.finished')}` : ''}
                      {reminder.important ? ` · ${t('reminders.importantShort')}` : ''}
                      {reminder.schedule.kind !== 'interval' && reminder.leadMin > 0 ? ` · ${t('reminders.leadBefore', { n: reminder.leadMin })}` : ''}
                      {reminder.skipNext ? ` · ${t('reminders.skipping')}` : ''}
                    </div>
                  </div>
                  <div class="reminder-actions">
                    <button type="button" class="button small" disabled={busy === id} onClick={() => void run(id, () => bridge.testReminder(id), 'reminders.tested')}>
                      {t('reminders.test')}
                    </button>
                    <button type="button" class="button small" disabled={busy === id} onClick={() => openEditor(reminder)}>
                      {t('reminders.edit')}
                    </button>
                    {reminder.enabled && reminder.schedule.kind !== 'once' ? (
                      <button
                        type="button"
                        class="button small"
                        disabled={busy === id}
                        onClick={() => void run(id, () => bridge.reminderAction(id, 'skip'), reminder.skipNext ? undefined : 'reminders.skipped')}
                      >
                        {t(reminder.skipNext ? 'reminders.unskip' : 'reminders.skip')}
                      </button>
                    ) : null}
                    <button
                      type="button"
                      class="button small"
                      disabled={busy === id}
                      onClick={() => {
                        const copy = reminderInput({ ...reminder, id: undefined, title: `${reminder.title} (2)`.slice(0, 80) });
                        void run(id, () => bridge.saveReminder(copy), 'reminders.duplicated');
                      }}
                    >
                      {t('reminders.duplicate')}
                    </button>
                    <button
                      type="button"
                      class="button small danger"
                      disabled={busy === id}
                      onClick={async () => {
                        const yes = await confirm({
                          title: t('reminders.deleteTitle'),
                          body: t('reminders.deleteBody', { title: reminder.title }),
                          confirmLabel: t('common.delete'),
                          danger: true,
                        });
                        if (yes) void run(id, () => bridge.deleteReminder(id));
                      }}
                    >
                      {t('common.delete')}
                    </button>
                    <Switch
                      label={t('reminders.enabled')}
                      on={reminder.enabled}
                      disabled={busy === id}
                      onChange={(on) => {
                        if (on && onceInPast(reminder, clock())) openEditor(reminder);
                        else void run(id, () => bridge.saveReminder(reminderInput({ ...reminder, enabled: on })));
                      }}
                    />
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section class="settings-section" id="set-breaks">
        <h2>{t('settings.breakBuddy')}</h2>
        <p class="sub">{t('reminders.breakDesc')}</p>
        <Row title={t('settings.breakEnable')} desc={t('settings.breakEnableDesc')}>
          <Switch label={t('settings.breakEnable')} on={buddy.enabled === true} onChange={(enabled) => writeBuddy({ enabled })} />
        </Row>
        {BREAK_KINDS.map(([kind, emoji]) => {
          const off = buddy.enabled !== true;
          const interval = buddy.intervals?.[kind];
          return (
            <Row key={kind} title={`${emoji} ${t(`settings.breakKind.${kind}`)}`} desc={t(`reminders.kindDesc.${kind}`)}>
              <div class="inline">
                <input
                  type="checkbox"
                  aria-label={t(`settings.breakKind.${kind}`)}
                  disabled={off}
                  checked={buddy.kinds?.[kind] !== false}
                  onChange={(event) => writeBuddy({ kinds: { ...buddy.kinds, [kind]: (event.target as HTMLInputElement).checked } })}
                />
                <select
                  class="select"
                  aria-label={t('reminders.intervalFor', { kind: t(`settings.breakKind.${kind}`) })}
                  disabled={off}
                  value={String(interval ?? 30)}
                  onChange={(event) => writeBuddy({ intervals: { ...buddy.intervals, [kind]: Number((event.target as HTMLSelectElement).value) } })}
                >
                  {intervalChoices(interval).map((minutes) => (
                    <option key={minutes} value={String(minutes)}>
                      {t('reminders.minutes', { n: minutes })}
                    </option>
                  ))}
                </select>
                <button
                  type="button"
                  class="button small"
                  disabled={off || trying}
                  onClick={async () => {
                    setTrying(true);
                    try {
                      await bridge.testBreakReminder(kind);
                      toasts.success(t('settings.breakTried'));
                    } catch (error) {
                      toasts.error(errorText(error, locale));
                    } finally {
                      setTrying(false);
                    }
                  }}
                >
                  {t('settings.breakTry')}
                </button>
              </div>
            </Row>
          );
        })}
        <p class="setting-note">{t('reminders.activeTimeNote')}</p>
        <Row title={t('reminders.workHours')} desc={t('reminders.workHoursDesc')}>
          <div class="inline">
            <Switch
              label={t('reminders.workHours')}
              on={buddy.activeHours?.enabled === true}
              disabled={buddy.enabled !== true}
              onChange={(enabled) => writeBuddy({ activeHours: { ...buddy.activeHours, enabled } })}
            />
            {(['from', 'to'] as const).map((end) => [
              end === 'to' ? (
                <span key="until" class="time-range-dash" aria-hidden="true">
                  –
                </span>
              ) : null,
              <TimeField
                key={end}
                label={t(`reminders.${end}`)}
                partLabels={timePartLabels(t)}
                disabled={buddy.enabled !== true}
                value={buddy.activeHours?.[end] ?? (end === 'from' ? '09:00' : '18:00')}
                language={locale}
                onChange={(value) => writeBuddy({ activeHours: { ...buddy.activeHours, [end]: value } })}
              />,
            ])}
          </div>
        </Row>
        <Row title={t('reminders.days')} desc={t('reminders.daysDesc')}>
          <DayPicker days={buddy.days ?? [1, 2, 3, 4, 5]} disabled={buddy.enabled !== true} onChange={(days) => writeBuddy({ days })} />
        </Row>
        <Row title={t('reminders.snoozeLen')} desc={t('reminders.snoozeLenDesc')}>
          <select
            class="select"
            aria-label={t('reminders.snoozeLen')}
            disabled={buddy.enabled !== true}
            value={String(buddy.snoozeMin ?? 10)}
            onChange={(event) => writeBuddy({ snoozeMin: Number((event.target as HTMLSelectElement).value) })}
          >
            {SNOOZES.map((minutes) => (
              <option key={minutes} value={String(minutes)}>
                {t('reminders.minutes', { n: minutes })}
              </option>
            ))}
          </select>
        </Row>
        <Row title={t('reminders.autoClose')} desc={t('reminders.autoCloseDesc')}>
          <select
            class="select"
            aria-label={t('reminders.autoClose')}
            disabled={buddy.enabled !== true}
            value={String(buddy.dismissSec ?? 0)}
            onChange={(event) => writeBuddy({ dismissSec: Number((event.target as HTMLSelectElement).value) })}
          >
            {DISMISS.map((seconds) => (
              <option key={seconds} value={String(seconds)}>
                {seconds === 0
                  ? t('reminders.never')
                  : seconds < 60
                    ? t('reminders.seconds', { n: seconds })
                    : t('reminders.minutes', { n: seconds / 60 })}
              </option>
            ))}
          </select>
        </Row>
      </section>

      <section class="settings-section">
        <h2>{t('reminders.delivery')}</h2>
        {([
          ['sound', 'reminders.sound', 'reminders.soundDesc'],
          ['notifyFallback', 'reminders.notify', 'reminders.notifyDesc'],
          ['quietWhenBusy', 'settings.breakQuiet', 'reminders.quietDesc'],
        ] as const).map(([key, title, desc]) => (
          <Row key={key} title={t(title)} desc={t(desc)}>
            <Switch label={t(title)} on={buddy[key] === true} onChange={(value) => writeBuddy({ [key]: value })} />
          </Row>
        ))}
      </section>

      <section class="settings-section">
        <h2>{t('reminders.history')}</h2>
        {history.length === 0 ? (
          <p class="hint">{t('reminders.historyEmpty')}</p>
        ) : (
          <>
            <ul class="history-list">
              {history.slice(0, 25).map((entry, index) => {
                const at = new Date(typeof entry.ts === 'number' ? entry.ts : Date.parse(entry.ts));
                const action = entry.action ?? '';
                return (
                  <li key={index}>
                    <span class="time">
                      {at.toLocaleString(localeTag(locale), { weekday: 'short', hour: '2-digit', minute: '2-digit' })}
                    </span>{' '}
                    <span class="emoji">{entry.emoji}</span> {entry.title} · {ACTION_SIGNS[action] ?? ''} {t(`reminders.action.${action}`)}
                  </li>
                );
              })}
            </ul>
            <button
              type="button"
              class="button"
              onClick={async () => {
                const yes = await confirm({ title: t('reminders.clearTitle'), body: t('reminders.clearBody'), danger: true, confirmLabel: t('reminders.clear') });
                if (yes) bridge.clearReminderHistory().catch((error: unknown) => toasts.error(errorText(error, locale)));
              }}
            >
              {t('reminders.clear')}
            </button>
          </>
        )}
      </section>

      {editing ? <ReminderEditor reminder={editing} now={clock} onClose={() => setEditing(null)} /> : null}
    </div>
  );
}
