// The settings view: every user setting in six groups, each change sent to the native side.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../../shared/language';
import { errorText } from '../api/errors';
import { bridge, isInApp } from '../bridge/boot';
import { openLink } from '../bridge/links';
import { LANGUAGE_NAMES, useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { Settings, UpdateState } from '../store/types';
import { SEASONAL_EVENTS } from '../../shared/seasonal';
import { weatherSeason } from '../../shared/weather';
import { seasonalOverride, setSeasonalOverride } from '../catalog/catalog';
import { PAGE_VERSION } from '../version';
import { AccountSection } from './account';
import { BirthdaySection } from './birthday';
import { PalsLocalSwitches } from './pals';
import {
  acceleratorOf,
  cleanUrl,
  DEFAULT_SHORTCUTS,
  GROUP_ORDER,
  isHttpUrl,
  settingsTarget,
  type SettingsGroup,
} from './settings_rules';
import { writeSettings } from './settings_write';
import { ShortcutKeys } from '../helpers/shortcut_keys';
import { shortcutText } from '../helpers/format';
import { Row, Segmented, Switch } from './parts/setting_rows';

type T = (key: string, params?: Record<string, string | number>) => string;

function Section(props: { name: string; title: string; children?: ComponentChildren }) {
  return (
    <section class="settings-section" id={`set-${props.name}`}>
      <h2>{props.title}</h2>
      {props.children}
    </section>
  );
}

/** A text field for an address: checked while typed, sent when left with a valid changed text. */
function AddressField(props: { label: string; value: string; invalidText: string; onSave: (text: string) => void }) {
  const [text, setText] = useState(props.value);
  useEffect(() => setText(props.value), [props.value]);
  const cleaned = cleanUrl(text);
  const valid = isHttpUrl(cleaned);
  return (
    <div class="address-field">
      <input
        type="url"
        class={`input${valid ? '' : ' invalid'}`}
        aria-label={props.label}
        aria-invalid={!valid}
        value={text}
        onInput={(event) => setText((event.target as HTMLInputElement).value)}
        onBlur={() => valid && cleaned !== props.value && props.onSave(cleaned)}
        onKeyDown={(event) => event.key === 'Enter' && (event.target as HTMLInputElement).blur()}
      />
      {valid ? null : <div class="field-error">{props.invalidText}</div>}
    </div>
  );
}

/** A registration failure as the native side words it ("toggleMode: CommandOrControl+Alt+L (why)"),
 *  with the shortcut's own name and its keys as the page shows them; other texts stay as they are. */
function shortcutErrorText(entry: string, t: T): string {
  const match = /^(\w+): (\S+) \((.*)\)$/.exec(entry);
  if (!match) return entry;
  const [, name, accelerator, reason] = match;
  const key = `settings.shortcut.${name}`;
  const label = name! in DEFAULT_SHORTCUTS ? t(key) : name!;
  return `${label}: ${shortcutText(accelerator!)} (${reason})`;
}

function ShortcutButton(props: { name: string; value: string; t: T; onSave: (accelerator: string) => void }) {
  const [capturing, setCapturing] = useState(false);
  return (
    <button
      type="button"
      class={`button shortcut${capturing ? ' capturing' : ''}`}
      aria-label={props.t('settings.shortcutAria', { name: props.t(`settings.shortcut.${props.name}`) })}
      onClick={() => setCapturing(true)}
      onBlur={() => setCapturing(false)}
      onKeyDown={(event) => {
        if (!capturing) return;
        event.preventDefault();
        if (event.key === 'Escape') {
          setCapturing(false);
          return;
        }
        const accelerator = acceleratorOf(event);
        if (!accelerator) return;
        setCapturing(false);
        if (accelerator !== props.value) props.onSave(accelerator);
      }}
    >
      {capturing ? props.t('settings.pressKeys') : <ShortcutKeys accelerator={props.value} />}
    </button>
  );
}

export default function SettingsView() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const { app, route, navigate, locale, changeLocale, online, flags } = store;
  const live = useRef(app);
  live.current = app;
  const target = settingsTarget(route);
  const [group, setGroup] = useState<SettingsGroup>(target.group);
  const [devEvent, setDevEvent] = useState(seasonalOverride);

  useEffect(() => {
    setGroup(target.group);
    if (!target.section) return;
    const timer = setTimeout(() => {
      document.getElementById(`set-${target.section}`)?.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
    }, 0);
    return () => clearTimeout(timer);
  }, [route]);

  const settings: Settings = app?.settings ?? {};
  const write = (patch: Partial<Settings>) =>
    writeSettings(
      { app: live.current, setApp: (next) => { live.current = next; store.setApp(next); }, locale },
      toasts,
      patch,
      () => live.current,
    );
  const on = (key: string) => settings[key] === true;
  const onUnlessFalse = (key: string) => settings[key] !== false;
  const toggle = (key: string, title: string, desc: string, value: boolean) => (
    <Row title={t(title)} desc={t(desc)}>
      <Switch label={t(title)} on={value} onChange={(next) => void write({ [key]: next })} />
    </Row>
  );

  const general = (
    <>
      <Section name="language" title={t('settings.language')}>
        <Row title={t('settings.languageTitle')} desc={t('settings.languageDesc')}>
          <Segmented<Language>
            label={t('settings.languageTitle')}
            value={locale}
            options={[
              { value: 'tr', label: `🇹🇷 ${LANGUAGE_NAMES.tr}` },
              { value: 'en', label: `🇬🇧 ${LANGUAGE_NAMES.en}` },
            ]}
            onChange={changeLocale}
          />
        </Row>
      </Section>
      <Section name="appearance" title={t('settings.appearance')}>
        <Row title={t('settings.theme')} desc={t('settings.themeDesc')}>
          <Segmented
            label={t('settings.theme')}
            value={String(settings.theme ?? 'system')}
            options={['system', 'light', 'dark'].map((value) => ({ value, label: t(`settings.themes.${value}`) }))}
            onChange={(theme) => void write({ theme })}
          />
        </Row>
      </Section>
      <Section name="startup" title={t('settings.startup')}>
        {toggle('launchAtStartup', 'settings.launchAtStartup', 'settings.launchAtStartupDesc', on('launchAtStartup'))}
      </Section>
    </>
  );

  const fps = Number(settings['fpsCap']) || 30;
  const performance = (
    <Section name="performance" title={t('settings.performance')}>
      <Row title={t('settings.fps')} desc={t('settings.fpsDesc')}>
        <Segmented
          label={t('settings.fps')}
          value={fps}
          options={[15, 30, 60].map((value) => ({ value, label: String(value) }))}
          onChange={(fpsCap) => void write({ fpsCap })}
        />
      </Row>
      {toggle('batterySaver', 'settings.batterySaver', 'settings.batterySaverDesc', on('batterySaver'))}
      {toggle('hideInFullscreen', 'settings.hideFullscreen', 'settings.hideFullscreenDesc', on('hideInFullscreen'))}
      {toggle('hideInMeetings', 'settings.hideMeetings', 'settings.hideMeetingsDesc', onUnlessFalse('hideInMeetings'))}
      {toggle('hideWhenProjecting', 'settings.hideProjecting', 'settings.hideProjectingDesc', on('hideWhenProjecting'))}
    </Section>
  );

  const weather = String(settings['weather'] ?? 'auto');
  const breakBuddy = (settings['breakBuddy'] ?? {}) as { enabled?: boolean };
  const reminders = (app?.reminders?.reminders ?? []) as { enabled?: boolean }[];
  const characters = (
    <>
      <Section name="behavior" title={t('settings.behavior')}>
        {toggle('windowWalking', 'settings.windowWalking', 'settings.windowWalkingDesc', on('windowWalking'))}
        {toggle('characterInteractions', 'settings.interactions', 'settings.interactionsDesc', on('characterInteractions'))}
        {toggle('announcements', 'settings.announcements', 'settings.announcementsDesc', onUnlessFalse('announcements'))}
      </Section>
      <Section name="seasons" title={t('settings.seasons')}>
        <Row
          title={t('settings.weather')}
          desc={t(weather !== 'auto' ? 'settings.weatherDesc' : weatherSeason('auto') ? 'settings.weatherAutoOn' : 'settings.weatherAutoOff')}
        >
          <Segmented
            label={t('settings.weather')}
            value={weather}
            options={['auto', 'winter', 'spring', 'summer', 'autumn', 'off'].map((value) => ({
              value,
              label: t(`settings.weather${value[0]!.toUpperCase()}${value.slice(1)}`),
            }))}
            onChange={(next) => void write({ weather: next })}
          />
        </Row>
        <Row title={t('settings.weatherIntensity')} desc={t('settings.weatherIntensityDesc')}>
          <Segmented
            label={t('settings.weatherIntensity')}
            value={String(settings['weatherIntensity'] ?? 'normal')}
            options={['light', 'normal', 'heavy'].map((value) => ({
              value,
              label: t(`settings.weather${value[0]!.toUpperCase()}${value.slice(1)}`),
            }))}
            onChange={(weatherIntensity) => void write({ weatherIntensity })}
          />
        </Row>
        {toggle('weatherPlay', 'settings.weatherPlay', 'settings.weatherPlayDesc', onUnlessFalse('weatherPlay'))}
      </Section>
      <Section name="breaks" title={t('reminders.settingsTitle')}>
        <Row
          title={t('reminders.settingsTitle')}
          desc={t('reminders.settingsDesc', {
            state: t(breakBuddy.enabled ? 'reminders.on' : 'reminders.off'),
            n: reminders.filter((reminder) => reminder.enabled).length,
          })}
        >
          <button type="button" class="button" onClick={() => navigate('reminders')}>
            {t('reminders.open')}
          </button>
        </Row>
      </Section>
      <Section name="birthday" title={t('birthday.title')}>
        <BirthdaySection />
      </Section>
    </>
  );

  const shortcuts = { ...DEFAULT_SHORTCUTS, ...(settings.shortcuts ?? {}) };
  const shortcutErrors = Array.isArray(app?.['shortcutErrors']) ? (app!['shortcutErrors'] as string[]) : [];
  const shortcutsGroup = (
    <Section name="shortcuts" title={t('settings.shortcuts')}>
      {shortcutErrors.length > 0 ? (
        <p class="warning">{t('settings.shortcutConflict', { list: shortcutErrors.map((entry) => shortcutErrorText(entry, t)).join(', ') })}</p>
      ) : null}
      {(['toggleMode', 'toggleHidden', 'openLibrary'] as const).map((name) => (
        <Row key={name} title={t(`settings.shortcut.${name}`)}>
          <ShortcutButton
            name={name}
            value={shortcuts[name]}
            t={t}
            onSave={(accelerator) => void write({ shortcuts: { ...shortcuts, [name]: accelerator } })}
          />
        </Row>
      ))}
      <button type="button" class="button" onClick={() => void write({ shortcuts: { ...DEFAULT_SHORTCUTS } })}>
        {t('settings.resetShortcuts')}
      </button>
    </Section>
  );

  const privacy = (
    <>
      <Section name="account" title={t('settings.account')}>
        <AccountSection />
      </Section>
      <Section name="privacy" title={t('settings.privacy')}>
        {toggle('analyticsEnabled', 'settings.analytics', 'settings.analyticsWhat', onUnlessFalse('analyticsEnabled'))}
        <p class="setting-note">
          <strong>{t('settings.analyticsNeverLabel')}</strong> {t('settings.analyticsNever')}
        </p>
      </Section>
      {flags['social_enabled'] !== false ? (
        <Section name="pals" title={t('nav.pals')}>
          <PalsLocalSwitches />
          <button type="button" class="button" onClick={() => navigate('pals')}>
            {t('pals.settings.open')}
          </button>
        </Section>
      ) : null}
    </>
  );

  const webBase = String(settings.webBaseUrl ?? '');
  const version = app?.appVersion ?? PAGE_VERSION;
  const advanced = (
    <>
      <Section name="updates" title={t('settings.updates')}>
        {toggle('autoUpdate', 'settings.autoUpdate', 'settings.autoUpdateDesc', onUnlessFalse('autoUpdate'))}
        <UpdateRow t={t} version={version} />
      </Section>
      <Section name="advanced" title={t('settings.advanced')}>
        <Row
          title={t('settings.apiServer')}
          desc={t(online === true ? 'settings.apiConnected' : online === false ? 'settings.apiOffline' : 'settings.apiChecking')}
        >
          <AddressField
            label={t('settings.apiServer')}
            value={String(settings.apiBaseUrl ?? '')}
            invalidText={t('settings.urlInvalid')}
            onSave={(apiBaseUrl) => void write({ apiBaseUrl })}
          />
        </Row>
        <Row title={t('settings.webUrl')}>
          <AddressField
            label={t('settings.webUrl')}
            value={webBase}
            invalidText={t('settings.urlInvalid')}
            onSave={(webBaseUrl) => void write({ webBaseUrl })}
          />
        </Row>
        <Row title={t('settings.devEvent')} desc={t('settings.devEventHint')}>
          <select
            class="select"
            aria-label={t('settings.devEvent')}
            value={devEvent}
            onChange={(event) => {
              const value = (event.target as HTMLSelectElement).value;
              setSeasonalOverride(value);
              setDevEvent(value);
              store.bumpData();
              toasts.info(t('settings.devEventSaved'));
            }}
          >
            <option value="auto">{t('settings.devEventAuto')}</option>
            <option value="none">{t('settings.devEventNone')}</option>
            {SEASONAL_EVENTS.map((event) => (
              <option key={event.key} value={event.key}>
                {`${event.emoji} ${t(`seasonal.${event.key}.name`)}`}
              </option>
            ))}
          </select>
        </Row>
      </Section>
      <Section name="about" title={t('settings.about')}>
        <p class="about-name">Tumbleby {version}</p>
        <p class="sub">{t('app.tagline')}</p>
        {isInApp() ? null : <p class="setting-note">{t('settings.browserPreview')}</p>}
        <div class="about-links">
          {([
            ['settings.website', ''],
            ['settings.privacyPolicy', '/privacy'],
            ['settings.terms', '/terms'],
          ] as const).map(([key, path]) => (
            <button key={key} type="button" class="link" onClick={() => void openLink(webBase + path)}>
              {t(key)}
            </button>
          ))}
        </div>
        {isInApp() ? (
          <button type="button" class="button danger" onClick={() => void bridge.quit().catch(() => {})}>
            {t('settings.quit')}
          </button>
        ) : null}
      </Section>
    </>
  );

  const bodies: Record<SettingsGroup, ComponentChildren> = {
    general,
    performance,
    characters,
    shortcuts: shortcutsGroup,
    privacy,
    advanced,
  };

  return (
    <div class="view settings">
      <header class="view-head">
        <h1>{t('nav.settings')}</h1>
        <p class="sub">{t('settings.sub')}</p>
      </header>
      <nav class="settings-groups" role="tablist">
        {GROUP_ORDER.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={name === group}
            class={name === group ? 'active' : ''}
            onClick={() => setGroup(name)}
          >
            {t(`settings.groups.${name}`)}
          </button>
        ))}
      </nav>
      <div class="settings-body" role="tabpanel">
        {bodies[group]}
      </div>
    </div>
  );
}

