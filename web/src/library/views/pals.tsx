// The friends view: who the user is on Pals, finding and answering friends, birthdays, duels,
// one friend's conversation and the social settings.
import { useEffect, useRef, useState } from 'preact/hooks';
import { palsErrorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import type { CatalogFile } from '../catalog/types';
import { copyText } from '../helpers/clipboard';
import { relativeTime } from '../helpers/format';
import { useI18n } from '../i18n';
import { useConfirm } from '../store/confirm';
import { sortFriends, usePals } from '../store/pals';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { DUEL_THEMES } from '../../shared/duels';
import { pick } from '../../shared/language';
import { PALS_LIMITS } from '../../shared/pals';
import { Row, Switch } from './parts/setting_rows';
import { Conversation } from './pals_conversation';
import { DuelDialog, IncomingDuels, MessengerPicker, ReportDialog } from './pals_dialogs';
import { atName, entryName, messengerEntry, PalAvatar, useCatalogFile, useNativeToday } from './pals_parts';
import {
  ADD_INPUT_MAX,
  birthdayLists,
  checkFriendName,
  cleanAddInput,
  CROWN_WINS,
  duelRecord,
  isBirthdayOf,
  nameOf,
  routeFriendId,
  unreadLabel,
  weekLeaders,
  type PalFriend,
  type PalMe,
  type PalMessageRecord,
  type PalRequest,
  type PalUser,
} from './pals_rules';
import { writeSettings } from './settings_write';

const REFRESH_EVERY_MS = 60_000;

interface Social {
  [key: string]: unknown;
  me: PalMe;
  friends: PalFriend[];
  incoming?: PalRequest[];
  outgoing?: PalRequest[];
  blocked?: PalUser[];
}

type DuelAsk = { friend?: PalFriend | null; theme?: string | null };
type ReportAsk = { user: PalFriend; message?: PalMessageRecord | null };

export default function PalsView() {
  const { t } = useI18n();
  const { registered, flags, route } = useStore();
  const pals = usePals();
  const social = pals.social as unknown as Social | null;
  const flagOff = flags['social_enabled'] === false;
  const enabled = registered && !flagOff;

  // Fetched again when the view opens, the window gains focus, and every minute while visible.
  useEffect(() => {
    if (!enabled) return;
    void pals.refresh();
    const onFocus = () => void pals.refresh();
    window.addEventListener('focus', onFocus);
    const timer = setInterval(() => document.visibilityState === 'visible' && void pals.refresh(), REFRESH_EVERY_MS);
    return () => {
      window.removeEventListener('focus', onFocus);
      clearInterval(timer);
    };
  }, [enabled]);

  let content;
  if (flagOff || pals.errorCode === 'social_disabled') {
    content = (
      <div class="empty-state pals-unavailable">
        <div class="empty-emoji" aria-hidden="true">🛠️</div>
        <h2>{t('pals.unavailable.title')}</h2>
        <p>{t('pals.unavailable.body')}</p>
        {flagOff ? null : (
          <button type="button" class="button" onClick={() => void pals.refresh()}>
            {t('common.retry')}
          </button>
        )}
      </div>
    );
  } else if (!registered || pals.errorCode === 'social_requires_account' || pals.errorCode === 'unauthorized') {
    content = <Intro />;
  } else if (social) {
    content = <Loaded social={social} route={route} />;
  } else if (pals.load === 'error') {
    content = (
      <div class="empty-state pals-error">
        <div class="empty-emoji" aria-hidden="true">📡</div>
        <h2>{t('pals.loadError')}</h2>
        {pals.errorCode === 'network' ? <p>{t('errors.network')}</p> : null}
        <button type="button" class="button primary" onClick={() => void pals.refresh()}>
          {t('common.retry')}
        </button>
      </div>
    );
  } else {
    content = <p class="muted pals-loading">{t('pals.loading')}</p>;
  }

  return (
    <div class="view pals">
      <header class="view-head">
        <h1>{t('nav.pals')}</h1>
        <p class="sub">{t('pals.sub')}</p>
      </header>
      {content}
    </div>
  );
}

function Intro() {
  const { t } = useI18n();
  const { navigate } = useStore();
  return (
    <div class="pals-intro">
      <div class="pals-intro-card">
        <div class="pals-intro-bubble" aria-hidden="true">
          {t('pals.intro.bubble')}
        </div>
        <h2>{t('pals.intro.title')}</h2>
        <p>{t('pals.intro.body')}</p>
        <ul class="pals-intro-points">
          <li>👋 {t('pals.intro.point1')}</li>
          <li>⚔️ {t('pals.intro.point2')}</li>
          <li>🔒 {t('pals.intro.point3', { days: PALS_LIMITS.retentionDays })}</li>
        </ul>
        <p class="hint">{t('pals.intro.needAccount')}</p>
        <button type="button" class="button primary" onClick={() => navigate('settings:account')}>
          {t('pals.intro.cta')}
        </button>
      </div>
    </div>
  );
}

function Loaded(props: { social: Social; route: string }) {
  const { t, locale } = useI18n();
  const { api, navigate } = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const confirm = useConfirm();
  const file = useCatalogFile();
  const today = useNativeToday();
  const { social } = props;
  const me = social.me;
  const friends = social.friends;
  const [picker, setPicker] = useState(false);
  const [duel, setDuel] = useState<DuelAsk | null>(null);
  const [report, setReport] = useState<ReportAsk | null>(null);
  const [acting, setActing] = useState(false);
  const addField = useRef<HTMLInputElement>(null);
  const settingsRef = useRef<HTMLElement>(null);
  const conversationAdd = useRef<((message: PalMessageRecord) => void) | null>(null);
  const askedFor = useRef<string | null>(null);
  const [askedDone, setAskedDone] = useState<string | null>(null);

  const friendId = routeFriendId(props.route);
  const friend = friendId ? friends.find((row) => row.id === friendId) ?? null : null;

  // A friend the record does not know yet may have just been added: fetch once, then say so.
  useEffect(() => {
    if (!friendId || friend || askedFor.current === friendId) return;
    askedFor.current = friendId;
    void pals.refresh().finally(() => setAskedDone(friendId));
  }, [friendId, friend]);

  const focusAdd = () => addField.current?.focus();

  const celebrate = async (target: PalFriend): Promise<PalMessageRecord | null> => {
    if (target.birthdayWishSentAt) return null;
    try {
      const message = (await api.sendPalMessage({ to: target.id, kind: 'birthday' })) as PalMessageRecord;
      const at = message?.createdAt ?? new Date().toISOString();
      pals.patchSocial((current) => ({
        ...current,
        friends: sortFriends(current.friends.map((row) => (row.id === target.id ? { ...row, birthdayWishSentAt: at, lastMessageAt: at } : row))),
      }));
      void bridge.birthdayFriendWished(target.id).catch(() => {});
      if (message && friendId === target.id) conversationAdd.current?.(message);
      toasts.success(t('birthday.sent', { name: nameOf(target) }));
      return message;
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
      return null;
    }
  };

  const dropFriend = (id: string, block: boolean) =>
    pals.patchSocial((current) => {
      const leaving = current.friends.find((row) => row.id === id);
      const blocked = (current['blocked'] as PalUser[] | undefined) ?? [];
      return {
        ...current,
        friends: current.friends.filter((row) => row.id !== id),
        blocked: block && leaving && !blocked.some((row) => row.id === id) ? [...blocked, leaving] : blocked,
      };
    });

  /** One friend action at a time: a danger confirmation ("pals.remove.*", "pals.block.*"), the
   *  call, and what follows it. */
  const confirmed = async (group: 'remove' | 'block', target: PalFriend, call: () => Promise<unknown>, then: () => void) => {
    if (acting) return;
    setActing(true);
    try {
      const yes = await confirm({
        title: t(`pals.${group}.title`, { name: nameOf(target) }),
        body: t(`pals.${group}.body`),
        confirmLabel: t(`pals.${group}.confirm`),
        danger: true,
      });
      if (!yes) return;
      await call();
      then();
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    } finally {
      setActing(false);
    }
  };

  const remove = (target: PalFriend) =>
    confirmed('remove', target, () => api.removeFriend(target.id), () => {
      dropFriend(target.id, false);
      toasts.success(t('pals.remove.done', { name: nameOf(target) }));
      navigate('pals');
    });

  const blocked = (target: PalFriend) => {
    dropFriend(target.id, true);
    toasts.success(t('pals.block.done', { name: nameOf(target) }));
    navigate('pals');
  };

  const block = (target: PalFriend) => confirmed('block', target, () => api.blockUser(target.id), () => blocked(target));

  const showConversation = friend ? (
    <Conversation
      key={friend.id}
      friend={friend}
      me={me}
      file={file}
      isBirthday={isBirthdayOf(friend, today)}
      celebrate={celebrate}
      onDuel={() => setDuel({ friend })}
      onRemove={() => void remove(friend)}
      onBlock={() => void block(friend)}
      onReport={(message) => setReport({ user: friend, message: message ?? null })}
      register={(add) => {
        conversationAdd.current = add;
      }}
    />
  ) : friendId && askedDone === friendId ? (
    <div class="empty-state pals-not-found">
      <div class="empty-emoji" aria-hidden="true">🔍</div>
      <h2>{t('pals.friends.notFound')}</h2>
      <button type="button" class="button" onClick={() => navigate('pals')}>
        {t('common.back')}
      </button>
    </div>
  ) : friendId ? (
    <p class="muted">{t('common.loading')}</p>
  ) : (
    <Arena social={social} file={file} onDuel={(ask) => setDuel(ask)} focusAdd={focusAdd} />
  );

  return (
    <>
      {pals.status?.connected === false ? <p class="notice pals-offline">{t('pals.offlineHint')}</p> : null}
      <IncomingDuels />
      <div class="pals-layout">
        <aside class="pals-side">
          <MeCard me={me} file={file} onPick={() => setPicker(true)} onSettings={() => settingsRef.current?.scrollIntoView?.({ behavior: 'smooth', block: 'start' })} />
          <AddFriend me={me} inputRef={addField} />
          <DuelStrip me={me} hasFriends={friends.length > 0} onInvite={() => setDuel({})} focusAdd={focusAdd} />
          <Birthdays friends={friends} today={today} celebrate={celebrate} />
          <Requests social={social} file={file} />
          <FriendList friends={friends} me={me} file={file} today={today} activeId={friendId} onDuel={(target) => setDuel({ friend: target })} />
          <Outgoing social={social} />
        </aside>
        <div class="pals-main">{showConversation}</div>
      </div>
      <SocialSettings social={social} sectionRef={settingsRef} />
      {picker ? <MessengerPicker me={me} file={file} onClose={() => setPicker(false)} /> : null}
      {duel ? <DuelDialog me={me} friends={friends} friend={duel.friend ?? null} theme={duel.theme ?? null} onClose={() => setDuel(null)} /> : null}
      {report ? (
        <ReportDialog
          user={report.user}
          message={report.message ?? null}
          onClose={() => setReport(null)}
          onBlocked={async () => {
            await pals.refresh();
            blocked(report.user);
          }}
        />
      ) : null}
    </>
  );
}

function Count(props: { n: number }) {
  return <span class="pals-count">{props.n}</span>;
}

function MeCard(props: { me: PalMe; file: CatalogFile | null; onPick: () => void; onSettings: () => void }) {
  const { t, locale } = useI18n();
  const toasts = useToasts();
  const entry = messengerEntry(props.file, props.me.messengerSlug);
  const copy = async () => {
    if (await copyText(`@${props.me.username ?? ''}`)) toasts.success(t('pals.me.copied'));
  };
  return (
    <section class="pals-card pals-me">
      <button type="button" class="pals-me-avatar" aria-label={t('pals.me.changeAria')} onClick={props.onPick}>
        <PalAvatar user={{ ...props.me, avatarUrl: null }} file={props.file} size="large" />
      </button>
      <div class="pals-me-text">
        <strong class="pals-me-name">{nameOf(props.me)}</strong>
        <button type="button" class="link pals-me-handle" title={t('pals.me.copyUsername')} aria-label={t('pals.me.copyUsername')} onClick={() => void copy()}>
          @{props.me.username}
        </button>
        <span class="muted pals-me-messenger">
          {t('pals.me.messenger')}: {entry ? entryName(entry, locale) : props.me.messengerSlug ?? '—'} ·{' '}
          <button type="button" class="link" onClick={props.onPick}>
            {t('pals.me.change')}
          </button>
        </span>
      </div>
      <button type="button" class="icon-button pals-me-settings" aria-label={t('pals.me.settings')} title={t('pals.me.settings')} onClick={props.onSettings}>
        ⚙️
      </button>
    </section>
  );
}

function AddFriend(props: { me: PalMe; inputRef: { current: HTMLInputElement | null } }) {
  const { t, locale } = useI18n();
  const { api } = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy || !text) return;
    const checked = checkFriendName(text, props.me.username);
    if (!checked.ok) {
      setError(t(checked.key));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const answer = (await api.sendFriendRequest(checked.username)) as { status?: string } | null;
      toasts.success(t(answer?.status === 'accepted' ? 'pals.add.accepted' : 'pals.add.sent', { name: checked.username }));
      setText('');
      void pals.refresh();
    } catch (failure) {
      setError(palsErrorText(failure, locale, { max: PALS_LIMITS.maxFriends }));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section class="pals-card pals-add">
      <form onSubmit={(event) => void submit(event)}>
        <label class="field-label" for="pals-add-input">
          {t('pals.add.label')}
        </label>
        <div class="pals-add-row">
          <span class="at-prefix" aria-hidden="true">
            @
          </span>
          <input
            id="pals-add-input"
            ref={props.inputRef}
            class="input"
            maxLength={ADD_INPUT_MAX}
            autoComplete="off"
            spellcheck={false}
            placeholder={t('pals.add.placeholder')}
            aria-label={t('pals.add.aria')}
            aria-invalid={error ? true : undefined}
            value={text}
            onInput={(event) => {
              const input = event.target as HTMLInputElement;
              const cleaned = cleanAddInput(input.value);
              input.value = cleaned;
              setText(cleaned);
              setError(null);
            }}
          />
          <button type="submit" class="button primary" disabled={busy || !text}>
            {t('pals.add.button')}
          </button>
        </div>
        {error ? (
          <div class="field-error" role="alert">
            {error}
          </div>
        ) : null}
      </form>
    </section>
  );
}

