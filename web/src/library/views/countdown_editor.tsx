// The dialog that puts a countdown on one placed character, changes it or takes it off.
import { useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { PlacedCharacter } from '../store/types';
import {
  COUNTDOWN_DISPLAYS,
  COUNTDOWN_PRESET_IDS,
  COUNTDOWN_PRESETS,
  COUNTDOWN_REPEATS,
  COUNTDOWN_TITLE_MAX,
  countdownDefaults,
  normalizeCountdown,
  type Countdown,
} from '../../shared';
import { countdownDay, presetChoiceLabel, previewOf, repeatHint, switchPreset } from './countdown_rules';
import { DateField, datePartLabels } from './parts/date_field';
import { TimeField, timePartLabels } from './parts/time_field';

const REPEAT_KEYS: Record<Countdown['repeat'], string> = {
  once: 'countdown.repeatOnce',
  weekly: 'countdown.repeatWeekly',
  monthly: 'countdown.repeatMonthly',
  yearly: 'countdown.repeatYearly',
};
const DISPLAY_KEYS: Record<Countdown['display'], [string, string]> = {
  board: ['countdown.displayBoard', 'countdown.displayHintBoard'],
  badge: ['countdown.displayBadge', 'countdown.displayHintBadge'],
  hidden: ['countdown.displayHidden', 'countdown.displayHintHidden'],
};

export function CountdownEditor(props: { target: PlacedCharacter; onClose: () => void }) {
  const { t, locale } = useI18n();
  const { app, refreshState } = useStore();
  const toasts = useToasts();
  const birthday = app?.settings?.birthday as { month?: unknown; day?: unknown } | null | undefined;
  const existing = normalizeCountdown(props.target['countdown']);
  const [draft, setDraft] = useState<Countdown>(() => existing ?? countdownDefaults('newyear', new Date(), birthday));
  const [busy, setBusy] = useState(false);
  const customTitle = useRef(existing?.preset === 'custom' ? (existing.title ?? '') : '');
  const name = props.target.source?.name ?? '';
  const set = (change: Partial<Countdown>) => setDraft((current) => ({ ...current, ...change }));
  const language = locale === 'en' ? 'en' : 'tr';
  const preview = previewOf(draft, Date.now(), language);
  const hint = repeatHint(draft, t, language);
  const shownDay = countdownDay(draft, Date.now());

  const send = async (countdown: Countdown | null, doneKey: string) => {
    setBusy(true);
    try {
      await bridge.updateOverlay(props.target.id, { countdown });
      toasts.success(t(doneKey, { name }));
      void refreshState().catch(() => {});
      props.onClose();
    } catch (error) {
      toasts.error(errorText(error, locale));
      setBusy(false);
    }
  };

  return (
    <Dialog title={t('countdown.title', { name })} onClose={props.onClose} class="countdown-editor">
      <p class="sub">{t('countdown.intro', { name })}</p>
      <div class="field">
        <span class="field-label">{t('countdown.what')}</span>
        <div class="chips countdown-presets" role="radiogroup" aria-label={t('countdown.what')}>
          {COUNTDOWN_PRESET_IDS.map((preset) => {
            const info = COUNTDOWN_PRESETS[preset];
            const label = presetChoiceLabel(preset, language, info.label[language === 'en' ? 1 : 0]);
            return (
              <button
                key={preset}
                type="button"
                role="radio"
                data-preset={preset}
                aria-checked={draft.preset === preset}
                class={`chip${draft.preset === preset ? ' active' : ''}`}
                onClick={() =>
                  setDraft((current) =>
                    switchPreset(current, preset, { today: new Date(), birthday, customTitle: customTitle.current, keepDisplay: existing !== null }),
                  )
                }
              >
                {`${info.emoji} ${label}`}
              </button>
            );
          })}
        </div>
      </div>
      {draft.preset === 'custom' ? (
        <label class="field">
          <span class="field-label">{t('countdown.customTitle')}</span>
          <input
            class="input"
            name="title"
            maxLength={COUNTDOWN_TITLE_MAX}
            placeholder={t('countdown.customPlaceholder')}
            value={draft.title ?? ''}
            onInput={(event) => {
              const title = (event.currentTarget as HTMLInputElement).value.slice(0, COUNTDOWN_TITLE_MAX);
              customTitle.current = title;
              set({ title });
            }}
          />
          {(draft.title ?? '').trim() === '' ? <span class="field-error">{t('countdown.customRequired')}</span> : null}
        </label>
      ) : null}
      <div class="field countdown-when">
        <div class="countdown-date">
          <span class="field-label">{t('countdown.date')}</span>
          <DateField
            label={t('countdown.date')}
            partLabels={datePartLabels(t)}
            value={shownDay}
            language={language}
            firstYear={2000}
            lastYear={2100}
            onChange={(date) => set({ date })}
          />
        </div>
        <div class="countdown-time">
          <span class="field-label">{t('countdown.time')}</span>
          <TimeField
            label={t('countdown.time')}
            partLabels={timePartLabels(t)}
            value={draft.time}
            language={language}
            onChange={(time) => set({ time })}
          />
        </div>
      </div>
      <div class="field">
        <span class="field-label">{t('countdown.repeat')}</span>
        <div class="segmented countdown-repeat" role="radiogroup" aria-label={t('countdown.repeat')}>
          {COUNTDOWN_REPEATS.map((repeat) => (
            <button key={repeat} type="button" role="radio" data-repeat={repeat} aria-checked={draft.repeat === repeat} class={draft.repeat === repeat ? 'active' : ''} onClick={() => set({ repeat, date: shownDay })}>
              {t(REPEAT_KEYS[repeat])}
            </button>
          ))}
        </div>
        {hint ? <p class="hint countdown-repeat-hint">{hint}</p> : null}
      </div>
      <div class="field">
        <span class="field-label">{t('countdown.display')}</span>
        <div class="segmented countdown-display" role="radiogroup" aria-label={t('countdown.display')}>
          {COUNTDOWN_DISPLAYS.map((display) => (
            <button key={display} type="button" role="radio" data-display={display} aria-checked={draft.display === display} class={draft.display === display ? 'active' : ''} onClick={() => set({ display })}>
              {t(DISPLAY_KEYS[display][0])}
            </button>
          ))}
        </div>
        <p class="hint">{t(DISPLAY_KEYS[draft.display][1])}</p>
      </div>
      {([
        ['remind', 'countdown.remind', 'countdown.remindHint'],
        ['progress', 'countdown.progress', 'countdown.progressHint'],
      ] as const).map(([field, label, help]) => (
        <label key={field} class="switch-row">
          <input type="checkbox" role="switch" name={field} checked={draft[field]} onChange={(event) => set({ [field]: (event.currentTarget as HTMLInputElement).checked })} />
          <span>
            {t(label)}
            <span class="hint">{t(help)}</span>
          </span>
        </label>
      ))}
      <div class="countdown-preview" aria-live="polite">
        {preview.kind === 'past' ? <p class="field-error">{t('countdown.past')}</p> : null}
        {preview.kind === 'next' ? (
          <>
            <p class="countdown-next">{t('countdown.next', { date: preview.when })}</p>
            {preview.line ? <p class="countdown-line">{preview.line}</p> : null}
          </>
        ) : null}
      </div>
      <p class="hint">{t('countdown.localOnly')}</p>
      <footer class="dialog-actions">
        {existing ? (
          <button type="button" class="button danger countdown-remove" disabled={busy} onClick={() => void send(null, 'countdown.removed')}>
            {t('countdown.remove')}
          </button>
        ) : null}
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          class="button primary countdown-save"
          disabled={busy || preview.kind !== 'next'}
          onClick={() => preview.kind === 'next' && void send(preview.countdown, 'countdown.saved')}
        >
          {t('countdown.save')}
        </button>
      </footer>
    </Dialog>
  );
}
