// One friend's conversation: the messages, paging back, live arrivals, and the composer that
// sends emotes, quick phrases and nudges.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { isApiError } from '../api/client';
import { palsErrorText } from '../api/errors';
import { dateLocale } from '../helpers/format';
import { useI18n } from '../i18n';
import { sortFriends, usePals, type PalMessage } from '../store/pals';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { CatalogFile } from '../catalog/types';
import { EMOTES, lookupPhrase, PALS_LIMITS, PHRASE_GROUPS } from '../../shared/pals';
import { atName, messengerEntry, needsRefresh, PalAvatar, spriteOf } from './pals_parts';
import {
  asComposerTab,
  COMPOSER_TAB_KEY,
  dayKey,
  mergeMessages,
  messageFits,
  nameOf,
  NEWEST_PAGE,
  oldestSent,
  PAGE_SIZE,
  readStored,
  seenMessageId,
  SEND_GAP_MS,
  tmpMessageId,
  writeStored,
  type ComposerTab,
  type PalFriend,
  type PalMe,
  type PalMessageInput,
  type PalMessageRecord,
} from './pals_rules';

const NEAR_BOTTOM_PX = 120;
const NEAR_TOP_PX = 60;
const RELOAD_EVERY_MS = 60_000;
const NUDGED_MS = 1_800;

export interface ConversationProps {
  friend: PalFriend;
  me: PalMe;
  file: CatalogFile | null;
  isBirthday: boolean;
  celebrate: (friend: PalFriend) => Promise<PalMessageRecord | null>;
  onDuel: () => void;
  onRemove: () => void;
  onBlock: () => void;
  onReport: (message?: PalMessageRecord) => void;
  /** The conversation hands its "add this message" to the view, for wishes sent from elsewhere. */
  register: (add: ((message: PalMessageRecord) => void) | null) => void;
}