function DuelStrip(props: { me: PalMe; hasFriends: boolean; onInvite: () => void; focusAdd: () => void }) {
  const { t } = useI18n();
  const record = duelRecord(props.me);
  const crowned = (props.me.unlockedAccessories ?? []).includes('crown');
  return (
    <section class="pals-card pals-duel-strip" aria-label={t('pals.duel.arena')}>
      <div class="strip-head">
        <strong>⚔️ {t('pals.duel.arena')}</strong>
        <span class="muted">{t('pals.duel.recordShort', { wins: record.wins, losses: record.losses })}</span>
      </div>
      {crowned ? (
        <div class="crown-line">👑 {t('pals.duel.crownDone')}</div>
      ) : (
        <div class="crown-line">
          <span>👑</span>
          <div class="progress" aria-hidden="true">
            <div class="progress-fill" style={{ width: `${(Math.min(record.wins, CROWN_WINS) / CROWN_WINS) * 100}%` }} />
          </div>
          <span class="muted">
            {Math.min(record.wins, CROWN_WINS)}/{CROWN_WINS}
          </span>
        </div>
      )}
      {props.hasFriends ? (
        <button type="button" class="button small primary" onClick={props.onInvite}>
          {t('pals.duel.invite')}
        </button>
      ) : (
        <button type="button" class="button small" onClick={props.focusAdd}>
          {t('pals.duel.addFriendShort')}
        </button>
      )}
    </section>
  );
}

