// The dialogs of the friends view: the messenger picker, the duel invitation and the report.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { EVENTS } from '../../bridge/events';
import { palsErrorText } from '../api/errors';
import { bridge, listen } from '../bridge/boot';
import { offeredAsCharacter } from '../catalog/sources';
import type { CatalogEntry, CatalogFile } from '../catalog/types';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';
import { usePals } from '../store/pals';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { DUEL_RULES, DUEL_THEMES, type DuelTheme } from '../../shared/duels';
import { fighterPair } from '../../shared/fighters';
import { HATS } from '../../shared/hats';
import { pick } from '../../shared/language';
import { EMOTES, lookupPhrase } from '../../shared/pals';
import { ACCESSORY_ANCHORS, spriteFileName } from '../../stage/render/hats';
import { entryName, spriteOf } from './pals_parts';
import {
  duelErrorKey,
  DUEL_THEME_KEY,
  nameOf,
  readStored,
  REPORT_DETAILS_MAX,
  REPORT_REASONS,
  startingTheme,
  writeStored,
  type PalFriend,
  type PalMe,
  type PalMessageRecord,
} from './pals_rules';

/** Characters a messenger may be: built-in characters this version can show, matching the search. */
export function pickerCandidates(file: CatalogFile, appVersion: string | null | undefined, query: string, locale: string): CatalogEntry[] {
  const text = query.trim().toLocaleLowerCase(locale === 'tr' ? 'tr' : 'en');
  return file.entries.filter((entry) => {
    if (!offeredAsCharacter(entry, appVersion)) return false;
    if (!text) return true;
    const fields = [entry.name, entry.nameTr, entry.slug, ...entry.tags].map((field) => field.toLocaleLowerCase('tr'));
    return fields.some((field) => field.includes(text));
  });
}

