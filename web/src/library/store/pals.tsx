// The friends state every view shares: the social record from the web service, the native
// status, the unread badge and the listeners of incoming pal messages.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { EVENTS } from '../../bridge/events';
import { isApiError } from '../api/client';
import { bridge, listen } from '../bridge/boot';
import { useStore } from './store';

interface Friend {
  id: string;
  lastMessageAt?: string | null;
  since?: string | null;
  unread?: number;
  [key: string]: unknown;
}

export interface SocialRecord {
  me?: { id?: string; unlockedAccessories?: string[]; [key: string]: unknown };
  friends: Friend[];
  incoming?: unknown[];
  [key: string]: unknown;
}

export interface PalMessage {
  id: string;
  from?: { id?: string };
  toId?: string;
  createdAt?: string;
  [key: string]: unknown;
}

export interface Pals {
  social: SocialRecord | null;
  load: 'idle' | 'loading' | 'ready' | 'error';
  errorCode: string | null;
  error: unknown;
  refresh: () => Promise<void>;
  patchSocial: (change: (social: SocialRecord) => SocialRecord) => void;
  status: { connected?: boolean; pendingRequests?: number } | null;
  badge: number;
  setActiveFriend: (id: string | null) => void;
  subscribe: (listener: (message: PalMessage) => void) => () => void;
  cooldowns: Cooldowns;
}

/** Per-key end times of waits the friends views impose (a nudge per friend, for one). */
export interface Cooldowns {
  start: (key: string, seconds: number) => void;
  /** Seconds left, rounded up; 0 once over or never started. */
  left: (key: string) => number;
  /** Milliseconds left, 0 once over. */
  msLeft: (key: string) => number;
  /** The share of the wait still to go, 0 to 1. */
  share: (key: string) => number;
}

export function createCooldowns(now: () => number = () => Date.now()): Cooldowns & { clear: () => void } {
  const waits = new Map<string, { end: number; length: number }>();
  return {
    start: (key, seconds) => void waits.set(key, { end: now() + seconds * 1000, length: seconds * 1000 }),
    left: (key) => Math.max(0, Math.ceil(((waits.get(key)?.end ?? 0) - now()) / 1000)),
    msLeft: (key) => Math.max(0, (waits.get(key)?.end ?? 0) - now()),
    share: (key) => {
      const wait = waits.get(key);
      if (!wait || wait.length <= 0) return 0;
      return Math.min(1, Math.max(0, (wait.end - now()) / wait.length));
    },
    clear: () => waits.clear(),
  };
}

const PalsContext = createContext<Pals | null>(null);

const activity = (friend: Friend) => friend.lastMessageAt || friend.since || '';
export const sortFriends = (friends: Friend[]) => [...friends].sort((a, b) => (activity(b) > activity(a) ? 1 : activity(b) < activity(a) ? -1 : 0));

const CLEARING = new Set(['social_requires_account', 'social_disabled', 'unauthorized']);
const SILENT = new Set(['social_disabled', 'social_requires_account', 'unauthorized']);