export function Conversation(props: ConversationProps) {
  const { t, locale } = useI18n();
  const { api, navigate } = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const { friend, me } = props;
  const [messages, setMessages] = useState<PalMessageRecord[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [state, setState] = useState<'loading' | 'ready' | 'failed'>('loading');
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [menu, setMenu] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  const stick = useRef(true);
  const keepFrom = useRef<number | null>(null);
  const live = useRef({ messages, hasMore, loadingOlder });
  live.current = { messages, hasMore, loadingOlder };

  const add = (incoming: PalMessageRecord[]) => setMessages((current) => mergeMessages(current, incoming));

  const loadNewest = async (limit: number, first: boolean) => {
    try {
      const answer = (await api.conversation(friend.id, { limit })) as { items?: PalMessageRecord[]; hasMore?: boolean };
      if (first) setHasMore(answer?.hasMore === true);
      add(answer?.items ?? []);
      setState('ready');
    } catch (failure) {
      if (first) setState('failed');
      if (needsRefresh(failure)) void pals.refresh();
    }
  };

  const open = () => {
    setState('loading');
    stick.current = true;
    void loadNewest(PAGE_SIZE, true);
  };

  useEffect(() => {
    pals.setActiveFriend(friend.id);
    pals.patchSocial((social) => ({
      ...social,
      friends: social.friends.map((row) => (row.id === friend.id ? { ...row, unread: 0 } : row)),
    }));
    setMessages([]);
    open();
    props.register((message) => add([message]));
    const isVisible = () => document.visibilityState === 'visible';
    const stop = pals.subscribe((message: PalMessage) => {
      const record = message as unknown as PalMessageRecord;
      const between =
        (record.from?.id === friend.id && record.toId === me.id) || (record.from?.id === me.id && record.toId === friend.id);
      if (!between) return;
      add([record]);
      if (record.from?.id === friend.id && isVisible()) void loadNewest(NEWEST_PAGE, false);
    });
    const onVisible = () => isVisible() && void loadNewest(NEWEST_PAGE, false);
    document.addEventListener('visibilitychange', onVisible);
    const timer = setInterval(() => isVisible() && void loadNewest(NEWEST_PAGE, false), RELOAD_EVERY_MS);
    return () => {
      stop();
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
      props.register(null);
      pals.setActiveFriend(null);
    };
  }, [friend.id]);

  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    if (keepFrom.current !== null) {
      element.scrollTop = element.scrollHeight - keepFrom.current;
      keepFrom.current = null;
    } else if (stick.current) element.scrollTop = element.scrollHeight;
  }, [messages]);

  const loadOlder = async () => {
    const { hasMore: more, loadingOlder: busy, messages: shown } = live.current;
    const oldest = oldestSent(shown);
    if (!more || busy || !oldest) return;
    setLoadingOlder(true);
    try {
      const answer = (await api.conversation(friend.id, { before: oldest.createdAt, beforeId: oldest.id, limit: PAGE_SIZE })) as {
        items?: PalMessageRecord[];
        hasMore?: boolean;
      };
      const element = list.current;
      keepFrom.current = element ? element.scrollHeight - element.scrollTop : null;
      setHasMore(answer?.hasMore === true);
      add(answer?.items ?? []);
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    } finally {
      setLoadingOlder(false);
    }
  };

  const onScroll = () => {
    const element = list.current;
    if (!element) return;
    stick.current = element.scrollHeight - element.scrollTop - element.clientHeight <= NEAR_BOTTOM_PX;
    if (element.scrollTop <= NEAR_TOP_PX) void loadOlder();
  };

  const touchFriend = (createdAt: string) =>
    pals.patchSocial((social) => ({
      ...social,
      friends: sortFriends(social.friends.map((row) => (row.id === friend.id ? { ...row, lastMessageAt: createdAt } : row))),
    }));

  /** Sends one message through its pending copy; a refused nudge hands back its wait. */
  const send = async (input: PalMessageInput, copyId?: string) => {
    const id = copyId ?? tmpMessageId();
    const copy: PalMessageRecord = {
      id,
      from: { id: me.id, username: me.username, displayName: me.displayName, messengerSlug: me.messengerSlug },
      toId: friend.id,
      kind: input.kind,
      emote: input.emote ?? null,
      phrase: input.phrase ?? null,
      characterSlug: me.messengerSlug ?? null,
      characterAccessory: me.messengerAccessory ?? null,
      createdAt: copyId ? live.current.messages.find((m) => m.id === copyId)?.createdAt ?? new Date().toISOString() : new Date().toISOString(),
      pending: true,
    };
    stick.current = true;
    add([copy]);
    try {
      const stored = (await api.sendPalMessage(input)) as PalMessageRecord;
      setMessages((current) => mergeMessages(current.filter((m) => m.id !== id), [stored]));
      touchFriend(stored?.createdAt ?? copy.createdAt);
      return true;
    } catch (failure) {
      if (input.kind === 'nudge' && isApiError(failure) && failure.status === 429) {
        setMessages((current) => current.filter((m) => m.id !== id));
        pals.cooldowns.start(`nudge:${friend.id}`, failure.retryAfterSec ?? PALS_LIMITS.nudgeGapSec);
      } else {
        setMessages((current) => current.map((m) => (m.id === id ? { ...m, pending: false, failed: true } : m)));
      }
      toasts.error(palsErrorText(failure, locale));
      if (needsRefresh(failure)) void pals.refresh();
      return false;
    }
  };

  const retry = (message: PalMessageRecord) => {
    const input: PalMessageInput = { to: friend.id, kind: message.kind };
    if (message.emote) input.emote = message.emote;
    if (message.phrase) input.phrase = message.phrase;
    setMessages((current) => current.map((m) => (m.id === message.id ? { ...m, pending: true, failed: false } : m)));
    void send(input, message.id);
  };

  const seen = seenMessageId(messages, me.id);
  const timeOf = (instant: string) => new Date(instant).toLocaleTimeString(dateLocale(locale), { hour: '2-digit', minute: '2-digit' });
  const dayLabel = (instant: string) => {
    const key = dayKey(instant);
    const now = new Date();
    if (key === dayKey(now.toISOString())) return t('pals.conv.today');
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
    if (key === dayKey(yesterday.toISOString())) return t('pals.conv.yesterday');
    return new Date(instant).toLocaleDateString(dateLocale(locale), { weekday: 'long', day: 'numeric', month: 'long' });
  };

  const body = (message: PalMessageRecord, mine: boolean) => {
    if (message.kind === 'birthday') {
      return (
        <span class="bubble-text">
          <span class="bubble-emoji">🎂</span> {t(mine ? 'birthday.msgMine' : 'birthday.msgTheirs', { name: nameOf(friend) })}
        </span>
      );
    }
    if (message.kind === 'phrase') {
      const phrase = lookupPhrase(message.phrase ?? '', locale);
      return (
        <span class="bubble-text">
          <span class="bubble-emoji">{phrase.emoji}</span> {phrase.text}
        </span>
      );
    }
    const emote = EMOTES.find((row) => row.id === message.emote);
    return (
      <span class="bubble-glyph" title={emote ? t(`pals.emotes.${emote.id}`) : undefined}>
        {emote?.emoji ?? '❔'}
      </span>
    );
  };

  const rows: preact.JSX.Element[] = [];
  let lastDay = '';
  for (const message of messages) {
    const day = dayKey(message.createdAt);
    if (day !== lastDay) {
      lastDay = day;
      rows.push(
        <div class="day-separator" key={`day-${day}`}>
          <span>{dayLabel(message.createdAt)}</span>
        </div>,
      );
    }
    const mine = message.from?.id === me.id;
    if (message.kind === 'nudge') {
      rows.push(
        <div class={`system-line${message.failed ? ' failed' : ''}`} key={message.id} data-id={message.id}>
          👉 {t(mine ? 'pals.conv.nudgeMine' : 'pals.conv.nudgeTheirs', { name: nameOf(friend) })} · {message.pending ? t('pals.conv.sending') : timeOf(message.createdAt)}
          {message.failed ? <FailedActions onRetry={() => retry(message)} onDiscard={() => setMessages((c) => c.filter((m) => m.id !== message.id))} /> : null}
        </div>,
      );
      continue;
    }
    rows.push(
      <div class={`message${mine ? ' mine' : ' theirs'}${message.pending ? ' pending' : ''}${message.failed ? ' failed' : ''}`} key={message.id} data-id={message.id}>
        <div class="bubble">{body(message, mine)}</div>
        <div class="message-meta">
          {message.pending ? t('pals.conv.sending') : timeOf(message.createdAt)}
          {message.id === seen ? <span class="seen"> · {t('pals.conv.seen')}</span> : null}
          {!mine ? (
            <button type="button" class="link report-message" aria-label={t('pals.conv.reportMessageAria')} onClick={() => props.onReport(message)}>
              {t('pals.conv.reportMessage')}
            </button>
          ) : null}
        </div>
        {message.failed ? <FailedActions onRetry={() => retry(message)} onDiscard={() => setMessages((c) => c.filter((m) => m.id !== message.id))} /> : null}
      </div>,
    );
  }

  const friendEntry = messengerEntry(props.file, friend.messengerSlug);
  const wished = !!friend.birthdayWishSentAt;

  return (
    <section class="conversation" aria-label={t('pals.conv.log')}>
      <header class="conv-head">
        <button type="button" class="back" aria-label={t('pals.conv.back')} onClick={() => navigate('pals')}>
          ‹
        </button>
        <PalAvatar user={friend} file={props.file} />
        <div class="conv-name">
          <strong>{nameOf(friend)}</strong>
          <span class="muted">{atName(friend)}</span>
        </div>
        <div class="conv-actions">
          {props.isBirthday ? (
            <button
              type="button"
              class="button small celebrate"
              disabled={wished}
              title={wished ? t('birthday.celebratedHint') : undefined}
              aria-label={t('birthday.celebrateAria', { name: nameOf(friend) })}
              onClick={() => void props.celebrate(friend)}
            >
              🎂 {wished ? t('birthday.celebrated') : t('birthday.celebrateShort')}
            </button>
          ) : null}
          <button type="button" class="button small duel-button" aria-label={t('pals.duel.inviteAria', { name: nameOf(friend) })} onClick={props.onDuel}>
            ⚔️ {t('pals.duel.invite')}
          </button>
          <div class="menu-anchor">
            <button type="button" class="button small" aria-label={t('pals.conv.actions')} aria-expanded={menu} onClick={() => setMenu(!menu)}>
              ⋯
            </button>
            {menu ? (
              <div class="menu" role="menu">
                <button type="button" role="menuitem" onClick={() => (setMenu(false), props.onRemove())}>
                  {t('pals.actions.remove')}
                </button>
                <button type="button" role="menuitem" onClick={() => (setMenu(false), props.onBlock())}>
                  {t('pals.actions.block')}
                </button>
                <button type="button" role="menuitem" onClick={() => (setMenu(false), props.onReport())}>
                  {t('pals.actions.report')}
                </button>
              </div>
            ) : null}
          </div>
        </div>
      </header>
      <div class="conv-log" ref={list} onScroll={onScroll} role="log">
        {state === 'failed' ? (
          <div class="conv-state">
            <p>{t('pals.conv.loadFailed')}</p>
            <button type="button" class="button" onClick={open}>
              {t('common.retry')}
            </button>
          </div>
        ) : state === 'loading' && messages.length === 0 ? (
          <div class="conv-state muted">{t('common.loading')}</div>
        ) : messages.length === 0 ? (
          <div class="conv-state conv-empty">
            {friendEntry ? <img class="conv-empty-sprite" src={spriteOf(friendEntry)} alt="" /> : null}
            <p>{t('pals.conv.empty', { name: nameOf(friend) })}</p>
          </div>
        ) : (
          <>
            {hasMore ? (
              <button type="button" class="link load-older" disabled={loadingOlder} onClick={() => void loadOlder()}>
                {loadingOlder ? t('common.loading') : t('pals.conv.loadOlder')}
              </button>
            ) : null}
            {rows}
          </>
        )}
      </div>
      <Composer friend={friend} send={send} />
    </section>
  );
}