export function MessengerPicker(props: { me: PalMe; file: CatalogFile | null; onClose: () => void }) {
  const { t, locale } = useI18n();
  const { api, app } = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const [query, setQuery] = useState('');
  const [slug, setSlug] = useState(props.me.messengerSlug || 'pal');
  const [accessory, setAccessory] = useState<string | null>(props.me.messengerAccessory ?? null);
  const [busy, setBusy] = useState(false);
  const candidates = useMemo(
    () => (props.file ? pickerCandidates(props.file, app?.appVersion, query, locale) : []),
    [props.file, query, locale, app?.appVersion],
  );
  const wearsHats = (chosen: string) => {
    const entry = props.file?.entries.find((row) => row.slug === chosen);
    return !!entry && !!ACCESSORY_ANCHORS[spriteFileName(entry.file)];
  };
  const hasHead = wearsHats(slug);
  const unlocked = props.me.unlockedAccessories ?? [];
  const hats = HATS.filter((hat) => hat.duelWins === 0 || unlocked.includes(hat.id));

  const save = async (chosen = slug) => {
    const wornAccessory = wearsHats(chosen) ? accessory : null;
    if (chosen === (props.me.messengerSlug || 'pal') && wornAccessory === (props.me.messengerAccessory ?? null)) {
      props.onClose();
      return;
    }
    setBusy(true);
    try {
      const answer = await api.updateSocialSettings({ messengerSlug: chosen, messengerAccessory: wornAccessory });
      pals.patchSocial((social) => ({ ...social, me: { ...social.me, ...(answer as object) } }));
      void bridge.palsRefresh().catch(() => {});
      const entry = props.file?.entries.find((row) => row.slug === chosen);
      const name = entry ? entryName(entry, locale) : chosen;
      toasts.success(t('pals.picker.saved', { name }), entry ? { thumb: spriteOf(entry) } : {});
      props.onClose();
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={t('pals.picker.title')} onClose={props.onClose} class="pals-picker">
      <p class="sub">{t('pals.picker.desc')}</p>
      <input
        class="input picker-search"
        type="search"
        data-autofocus
        placeholder={t('pals.picker.search')}
        aria-label={t('pals.picker.search')}
        value={query}
        onInput={(event) => setQuery((event.target as HTMLInputElement).value)}
      />
      {!props.file ? (
        <div class="spinner" role="status" aria-label={t('common.loading')} />
      ) : candidates.length === 0 ? (
        <p class="muted">{t('pals.picker.empty')}</p>
      ) : (
        <div class="picker-grid" role="listbox" aria-label={t('pals.picker.title')}>
          {candidates.map((entry) => (
            <button
              type="button"
              role="option"
              key={entry.slug}
              aria-selected={entry.slug === slug}
              class={`picker-item${entry.slug === slug ? ' selected' : ''}`}
              onClick={() => setSlug(entry.slug)}
              onDblClick={() => void save(entry.slug)}
            >
              <img src={spriteOf(entry)} alt="" />
              <span>{entryName(entry, locale)}</span>
              {entry.slug === (props.me.messengerSlug || 'pal') ? <span class="badge">{t('pals.picker.current')}</span> : null}
            </button>
          ))}
        </div>
      )}
      {hasHead ? (
        <div class="picker-accessory">
          <div class="field-label">{t('pals.picker.accessory')}</div>
          <div class="chips">
            <button type="button" class={`chip${accessory === null ? ' on' : ''}`} onClick={() => setAccessory(null)}>
              {t('onscreen.accessoryNone')}
            </button>
            {hats.map((hat) => (
              <button type="button" key={hat.id} class={`chip${accessory === hat.id ? ' on' : ''}`} onClick={() => setAccessory(hat.id)}>
                {hat.emoji} {locale === 'tr' ? hat.nameTr : hat.name}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary" disabled={busy} onClick={() => void save()}>
          {busy ? t('common.saving') : t('pals.picker.save')}
        </button>
      </div>
    </Dialog>
  );
}

export function DuelDialog(props: { me: PalMe; friends: readonly PalFriend[]; friend?: PalFriend | null; theme?: string | null; onClose: () => void }) {
  const { t, locale } = useI18n();
  const { app, navigate } = useStore();
  const toasts = useToasts();
  const [theme, setTheme] = useState<DuelTheme['id']>(() => startingTheme(props.theme, readStored(DUEL_THEME_KEY)));
  const [friendId, setFriendId] = useState<string | null>(
    props.friend?.id ?? (props.friends.length === 1 ? props.friends[0]!.id : null),
  );
  const [busy, setBusy] = useState(false);
  const friend = props.friends.find((row) => row.id === friendId) ?? props.friend ?? null;
  const current = DUEL_THEMES.find((row) => row.id === theme)!;
  const noCharacter = (app?.overlays?.length ?? 0) === 0;
  const choosable = !props.friend && props.friends.length !== 1;

  const onThemeKey = (event: KeyboardEvent) => {
    const step = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const index = DUEL_THEMES.findIndex((row) => row.id === theme);
    const next = DUEL_THEMES[(index + step + DUEL_THEMES.length) % DUEL_THEMES.length]!;
    setTheme(next.id);
    (event.currentTarget as HTMLElement).querySelector<HTMLElement>(`[data-theme-id="${next.id}"]`)?.focus();
  };

  const send = async () => {
    if (!friend) return;
    writeStored(DUEL_THEME_KEY, theme);
    setBusy(true);
    try {
      await bridge.duelAction({ action: 'invite', to: friend.id, theme });
      toasts.success(t('pals.duel.sent', { name: nameOf(friend) }));
      props.onClose();
    } catch (failure) {
      toasts.error(t(duelErrorKey(failure), { name: nameOf(friend) }));
    } finally {
      setBusy(false);
    }
  };

  const chain = (['throw', 'tickle', 'shield', 'throw'] as const)
    .map((move) => `${current.moves[move].emoji} ${pick(current.moves[move], locale)}`)
    .join(' › ');
  const fighters = theme === 'stick' && friend ? fighterPair({ id: props.me.id, messengerSlug: props.me.messengerSlug }, friend) : null;

  return (
    <Dialog
      title={props.friend ? t('pals.duel.dialogTitleWith', { name: nameOf(props.friend) }) : t('pals.duel.dialogTitle')}
      onClose={props.onClose}
      class="duel-dialog"
    >
      <p class="sub">{t('pals.duel.dialogSub', { rounds: DUEL_RULES.rounds, wins: DUEL_RULES.winsNeeded })}</p>
      {choosable ? (
        <div class="field">
          <div class="field-label">{t('pals.duel.pickFriend')}</div>
          <div class="chips duel-friends">
            {props.friends.map((row) => (
              <button type="button" key={row.id} class={`chip${row.id === friendId ? ' on' : ''}`} aria-pressed={row.id === friendId} onClick={() => setFriendId(row.id)}>
                {nameOf(row)}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <div class="field">
        <div class="field-label">{t('pals.duel.themeTitle')}</div>
        <div class="duel-themes" role="radiogroup" aria-label={t('pals.duel.themeTitle')} onKeyDown={onThemeKey}>
          {DUEL_THEMES.map((row) => (
            <button
              type="button"
              role="radio"
              key={row.id}
              data-theme-id={row.id}
              aria-checked={row.id === theme}
              tabIndex={row.id === theme ? 0 : -1}
              class={`duel-theme${row.id === theme ? ' on' : ''}`}
              onClick={() => setTheme(row.id)}
            >
              <span class="duel-theme-emoji">{row.emoji}</span>
              <strong>{pick(row.name, locale)}</strong>
              <span class="muted">{pick(row.tagline, locale)}</span>
            </button>
          ))}
        </div>
      </div>
      <p class="duel-rule">
        <span class="muted">{t('pals.duel.rule')}</span> <span class="duel-chain">{chain}</span>
      </p>
      {fighters ? (
        <div class="stick-pair">
          <span>
            {t('pals.duel.stickMine')}: <strong style={{ color: fighters[0].color }}>{locale === 'tr' ? fighters[0].nameTr : fighters[0].name}</strong>
          </span>
          <span>
            {t('pals.duel.stickTheirs', { name: nameOf(friend) })}: <strong style={{ color: fighters[1].color }}>{locale === 'tr' ? fighters[1].nameTr : fighters[1].name}</strong>
          </span>
          <p class="hint">{t('pals.duel.stickHint')}</p>
        </div>
      ) : null}
      {noCharacter ? (
        <div class="notice duel-need">
          <span>{t('pals.duel.needCharacter')}</span>
          <button type="button" class="button small" onClick={() => (props.onClose(), navigate('discover'))}>
            {t('pals.duel.addCharacter')}
          </button>
        </div>
      ) : null}
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary duel-send" disabled={!friend || busy || noCharacter} onClick={() => void send()}>
          {friend ? t('pals.duel.sendTo', { name: nameOf(friend) }) : t('pals.duel.pickFirst')}
        </button>
      </div>
    </Dialog>
  );
}

function quoteOf(message: PalMessageRecord, locale: string, t: (key: string) => string): string {
  if (message.kind === 'phrase') {
    const phrase = lookupPhrase(message.phrase ?? '', locale);
    return `${phrase.emoji} ${phrase.text}`;
  }
  if (message.kind === 'emote') {
    const emote = EMOTES.find((row) => row.id === message.emote);
    return emote ? `${emote.emoji} ${t(`pals.emotes.${emote.id}`)}` : '❔';
  }
  return message.kind === 'birthday' ? '🎂' : '👉';
}

export function ReportDialog(props: {
  user: PalFriend;
  message?: PalMessageRecord | null;
  onClose: () => void;
  onBlocked: () => Promise<void>;
}) {
  const { t, locale } = useI18n();
  const { api } = useStore();
  const toasts = useToasts();
  const [reason, setReason] = useState<string | null>(null);
  const [details, setDetails] = useState('');
  const [include, setInclude] = useState(true);
  const [alsoBlock, setAlsoBlock] = useState(false);
  const [busy, setBusy] = useState(false);
  const message = props.message ?? null;
  const includeKey =
    message?.kind === 'nudge' ? 'pals.report.includeNudge' : message?.kind === 'emote' ? 'pals.report.includeEmote' : 'pals.report.includePhrase';

  const send = async () => {
    if (!reason) return;
    setBusy(true);
    try {
      const body: Record<string, unknown> = { userId: props.user.id, reason };
      const trimmed = details.trim();
      if (trimmed) body['details'] = trimmed;
      if (message && include) body['messageId'] = message.id;
      await api.reportUser(body);
      if (alsoBlock) {
        await api.blockUser(props.user.id);
        await props.onBlocked();
      }
      toasts.success(t(alsoBlock ? 'pals.report.thanksBlocked' : 'pals.report.thanks'));
      props.onClose();
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    } finally {
      setBusy(false);
    }
  };

  const who = props.user.displayName || `@${props.user.username ?? ''}`;
  return (
    <Dialog title={t('pals.report.title', { name: who })} onClose={props.onClose} class="pals-report">
      <p class="sub">{t('pals.report.intro')}</p>
      <div class="field" role="radiogroup" aria-label={t('pals.report.reason')}>
        <div class="field-label">{t('pals.report.reason')}</div>
        {REPORT_REASONS.map((row) => (
          <label key={row} class="radio-row">
            <input type="radio" name="pal-report-reason" checked={reason === row} onChange={() => setReason(row)} />
            {t(`pals.report.reasons.${row}`)}
          </label>
        ))}
      </div>
      <label class="field">
        <span class="field-label">{t('pals.report.details')}</span>
        <textarea
          class="input"
          rows={3}
          maxLength={REPORT_DETAILS_MAX}
          value={details}
          onInput={(event) => setDetails((event.target as HTMLTextAreaElement).value.slice(0, REPORT_DETAILS_MAX))}
        />
      </label>
      {message ? (
        <label class="check-row">
          <input type="checkbox" checked={include} onChange={(event) => setInclude((event.target as HTMLInputElement).checked)} />
          <span>
            {t(includeKey)} <q>{quoteOf(message, locale, t)}</q>
          </span>
        </label>
      ) : null}
      <label class="check-row">
        <input type="checkbox" checked={alsoBlock} onChange={(event) => setAlsoBlock((event.target as HTMLInputElement).checked)} />
        <span>{t('pals.report.alsoBlock')}</span>
      </label>
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button danger" disabled={!reason || busy} onClick={() => void send()}>
          {busy ? t('pals.report.sending') : t('pals.report.send')}
        </button>
      </div>
    </Dialog>
  );
}

interface DuelObject {
  id: string;
  rev?: number;
  status?: string;
  inviter?: boolean;
  theme?: string;
  opponent?: PalFriend;
}

/** Invitations that reached only this window (the user was away from the characters): answered here. */
export function IncomingDuels() {
  const { t, locale } = useI18n();
  const toasts = useToasts();
  const [duels, setDuels] = useState<Record<string, DuelObject>>({});
  const [busy, setBusy] = useState<string | null>(null);

  const take = (duel: unknown) => {
    const record = duel as DuelObject | null;
    if (!record || typeof record.id !== 'string') return;
    setDuels((current) => {
      const known = current[record.id];
      if (known && (known.rev ?? 0) > (record.rev ?? 0)) return current;
      return { ...current, [record.id]: record };
    });
  };

  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void listen<unknown>(EVENTS.duel, take).then((remove) => (gone ? remove() : (stop = remove)));
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  const answer = async (duel: DuelObject, action: 'accept' | 'decline') => {
    setBusy(duel.id);
    try {
      const reply = await bridge.duelAction({ action, duelId: duel.id });
      if (reply && typeof reply === 'object' && (reply as DuelObject).id === duel.id) take(reply);
      else setDuels((current) => ({ ...current, [duel.id]: { ...duel, status: action === 'accept' ? 'active' : 'declined' } }));
    } catch (failure) {
      toasts.error(t(duelErrorKey(failure), { name: nameOf(duel.opponent) }));
    } finally {
      setBusy(null);
    }
  };

  const invites = Object.values(duels).filter((duel) => duel.status === 'invited' && duel.inviter === false);
  if (invites.length === 0) return null;
  return (
    <div class="incoming-duels">
      {invites.map((duel) => {
        const theme = DUEL_THEMES.find((row) => row.id === duel.theme) ?? DUEL_THEMES[0]!;
        return (
          <div class="notice incoming-duel" key={duel.id} role="alert">
            <span class="duel-theme-emoji">{theme.emoji}</span>
            <span>
              <strong>{t('pals.duel.dialogTitleWith', { name: nameOf(duel.opponent) })}</strong> · {pick(theme.name, locale)}
            </span>
            <span class="incoming-duel-actions">
              <button type="button" class="button small primary" disabled={busy === duel.id} onClick={() => void answer(duel, 'accept')}>
                {t('pals.requests.accept')}
              </button>
              <button type="button" class="button small" disabled={busy === duel.id} onClick={() => void answer(duel, 'decline')}>
                {t('pals.requests.decline')}
              </button>
            </span>
          </div>
        );
      })}
    </div>
  );
}