export function PalsProvider(props: { children?: ComponentChildren }) {
  const { app, flags, api, registered } = useStore();
  const enabled = registered && flags['social_enabled'] !== false;
  const token = app?.account?.token ?? null;
  const [social, setSocial] = useState<SocialRecord | null>(null);
  const [load, setLoad] = useState<Pals['load']>('idle');
  const [errorCode, setErrorCode] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [status, setStatus] = useState<Pals['status']>(null);
  const generation = useRef(0);
  const running = useRef<Promise<void> | null>(null);
  // Counts the page's own changes to the record (a declined request leaves at once): an answer
  // to a fetch that started before one of them is older than what the page shows.
  const patches = useRef(0);
  const active = useRef<string | null>(null);
  const listeners = useRef(new Set<(message: PalMessage) => void>());
  const lastUnlocked = useRef<string | null>(null);
  const cooldowns = useMemo(() => createCooldowns(), []);
  const live = useRef({ social, load });
  live.current = { social, load };

  const refresh = useCallback((): Promise<void> => {
    if (running.current) return running.current;
    const run = generation.current;
    const patchesAtStart = patches.current;
    let stale = false;
    if (live.current.load !== 'ready') setLoad('loading');
    running.current = (async () => {
      try {
        const record = (await api.social()) as SocialRecord;
        if (run !== generation.current) return;
        if (patches.current !== patchesAtStart) {
          stale = true;
          return;
        }
        setSocial({ ...record, friends: sortFriends(record.friends ?? []) });
        setError(null);
        setErrorCode(null);
        setLoad('ready');
        const unlocked = JSON.stringify(record.me?.unlockedAccessories ?? []);
        if (unlocked !== lastUnlocked.current) {
          lastUnlocked.current = unlocked;
          void bridge.setSettings({ unlockedAccessories: record.me?.unlockedAccessories ?? [] }).catch(() => {});
        }
      } catch (failure) {
        if (run !== generation.current) return;
        const code = isApiError(failure)
          ? failure.isNetwork ? 'network' : failure.status === 401 ? 'unauthorized' : failure.code
          : 'unknown';
        setError(failure);
        setErrorCode(code);
        const cleared = CLEARING.has(code);
        if (cleared) setSocial(null);
        if (code === 'unauthorized' || code === 'social_requires_account') void bridge.palsRefresh().catch(() => {});
        setLoad(live.current.load === 'ready' && !cleared ? 'ready' : 'error');
      } finally {
        running.current = null;
      }
      if (stale) await refresh();
    })();
    return running.current;
  }, [api]);

  useEffect(() => {
    generation.current += 1;
    running.current = null;
    setSocial(null);
    setLoad('idle');
    setError(null);
    setErrorCode(null);
    setStatus(null);
    active.current = null;
    cooldowns.clear();
    if (!enabled) return;
    void refresh();
    bridge.palsStatus().then((value) => setStatus(value as Pals['status']), () => {});
  }, [enabled, token]);

  useEffect(() => {
    let gone = false;
    const stops: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) => void promise.then((stop) => (gone ? stop() : stops.push(stop)));
    keep(
      listen<PalMessage>(EVENTS.palsMessage, (message) => {
        for (const listener of listeners.current) {
          try {
            listener(message);
          } catch (failure) {
            console.warn('[pals] message listener failed', (failure as Error)?.name);
          }
        }
        const current = live.current.social;
        const mine = current?.me?.id;
        const other = message.from?.id === mine ? message.toId : message.from?.id;
        if (!current || !current.friends.some((friend) => friend.id === other)) {
          void refresh();
          return;
        }
        const visible = document.visibilityState === 'visible';
        setSocial({
          ...current,
          friends: sortFriends(
            current.friends.map((friend) =>
              friend.id !== other
                ? friend
                : {
                    ...friend,
                    lastMessageAt: message.createdAt ?? friend.lastMessageAt,
                    unread: (friend.unread ?? 0) + (message.from?.id === mine || (active.current === other && visible) ? 0 : 1),
                  },
            ),
          ),
        });
      }),
    );
    keep(
      listen<Pals['status']>(EVENTS.palsStatus, (value) => {
        setStatus(value);
        const current = live.current.social;
        if (current && value?.pendingRequests !== (current.incoming?.length ?? 0)) void refresh();
      }),
    );
    return () => {
      gone = true;
      for (const stop of stops) stop();
    };
  }, []);

  const badge = useMemo(() => {
    if (!enabled || (errorCode && SILENT.has(errorCode))) return 0;
    if (social) return (social.incoming?.length ?? 0) + social.friends.reduce((sum, friend) => sum + (friend.unread ?? 0), 0);
    return status?.pendingRequests ?? 0;
  }, [enabled, errorCode, social, status]);

  const value: Pals = {
    social,
    load,
    errorCode,
    error,
    refresh,
    patchSocial: (change) => {
      patches.current += 1;
      setSocial((current) => (current ? change(current) : current));
    },
    status,
    badge,
    setActiveFriend: (id) => {
      active.current = id;
    },
    subscribe: (listener) => {
      listeners.current.add(listener);
      return () => listeners.current.delete(listener);
    },
    cooldowns,
  };
  return <PalsContext.Provider value={value}>{props.children}</PalsContext.Provider>;
}

export function usePals(): Pals {
  const value = useContext(PalsContext);
  if (!value) throw new Error('PalsProvider missing');
  return value;
}