function FailedActions(props: { onRetry: () => void; onDiscard: () => void }) {
  const { t } = useI18n();
  return (
    <div class="failed-actions">
      <span class="failed-label">{t('pals.conv.failed')}</span>
      <button type="button" class="link" onClick={props.onRetry}>
        {t('pals.conv.retry')}
      </button>
      <button type="button" class="link" onClick={props.onDiscard}>
        {t('pals.conv.discard')}
      </button>
    </div>
  );
}

/** Draws again each time the whole seconds left change while a wait runs, and stops when it is over. */
function useCooldown(key: string): { left: number; share: number; restart: () => void } {
  const { cooldowns } = usePals();
  const [, setTick] = useState(0);
  const left = cooldowns.left(key);
  useEffect(() => {
    const ms = cooldowns.msLeft(key);
    if (ms <= 0) return;
    const timer = setTimeout(() => setTick((n) => n + 1), ms % 1_000 || 1_000);
    return () => clearTimeout(timer);
  });
  return { left, share: cooldowns.share(key), restart: () => setTick((n) => n + 1) };
}

function Composer(props: { friend: PalFriend; send: (input: PalMessageInput) => Promise<boolean> }) {
  const { t, locale } = useI18n();
  const { cooldowns } = usePals();
  const toasts = useToasts();
  const [tab, setTab] = useState<ComposerTab>(() => asComposerTab(readStored(COMPOSER_TAB_KEY)));
  const [lastGroup, setLastGroup] = useState<'work' | 'breaks' | 'kind'>(() => (tab === 'emotes' ? 'work' : tab));
  const [throttled, setThrottled] = useState(false);
  const [nudged, setNudged] = useState(false);
  const gate = useRef(0);
  const nudgeKey = `nudge:${props.friend.id}`;
  const nudge = useCooldown(nudgeKey);

  const choose = (next: ComposerTab) => {
    setTab(next);
    if (next !== 'emotes') setLastGroup(next);
    writeStored(COMPOSER_TAB_KEY, next);
  };

  useEffect(() => {
    if (!throttled) return;
    const timer = setTimeout(() => setThrottled(false), SEND_GAP_MS);
    return () => clearTimeout(timer);
  }, [throttled]);
  useEffect(() => {
    if (!nudged) return;
    const timer = setTimeout(() => setNudged(false), NUDGED_MS);
    return () => clearTimeout(timer);
  }, [nudged]);

  const quick = (input: PalMessageInput) => {
    const now = Date.now();
    if (now < gate.current) return;
    if (!messageFits(input)) {
      toasts.error(t('errors.validation'));
      return;
    }
    gate.current = now + SEND_GAP_MS;
    setThrottled(true);
    void props.send(input);
  };

  const sendNudge = async () => {
    const input: PalMessageInput = { to: props.friend.id, kind: 'nudge' };
    if (cooldowns.left(nudgeKey) > 0) return;
    if (!messageFits(input)) {
      toasts.error(t('errors.validation'));
      return;
    }
    cooldowns.start(nudgeKey, PALS_LIMITS.nudgeGapSec);
    nudge.restart();
    const ok = await props.send(input);
    if (ok) setNudged(true);
    nudge.restart();
  };

  const group = tab === 'emotes' ? null : tab;
  return (
    <div class="composer">
      <div class="composer-tabs" role="tablist" aria-label={t('pals.composer.tabs')}>
        <button type="button" role="tab" aria-selected={tab === 'emotes'} class={tab === 'emotes' ? 'on' : ''} onClick={() => choose('emotes')}>
          {t('pals.composer.emotesTab')}
        </button>
        <button type="button" role="tab" aria-selected={tab !== 'emotes'} class={tab !== 'emotes' ? 'on' : ''} onClick={() => choose(lastGroup)}>
          {t('pals.composer.phrasesTab')}
        </button>
        <button
          type="button"
          class="button small nudge"
          aria-label={t('pals.composer.nudgeAria', { name: nameOf(props.friend) })}
          disabled={nudge.left > 0}
          title={nudge.left > 0 ? t('pals.composer.nudgeWait') : undefined}
          onClick={() => void sendNudge()}
        >
          <span class="nudge-fill" style={{ width: `${Math.round(nudge.share * 100)}%` }} />
          <span class="nudge-label">👉 {nudge.left > 0 ? t('pals.composer.nudgeLeft', { n: nudge.left }) : t('pals.composer.nudge')}</span>
        </button>
      </div>
      {group ? (
        <>
          <div class="phrase-groups chips">
            {(['work', 'breaks', 'kind'] as const).map((name) => (
              <button type="button" key={name} class={`chip${group === name ? ' on' : ''}`} onClick={() => choose(name)}>
                {t(`pals.phraseGroups.${name}`)}
              </button>
            ))}
          </div>
          <div class="phrase-list">
            {PHRASE_GROUPS[group].map((phrase) => {
              const shown = lookupPhrase(phrase.id, locale);
              return (
                <button
                  type="button"
                  key={phrase.id}
                  class="phrase"
                  disabled={throttled}
                  aria-label={t('pals.composer.phraseAria', { text: shown.text })}
                  onClick={() => quick({ to: props.friend.id, kind: 'phrase', phrase: phrase.id })}
                >
                  <span>{shown.emoji}</span> {shown.text}
                </button>
              );
            })}
          </div>
        </>
      ) : (
        <div class="emote-list" aria-label={t('pals.composer.emotes')}>
          {EMOTES.map((emote) => (
            <button
              type="button"
              key={emote.id}
              class="emote"
              disabled={throttled}
              aria-label={t('pals.composer.emoteAria', { name: t(`pals.emotes.${emote.id}`) })}
              title={t(`pals.emotes.${emote.id}`)}
              onClick={() => quick({ to: props.friend.id, kind: 'emote', emote: emote.id })}
            >
              {emote.emoji}
            </button>
          ))}
        </div>
      )}
      <p class="hint composer-hint" role="status">
        {nudged ? t('pals.composer.nudged', { name: nameOf(props.friend) }) : t('pals.composer.hint')}
      </p>
    </div>
  );
}