function CelebrateButton(props: { friend: PalFriend; celebrate: (friend: PalFriend) => Promise<unknown> }) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const wished = !!props.friend.birthdayWishSentAt;
  return (
    <button
      type="button"
      class="button small celebrate"
      disabled={wished || busy}
      title={wished ? t('birthday.celebratedHint') : undefined}
      aria-label={t('birthday.celebrateAria', { name: nameOf(props.friend) })}
      onClick={() => {
        setBusy(true);
        void props.celebrate(props.friend).finally(() => setBusy(false));
      }}
    >
      {wished ? t('birthday.celebrated') : `🎉 ${t('birthday.celebrate')}`}
    </button>
  );
}

function Birthdays(props: { friends: PalFriend[]; today: ReturnType<typeof useNativeToday>; celebrate: (friend: PalFriend) => Promise<unknown> }) {
  const { t, locale } = useI18n();
  const { todays, upcoming } = birthdayLists(props.friends, props.today, locale);
  if (todays.length === 0 && upcoming.length === 0) return null;
  const dateText = (month: number, day: number) =>
    new Date(2000, month - 1, day).toLocaleDateString(locale === 'en' ? 'en-US' : 'tr-TR', { day: 'numeric', month: 'long' });
  return (
    <section class="pals-card pals-birthdays">
      {todays.length > 0 ? (
        <>
          <h3>🎂 {t('birthday.todayTitle')}</h3>
          <ul class="pals-rows">
            {todays.map((friend) => (
              <li key={friend.id} class="pals-row birthday-today">
                <span class="pals-row-name">{nameOf(friend)}</span>
                <CelebrateButton friend={friend} celebrate={props.celebrate} />
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {upcoming.length > 0 ? (
        <>
          <h3>{t('birthday.upcomingTitle')}</h3>
          <ul class="pals-rows">
            {upcoming.map(({ friend, days }) => (
              <li key={friend.id} class="pals-row birthday-upcoming">
                <span class="pals-row-name">{nameOf(friend)}</span>
                <span class="muted">
                  {dateText(friend.birthday!.month, friend.birthday!.day)} · {days === 1 ? t('birthday.tomorrow') : t('birthday.inDays', { n: days, count: days })}
                </span>
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </section>
  );
}

/** Answers a friend request: one at a time per row, a decline leaves the lists at once, and the
 *  record is fetched again either way. */
function useRequestAnswer() {
  const { locale } = useI18n();
  const pals = usePals();
  const toasts = useToasts();
  const [busy, setBusy] = useState<string | null>(null);
  const drop = (id: string) =>
    pals.patchSocial((current) => {
      const without = (list: unknown) => ((list ?? []) as PalRequest[]).filter((row) => row.id !== id);
      return { ...current, incoming: without(current.incoming), outgoing: without(current['outgoing']) };
    });
  const run = async (request: PalRequest, call: () => Promise<unknown>, done: string, leaves: boolean) => {
    setBusy(request.id);
    if (leaves) drop(request.id);
    try {
      await call();
      toasts.success(done);
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    } finally {
      setBusy(null);
      // A fetch that started while the service was still answering is older than the answer.
      if (leaves) pals.patchSocial((current) => current);
      void pals.refresh();
    }
  };
  return { busy, run };
}

function Requests(props: { social: Social; file: CatalogFile | null }) {
  const { t } = useI18n();
  const { api } = useStore();
  const { busy, run } = useRequestAnswer();
  const incoming = props.social.incoming ?? [];
  if (incoming.length === 0) return null;

  const answer = (request: PalRequest, accept: boolean) =>
    accept
      ? run(request, () => api.acceptFriendRequest(request.id), t('pals.requests.accepted', { name: nameOf(request.user) }), false)
      : run(request, () => api.declineFriendRequest(request.id), t('pals.requests.declined'), true);

  return (
    <section class="pals-card pals-incoming">
      <h3>
        {t('pals.requests.incoming')} <Count n={incoming.length} />
      </h3>
      <ul class="pals-rows">
        {incoming.map((request) => (
          <li key={request.id} class="pals-row request">
            <PalAvatar user={request.user} file={props.file} />
            <div class="pals-row-text">
              <span class="pals-row-name">{nameOf(request.user)}</span>
              <span class="muted">
                {atName(request.user)} · {t('pals.requests.wantsToBeFriends')}
              </span>
            </div>
            <div class="pals-row-actions">
              <button
                type="button"
                class="button small primary"
                disabled={busy === request.id}
                aria-label={t('pals.requests.acceptAria', { name: nameOf(request.user) })}
                onClick={() => void answer(request, true)}
              >
                {t('pals.requests.accept')}
              </button>
              <button
                type="button"
                class="button small"
                disabled={busy === request.id}
                aria-label={t('pals.requests.declineAria', { name: nameOf(request.user) })}
                onClick={() => void answer(request, false)}
              >
                {t('pals.requests.decline')}
              </button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}

function FriendList(props: {
  friends: PalFriend[];
  me: PalMe;
  file: CatalogFile | null;
  today: ReturnType<typeof useNativeToday>;
  activeId: string | null;
  onDuel: (friend: PalFriend) => void;
}) {
  const { t, locale } = useI18n();
  const { navigate } = useStore();
  const toasts = useToasts();
  const copyMine = async () => {
    if (await copyText(`@${props.me.username ?? ''}`)) toasts.success(t('pals.me.copied'));
  };
  return (
    <section class="pals-card pals-friends">
      <h3>
        {t('pals.friends.title')} <Count n={props.friends.length} />
      </h3>
      {props.friends.length === 0 ? (
        <div class="pals-friends-empty">
          <strong>{t('pals.friends.emptyTitle')}</strong>
          <p class="muted">{t('pals.friends.emptyBody')}</p>
          <button type="button" class="button small" onClick={() => void copyMine()}>
            @{props.me.username} · {t('common.copy')}
          </button>
        </div>
      ) : (
        <ul class="pals-rows">
          {props.friends.map((friend) => {
            const unread = unreadLabel(friend.unread);
            return (
              <li key={friend.id} class={`pals-row friend${props.activeId === friend.id ? ' active' : ''}`} data-friend={friend.id}>
                <button type="button" class="friend-open" aria-label={t('pals.friends.openAria', { name: nameOf(friend) })} onClick={() => navigate(`pals:${friend.id}`)}>
                  <PalAvatar user={friend} file={props.file} />
                  <span class="pals-row-text">
                    <span class="pals-row-name">
                      {nameOf(friend)}
                      {isBirthdayOf(friend, props.today) ? <span class="cake" aria-label={t('birthday.badge')}> 🎂</span> : null}
                    </span>
                    <span class="muted">
                      {atName(friend)} · {friend.lastMessageAt ? relativeTime(friend.lastMessageAt, locale) : t('pals.friends.noMessages')}
                    </span>
                  </span>
                  {unread ? (
                    <span class="nav-badge unread" aria-label={t('pals.friends.unread', { count: friend.unread ?? 0 })}>
                      {unread}
                    </span>
                  ) : null}
                </button>
                <button type="button" class="icon-button friend-duel" aria-label={t('pals.duel.inviteAria', { name: nameOf(friend) })} title={t('pals.duel.invite')} onClick={() => props.onDuel(friend)}>
                  ⚔️
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function Outgoing(props: { social: Social }) {
  const { t } = useI18n();
  const { api } = useStore();
  const { busy, run } = useRequestAnswer();
  const outgoing = props.social.outgoing ?? [];
  if (outgoing.length === 0) return null;
  const cancel = (request: PalRequest) => run(request, () => api.declineFriendRequest(request.id), t('pals.requests.cancelled'), true);
  return (
    <section class="pals-card pals-outgoing">
      <h3>
        {t('pals.requests.outgoing')} <Count n={outgoing.length} />
      </h3>
      <ul class="pals-rows">
        {outgoing.map((request) => (
          <li key={request.id} class="pals-row request">
            <div class="pals-row-text">
              <span class="pals-row-name">{atName(request.user) || nameOf(request.user)}</span>
              <span class="muted">{t('pals.requests.waiting')}</span>
            </div>
            <button
              type="button"
              class="button small"
              disabled={busy === request.id}
              aria-label={t('pals.requests.cancelAria', { name: nameOf(request.user) })}
              onClick={() => void cancel(request)}
            >
              {t('pals.requests.cancel')}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

function Arena(props: { social: Social; file: CatalogFile | null; onDuel: (ask: DuelAsk) => void; focusAdd: () => void }) {
  const { t, locale } = useI18n();
  const { navigate } = useStore();
  const { me, friends } = props.social;
  const record = duelRecord(me);
  const hasFriends = friends.length > 0;
  const crowned = (me.unlockedAccessories ?? []).includes('crown');
  const leaders = weekLeaders(me, friends, t('pals.duel.you'));
  const medals = ['🥇', '🥈', '🥉'];
  const left = Math.max(0, CROWN_WINS - record.wins);
  return (
    <section class="duel-arena">
      <div class="arena-hero">
        <span class="kicker">{t('pals.duel.kicker')}</span>
        <h2>{t('pals.duel.arenaTitle')}</h2>
        <p class="sub">{t('pals.duel.arenaSub')}</p>
      </div>
      <div class="arena-themes">
        {DUEL_THEMES.map((theme) => (
          <button
            type="button"
            key={theme.id}
            class="arena-theme"
            aria-label={t('pals.duel.playTheme', { name: pick(theme.name, locale) })}
            onClick={() => (hasFriends ? props.onDuel({ theme: theme.id }) : props.focusAdd())}
          >
            <span class="arena-theme-emoji">{theme.emoji}</span>
            <strong>{pick(theme.name, locale)}</strong>
            <span class="muted">{pick(theme.tagline, locale)}</span>
          </button>
        ))}
      </div>
      {hasFriends ? (
        <button type="button" class="button primary arena-cta" onClick={() => props.onDuel({})}>
          ⚔️ {t('pals.duel.cta')}
        </button>
      ) : (
        <div class="arena-nofriends">
          <button type="button" class="button primary" onClick={props.focusAdd}>
            {t('pals.duel.addFriendFirst')}
          </button>
          <p class="muted">{t('pals.duel.noFriendsBody')}</p>
        </div>
      )}
      <p class="hint">{t('pals.duel.soloHint')}</p>
      <div class="arena-cards">
        <div class="pals-card arena-record">
          <h3>{t('pals.duel.yourRecord')}</h3>
          <div class="stats">
            <div>
              <strong>{record.wins}</strong>
              <span class="muted">{t('pals.duel.statWins')}</span>
            </div>
            <div>
              <strong>{record.losses}</strong>
              <span class="muted">{t('pals.duel.statLosses')}</span>
            </div>
            <div>
              <strong>
                {record.streak}
                {record.streak > 1 ? ' 🔥' : ''}
              </strong>
              <span class="muted">{t('pals.duel.statStreak')}</span>
            </div>
          </div>
        </div>
        <div class="pals-card arena-crown">
          <h3>👑 {t('pals.duel.crownName')}</h3>
          <div class="progress" aria-hidden="true">
            <div class="progress-fill" style={{ width: `${(Math.min(record.wins, CROWN_WINS) / CROWN_WINS) * 100}%` }} />
          </div>
          {crowned ? (
            <>
              <p>{t('pals.duel.crownDone')}</p>
              <button type="button" class="button small" onClick={() => navigate('onscreen')}>
                {t('pals.duel.crownWear')}
              </button>
            </>
          ) : (
            <p class="muted">{t('pals.duel.crownLeft', { count: left, n: left })}</p>
          )}
        </div>
        <div class="pals-card arena-week">
          <h3>{t('pals.duel.weekTitle')}</h3>
          {leaders.length === 0 ? (
            <p class="muted">{t('pals.duel.weekEmpty')}</p>
          ) : (
            <ol class="leaders">
              {leaders.map((row, index) => (
                <li key={row.id}>
                  <span aria-hidden="true">{medals[index]}</span>{' '}
                  {row.me ? (
                    <strong>{row.name}</strong>
                  ) : (
                    <button type="button" class="link" onClick={() => navigate(`pals:${row.id}`)}>
                      {row.name}
                    </button>
                  )}{' '}
                  <span class="muted">{t('pals.duel.weekWins', { count: row.wins, n: row.wins })}</span>
                </li>
              ))}
            </ol>
          )}
        </div>
      </div>
      <p class="hint arena-or">{t('pals.duel.orMessage')}</p>
    </section>
  );
}

/** The two switches of pals on this computer, shared with the settings view. */
export function PalsLocalSwitches() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const live = useRef(store.app);
  live.current = store.app;
  const settings = store.app?.settings ?? {};
  const write = (patch: Record<string, unknown>) =>
    void writeSettings(
      { app: live.current, setApp: (next) => { live.current = next; store.setApp(next); }, locale: store.locale },
      toasts,
      patch,
      () => live.current,
    );
  return (
    <>
      <Row title={t('pals.settings.onScreen')} desc={t('pals.settings.onScreenDesc')}>
        <Switch label={t('pals.settings.onScreen')} on={settings['palsOnScreen'] !== false} onChange={(on) => write({ palsOnScreen: on })} />
      </Row>
      <Row title={t('pals.settings.sound')} desc={t('pals.settings.soundDesc')}>
        <Switch label={t('pals.settings.sound')} on={settings['palsSound'] !== false} onChange={(on) => write({ palsSound: on })} />
      </Row>
    </>
  );
}

function SocialSettings(props: { social: Social; sectionRef: { current: HTMLElement | null } }) {
  const { t, locale } = useI18n();
  const { api } = useStore();
  const pals = usePals();
  const toasts = useToasts();
  const allow = props.social.me.allowRequests !== false;
  const blocked = props.social.blocked ?? [];

  const setAllow = async (on: boolean) => {
    const before = props.social.me.allowRequests;
    pals.patchSocial((current) => ({ ...current, me: { ...current.me, allowRequests: on } }));
    try {
      const answer = await api.updateSocialSettings({ allowRequests: on });
      pals.patchSocial((current) => ({ ...current, me: { ...current.me, ...(answer as object) } }));
      void bridge.palsRefresh().catch(() => {});
    } catch (failure) {
      pals.patchSocial((current) => ({ ...current, me: { ...current.me, allowRequests: before } }));
      toasts.error(palsErrorText(failure, locale));
    }
  };

  const unblock = async (user: PalUser) => {
    try {
      await api.unblockUser(user.id);
      pals.patchSocial((current) => ({ ...current, blocked: ((current['blocked'] ?? []) as PalUser[]).filter((row) => row.id !== user.id) }));
      toasts.success(t('pals.block.unblocked', { name: nameOf(user) }));
    } catch (failure) {
      toasts.error(palsErrorText(failure, locale));
    }
  };

  return (
    <section class="settings-section pals-settings" id="pals-settings" ref={props.sectionRef}>
      <h2>{t('pals.settings.title')}</h2>
      <Row title={t('pals.settings.allowRequests')} desc={t('pals.settings.allowRequestsDesc')}>
        <Switch label={t('pals.settings.allowRequests')} on={allow} onChange={(on) => void setAllow(on)} />
      </Row>
      <PalsLocalSwitches />
      <div class="setting-row pals-blocked">
        <div class="setting-text">
          <div class="setting-title">{t('pals.settings.blocked')}</div>
          {blocked.length === 0 ? <div class="setting-desc">—</div> : null}
        </div>
      </div>
      {blocked.length > 0 ? (
        <ul class="pals-rows blocked-list">
          {blocked.map((user) => (
            <li key={user.id} class="pals-row">
              <span class="pals-row-name">{nameOf(user)}</span>
              <span class="muted">{atName(user)}</span>
              <button type="button" class="button small" onClick={() => void unblock(user)}>
                {t('pals.actions.unblock')}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <p class="setting-note">{t('pals.settings.privacy', { days: PALS_LIMITS.retentionDays })}</p>
    </section>
  );
}