function UpdateRow(props: { t: T; version: string }) {
  const { t } = props;
  const store = useStore();
  const toasts = useToasts();
  const [checking, setChecking] = useState(false);
  const update = store.app?.update ?? null;
  const installing = typeof update?.progress === 'number';
  const status = installing
    ? t('update.installing', { progress: Math.round(update!.progress!) })
    : update?.available
      ? t('update.availableShort', { version: update.version ?? '' })
      : t('update.upToDate');
  const check = async () => {
    setChecking(true);
    try {
      const answer = await bridge.checkForUpdate<UpdateState | null>();
      const app = store.app;
      if (app) store.setApp({ ...app, update: answer ?? null });
      if (answer?.error) toasts.error(answer.error);
      else if (!answer?.available) toasts.info(t('update.upToDate'));
    } catch (error) {
      toasts.error(errorText(error, store.locale));
    } finally {
      setChecking(false);
    }
  };
  return (
    <Row title={t('settings.currentVersion', { version: props.version })} desc={status}>
      {update?.available && !installing ? (
        <button
          type="button"
          class="button primary"
          onClick={() => void bridge.installUpdate().catch((error: unknown) => toasts.error(errorText(error, store.locale)))}
        >
          {t('update.install')}
        </button>
      ) : (
        <button type="button" class="button" disabled={checking || installing} onClick={() => void check()}>
          {t('settings.checkUpdates')}
        </button>
      )}
    </Row>
  );
}
