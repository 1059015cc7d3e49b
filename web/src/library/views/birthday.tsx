// The birthday section of the settings view: the user's own birthday, kept natively and, when
// the user shares it, with the pals service.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText, palsErrorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { useI18n } from '../i18n';
import { usePals } from '../store/pals';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { Settings } from '../store/types';
import { cleanBirthday, daysInMonth, parseDay, sameBirthday, yearChoices, type Birthday } from './birthday_rules';
import { localeTag } from './reminder_rules';
import { Row, Switch } from './parts/setting_rows';

export function BirthdaySection() {
  const { t, locale } = useI18n();
  const store = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const settings: Settings = store.app?.settings ?? {};
  const stored = (settings['birthday'] ?? null) as Birthday | null;
  const sharing = settings['birthdayShare'] === true && stored !== null;
  const [today, setToday] = useState(() => new Date());
  const [month, setMonth] = useState<number | null>(stored?.month ?? null);
  const [day, setDay] = useState<number | null>(stored?.day ?? null);
  const [year, setYear] = useState<number | null>(stored?.year ?? null);
  const [name, setName] = useState(stored?.name ?? '');
  const [saving, setSaving] = useState(false);
  const adopted = useRef(false);
  const me = (pals.social?.me ?? {}) as { displayName?: string; birthday?: { month?: number; day?: number } | null };
  const socialOn = store.flags['social_enabled'] !== false;

  useEffect(() => {
    setMonth(stored?.month ?? null);
    setDay(stored?.day ?? null);
    setYear(stored?.year ?? null);
    setName(stored?.name ?? '');
  }, [stored?.month, stored?.day, stored?.year, stored?.name]);

  useEffect(() => {
    const ask = () =>
      bridge.birthdayStatus<{ today?: string }>().then(
        (answer) => setToday(parseDay(answer?.today) ?? new Date()),
        () => setToday(new Date()),
      );
    void ask();
    window.addEventListener('focus', ask);
    return () => window.removeEventListener('focus', ask);
  }, []);

  const save = async (next: Birthday | null, wish: boolean, success: string) => {
    const share = wish && next !== null;
    const sharedBefore = sharing && stored ? `${stored.month}-${stored.day}` : null;
    const sharedAfter = share && next ? `${next.month}-${next.day}` : null;
    setSaving(true);
    try {
      if (sharedBefore !== sharedAfter && (sharing || share) && store.registered) {
        const answer = (await store.api.updateSocialSettings({ birthday: share && next ? { month: next.month, day: next.day } : null })) as {
          me?: Record<string, unknown>;
        };
        if (answer?.me) pals.patchSocial((social) => ({ ...social, me: { ...social.me, ...answer.me } }));
      }
      const answer = await bridge.setSettings<Settings>({ birthday: next, birthdayShare: share });
      const app = store.app;
      if (app && answer && typeof answer === 'object') store.setApp({ ...app, settings: answer });
      toasts.success(t(success));
    } catch (error) {
      toasts.error(t('birthday.syncFailed', { error: palsErrorText(error, locale) }));
      setMonth(stored?.month ?? null);
      setDay(stored?.day ?? null);
      setYear(stored?.year ?? null);
      setName(stored?.name ?? '');
    } finally {
      setSaving(false);
    }
  };

  const change = (fields: { month: number | null; day: number | null; year: number | null; name: string }) => {
    const next = cleanBirthday(fields, today);
    if (!next) return;
    if (!stored && !next.name && me.displayName) next.name = [...me.displayName].slice(0, 40).join('');
    setYear(next.year);
    if (sameBirthday(next, stored)) return;
    void save(next, sharing, 'birthday.saved');
  };

  // A birthday the pals profile knows is taken over once when none is stored here.
  useEffect(() => {
    if (adopted.current || stored || !me.birthday?.month || !me.birthday?.day || !store.app) return;
    adopted.current = true;
    void bridge
      .setSettings<Settings>({
        birthday: { month: me.birthday.month, day: me.birthday.day, year: null, name: me.displayName ?? '' },
        birthdayShare: true,
      })
      .then((answer) => {
        const app = store.app;
        if (app && answer && typeof answer === 'object') store.setApp({ ...app, settings: answer });
      })
      .catch(() => {});
  }, [stored, me.birthday?.month, me.birthday?.day, store.app !== null]);

  const isToday = stored !== null && stored.month === today.getMonth() + 1 && stored.day === today.getDate();
  const months = Array.from({ length: 12 }, (_, index) => new Date(2024, index, 1).toLocaleDateString(localeTag(locale), { month: 'long' }));
  const dayCount = month ? daysInMonth(month) : 31;
  const num = (value: string) => (value === '' ? null : Number(value));

  return (
    <div class="birthday">
      <p class="sub">{isToday ? <strong>{t('birthday.today')}</strong> : t('birthday.intro')}</p>
      <div class="inline">
        <select class="select" aria-label={t('birthday.day')} value={day === null ? '' : String(day)} onChange={(event) => {
          const value = num((event.target as HTMLSelectElement).value);
          setDay(value);
          change({ month, day: value, year, name });
        }}>
          <option value="">{t('birthday.pick')}</option>
          {Array.from({ length: dayCount }, (_, index) => (
            <option key={index} value={String(index + 1)}>
              {index + 1}
            </option>
          ))}
        </select>
        <select class="select" aria-label={t('birthday.month')} value={month === null ? '' : String(month)} onChange={(event) => {
          const value = num((event.target as HTMLSelectElement).value);
          const fitted = value !== null && day !== null && day > daysInMonth(value) ? null : day;
          setMonth(value);
          setDay(fitted);
          change({ month: value, day: fitted, year, name });
        }}>
          <option value="">{t('birthday.pick')}</option>
          {months.map((label, index) => (
            <option key={index} value={String(index + 1)}>
              {label}
            </option>
          ))}
        </select>
        <select class="select" aria-label={t('birthday.year')} value={year === null ? '' : String(year)} onChange={(event) => {
          const value = num((event.target as HTMLSelectElement).value);
          setYear(value);
          change({ month, day, year: value, name });
        }}>
          <option value="">{t('birthday.yearNone')}</option>
          {yearChoices(month, day, today).map((choice) => (
            <option key={choice} value={String(choice)}>
              {choice}
            </option>
          ))}
        </select>
        <input
          class="input"
          aria-label={t('birthday.name')}
          placeholder={t('birthday.namePlaceholder')}
          maxLength={40}
          value={name}
          onInput={(event) => setName((event.target as HTMLInputElement).value)}
          onBlur={() => change({ month, day, year, name })}
          onKeyDown={(event) => event.key === 'Enter' && change({ month, day, year, name })}
        />
      </div>
      {socialOn ? (
        <Row
          title={t('birthday.share')}
          desc={t(!stored ? 'birthday.shareNeedsBirthday' : !store.registered ? 'birthday.shareNeedsAccount' : 'birthday.shareDesc')}
        >
          <Switch
            label={t('birthday.share')}
            on={sharing}
            disabled={!stored || saving || !store.registered}
            onChange={(on) => void save(stored, on, on ? 'birthday.shareOn' : 'birthday.shareOff')}
          />
        </Row>
      ) : null}
      <div class="form-actions">
        <button type="button" class="button" onClick={() => void bridge.birthdayPlay().catch((error: unknown) => toasts.error(errorText(error, locale)))}>
          {t('birthday.preview')}
        </button>
        {stored ? (
          <button type="button" class="button" disabled={saving} onClick={() => void save(null, false, 'birthday.cleared')}>
            {t('birthday.clear')}
          </button>
        ) : null}
      </div>
    </div>
  );
}
