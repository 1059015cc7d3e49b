// The one shared store of the library page: the native state, flags, reachability of the web
// service, the anonymous sign-in, routing and the asset operations every view uses.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { EVENTS } from '../../bridge/events';
import { DEFAULT_FLAGS } from '../../shared/flags';
import type { Language } from '../../shared/language';
import { createApiClient, isApiError } from '../api/client';
import { errorText } from '../api/errors';
import { bridge, fileUrl, listen, trackSafe } from '../bridge/boot';
import {
  catalogEntryToDetail,
  findCatalogEntry,
  loadCatalog,
  notFound,
} from '../catalog/catalog';
import { confirmed, favoriteAlreadySettled, merged, readFavorites, toggled, writeFavorites, type FavoritesStore } from '../catalog/favorites';
import { assetToGif, assetToSource, gifToSource, withDownloadFallback } from '../catalog/sources';
import type { AssetDetail, AssetSummary, GifItem, OverlaySource } from '../catalog/types';
import { storedLocale, translate, useI18n } from '../i18n';
import { deviceAuthRetrySec, healthRetrySec, INITIAL_HISTORY, navigateAction, popRoute, pushRoute } from '../routes';
import { useConfirm } from './confirm';
import { applyTheme, storeTheme } from '../look/document_look';
import { loadScene } from '../views/scene_loading';
import { useToasts } from './toasts';
import type { Store } from './store_interface';
import type { PlacedCharacter, StateSnapshot } from './types';

// Until the native state arrives, a development build talks to a service on loopback; a release
// build has no address to fall back to (the native state always carries one).
export const DEV_API_BASE = __TUMBLEBY_DEVELOPMENT__ ? 'http://127.0.0.1:4000' : '';
export const DEV_WEB_BASE = __TUMBLEBY_DEVELOPMENT__ ? 'http://127.0.0.1:3000' : '';

const StoreContext = createContext<Store | null>(null);

const BLOCKED = /couldn't download|certificate|tls|ssl|proxy|dns|connect|timed out|failed to fetch|network/i;
const SESSION_REFRESH_FIRST_MS = 15_000;
const SESSION_REFRESH_EVERY_MS = 6 * 60 * 60 * 1000;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

interface DeviceSignIn {
  token?: string;
  user?: { id?: string; email?: string | null; username?: string | null; isAnonymous?: boolean; profile?: { username?: string | null } };
}

function platformName(): string {
  const agent = globalThis.navigator?.userAgent ?? '';
  if (/Macintosh|Mac OS X/.test(agent)) return 'macos';
  if (/Windows/.test(agent)) return 'windows';
  return 'linux';
}

export function StoreProvider(props: { children?: ComponentChildren }) {
  const { locale, setLocale } = useI18n();
  const toasts = useToasts();
  const confirm = useConfirm();
  const [app, setAppState] = useState<StateSnapshot | null>(null);
  const [flags, setFlags] = useState<Record<string, boolean>>({ ...DEFAULT_FLAGS });
  const [online, setOnline] = useState<boolean | null>(null);
  const [dataVersion, setDataVersion] = useState(0);
  const [history, setHistory] = useState<readonly string[]>(INITIAL_HISTORY);
  const [replaceTarget, setReplaceTarget] = useState<PlacedCharacter | null>(null);
  const [countdownTarget, setCountdownTarget] = useState<PlacedCharacter | null>(null);
  const [detail, setDetail] = useState<AssetSummary | null>(null);
  const [gifDetail, setGifDetail] = useState<GifItem | null>(null);
  const [favorites, setFavorites] = useState<FavoritesStore>(() => readFavorites());
  const [gifStatus, setGifStatus] = useState<boolean | null>(null);
  const [emailEnabled, setEmailEnabled] = useState(false);
  const mainRef = useRef<HTMLElement | null>(null);

  // Callbacks given to the client and to timers read the newest values through these.
  const live = useRef({ app, online, locale, replaceTarget, favorites });
  live.current = { app, online, locale, replaceTarget, favorites };
  const apiIds = useRef(new Map<string, string>());
  const dropped = useRef<string | null>(null);

  const setApp = useCallback((next: StateSnapshot | null) => setAppState(next), []);
  const bumpData = useCallback(() => setDataVersion((value) => value + 1), []);

  const refreshState = useCallback(async () => {
    const state = await bridge.getState<StateSnapshot>();
    setAppState(state);
  }, []);

  const api = useMemo(
    () =>
      createApiClient({
        baseUrl: () => live.current.app?.settings?.apiBaseUrl || DEV_API_BASE,
        token: () => live.current.app?.account?.token ?? null,
        locale: () => live.current.locale,
        appVersion: () => live.current.app?.appVersion?.replace(/-dev$/, '') ?? null,
        onNetwork: (reachable) => {
          if (!reachable && live.current.online === true) setOnline(false);
        },
        onUnauthorized: (code, rejected) => {
          if (code !== 'invalid_token') return;
          const signOut = async () => {
            await bridge.setAccount({ token: null, userId: null, email: null, username: null, isAnonymous: true });
            await refreshState();
          };
          // Only the token still held is dropped, once: a late answer to a request made with an
          // older token must not sign out the session that replaced it.
          const account = live.current.app?.account;
          if (account?.token !== rejected || dropped.current === rejected) return;
          if (account.isAnonymous) {
            dropped.current = rejected;
            void signOut().catch(() => {});
            return;
          }
          setTimeout(() => {
            if (live.current.app?.account?.token !== rejected || dropped.current === rejected) return;
            dropped.current = rejected;
            void signOut()
              .then(() => toasts.info(translate(live.current.locale, 'account.sessionEnded')))
              .catch(() => {});
          }, 1_500);
        },
      }),
    [],
  );

  // Native state, events and flags.
  useEffect(() => {
    let gone = false;
    const stops: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      void promise.then((stop) => (gone ? stop() : stops.push(stop)));

    keep(
      listen<StateSnapshot>(EVENTS.state, (payload) => {
        const current = live.current.app;
        if (!current || payload.accountRev !== current.accountRev) {
          void refreshState().catch((error: unknown) => console.warn('get_state failed', error));
          return;
        }
        const token = current.account?.token ?? null;
        setAppState({ ...payload, account: payload.account ? { ...payload.account, token } : payload.account });
      }),
    );
    keep(listen(EVENTS.update, (payload) => setAppState((current) => (current ? { ...current, update: payload as StateSnapshot['update'] } : current))));
    Promise.resolve()
      .then(() => bridge.getState<StateSnapshot>())
      .then((state) => !gone && setAppState(state))
      .catch((error: unknown) => console.warn('get_state failed', error));
    void loadCatalog().catch(() => {});
    Promise.resolve()
      .then(() => bridge.getFlags())
      .then((map) => !gone && map && setFlags((current) => ({ ...current, ...map })))
      .catch(() => {});
    void trackSafe('library_opened');
    return () => {
      gone = true;
      for (const stop of stops) stop();
    };
  }, []);

  // Reachability of the web service.
  const apiBaseUrl = app?.settings?.apiBaseUrl ?? '';
  useEffect(() => {
    if (!apiBaseUrl) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let failures = 0;
    const cameBack = () => {
      if (live.current.online !== true) {
        setOnline(true);
        bumpData();
      }
    };
    const check = async () => {
      try {
        const answer = await api.health();
        if (stopped) return;
        setEmailEnabled(answer?.email === true);
        cameBack();
        failures = 0;
        timer = setTimeout(check, 60_000);
      } catch {
        if (stopped) return;
        if (live.current.online !== false) {
          if (live.current.online === true) bumpData();
          setOnline(false);
        }
        failures += 1;
        timer = setTimeout(check, healthRetrySec(failures) * 1000);
      }
    };
    void check();
    const onOnline = () => void api.health().then(cameBack, () => {});
    window.addEventListener('online', onOnline);
    return () => {
      stopped = true;
      clearTimeout(timer);
      window.removeEventListener('online', onOnline);
    };
  }, [apiBaseUrl]);

  // Flags of the web service.
  useEffect(() => {
    if (online !== true) return;
    api.flags().then(
      (answer) => answer?.flags && setFlags((current) => ({ ...current, ...answer.flags })),
      () => {},
    );
  }, [online, dataVersion]);

  // Anonymous sign-in for every installation.
  const token = app?.account?.token ?? null;
  const [authFailures, setAuthFailures] = useState(0);
  const [authWaiting, setAuthWaiting] = useState(false);
  const authRunning = useRef(false);
  useEffect(() => {
    if (online !== true || !app || token || authRunning.current || authWaiting) return;
    authRunning.current = true;
    api
      .authDevice({
        installId: app.installId ?? '',
        platform: platformName(),
        appVersion: app.appVersion ?? '',
        locale: globalThis.navigator?.language ?? locale,
      })
      .then(async (answer) => {
        const { token: issued, user = {} } = (answer ?? {}) as DeviceSignIn;
        await bridge.setAccount({
          token: issued ?? null,
          userId: user.id ?? null,
          email: user.email ?? null,
          username: user.profile?.username ?? user.username ?? null,
          isAnonymous: user.isAnonymous ?? true,
        });
        await refreshState();
        bumpData();
        setAuthFailures(0);
      })
      .catch((error: unknown) => {
        console.warn('device auth failed', error);
        const failures = authFailures + 1;
        setAuthFailures(failures);
        setAuthWaiting(true);
        setTimeout(() => setAuthWaiting(false), deviceAuthRetrySec(failures) * 1000);
      })
      .finally(() => {
        authRunning.current = false;
      });
  }, [online, app, token, authWaiting]);

  // Session refresh.
  useEffect(() => {
    if (online !== true || !token) return;
    const refresh = () => {
      const started = live.current.app?.account?.token;
      api.refreshSession().then(
        async (answer) => {
          const account = live.current.app?.account;
          if (!answer?.token || !account || account.token !== started) return;
          await bridge.setAccount({ ...account, token: answer.token });
          await refreshState();
        },
        () => {},
      );
    };
    let every: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      refresh();
      every = setInterval(refresh, SESSION_REFRESH_EVERY_MS);
    }, SESSION_REFRESH_FIRST_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [online, token]);

  // A change of account identity tells the native friends loop to start over.
  const registered = Boolean(token) && app?.account?.isAnonymous === false;
  const identity = app ? (registered ? `user:${token}` : 'anon') : null;
  const lastIdentity = useRef<string | null>(null);
  useEffect(() => {
    if (identity === null) return;
    if (lastIdentity.current !== null && lastIdentity.current !== identity) void bridge.palsRefresh().catch(() => {});
    lastIdentity.current = identity;
  }, [identity]);

  // GIF search availability.
  useEffect(() => {
    if (online !== true) return;
    api.gifStatus().then(
      (answer) => setGifStatus(answer?.enabled === true),
      () => setGifStatus(false),
    );
  }, [online]);
  const gifsEnabled = flags['gif_search_enabled'] === false ? false : online === true ? gifStatus : null;

  // The page follows the settings' language; every later change of language asks for fresh data.
  const settingsLocale = app?.settings?.locale;
  useEffect(() => {
    if ((settingsLocale === 'tr' || settingsLocale === 'en') && settingsLocale !== locale) setLocale(settingsLocale);
  }, [settingsLocale]);
  const firstLocale = useRef(true);
  useEffect(() => {
    if (firstLocale.current) firstLocale.current = false;
    else bumpData();
  }, [locale]);
  const changeLocale = useCallback(
    (language: Language) => {
      setLocale(language);
      setAppState((current) => (current ? { ...current, settings: { ...current.settings, locale: language } } : current));
      void bridge.setSettings({ locale: language }).catch(() => {});
    },
    [setLocale],
  );

  // Theme.
  // Until the native state arrives the page keeps the theme it painted first with.
  const theme = app?.settings?.theme;
  useLayoutEffect(() => {
    if (theme === undefined) return;
    const chosen = theme === 'light' || theme === 'dark' ? theme : 'system';
    applyTheme(chosen);
    storeTheme(chosen);
  }, [theme]);

  const navigate = useCallback((route: string) => {
    setHistory((current) => pushRoute(current, route));
    mainRef.current?.scrollTo?.({ top: 0 });
  }, []);
  const goBack = useCallback(() => setHistory(popRoute), []);

  const resolveApiId = useCallback(async (asset: Pick<AssetSummary, 'id' | 'slug'>) => {
    if (!asset.id.startsWith('seed:')) return asset.id.startsWith('local:') || asset.id.startsWith('giphy:') ? null : asset.id;
    const known = apiIds.current.get(asset.slug);
    if (known) return known;
    if (live.current.online !== true) return null;
    try {
      const remote = (await api.asset(asset.slug)) as AssetSummary;
      apiIds.current.set(asset.slug, remote.id);
      return remote.id;
    } catch {
      return null;
    }
  }, []);

  const getDetail = useCallback(async (slug: string): Promise<AssetDetail> => {
    const file = await loadCatalog().catch(() => null);
    const entry = file ? findCatalogEntry(slug) : null;
    if (live.current.online === true) {
      try {
        const remote = (await api.asset(slug)) as AssetDetail;
        if (remote?.id) apiIds.current.set(slug, remote.id);
        return remote;
      } catch (error) {
        if (!(isApiError(error) && error.isNetwork && entry)) throw error;
      }
    }
    if (!entry || !file) throw notFound();
    return catalogEntryToDetail(entry, file, live.current.locale);
  }, []);

  const cacheFile = (bytes: Uint8Array, url: string) => bridge.cacheRemoteFile(bytes, url);

  const addSource = useCallback(async (source: OverlaySource, via: string, extra: Record<string, unknown> = {}) => {
    const language = live.current.locale;
    const thumb = source.thumbnailUrl ? fileUrl(source.thumbnailUrl) : undefined;
    try {
      const target = live.current.replaceTarget;
      if (target) {
        const result = await withDownloadFallback(source, () => bridge.replaceOverlaySource(target.id, source), cacheFile);
        setReplaceTarget(null);
        toasts.success(translate(language, 'toast.swapped', { name: source.name }), { thumb });
        await refreshState().catch(() => {});
        return result;
      }
      const input: Record<string, unknown> = { source, via };
      for (const key of ['displayId', 'position', 'size', 'petMode']) if (extra[key] !== undefined) input[key] = extra[key];
      const placed = (await withDownloadFallback(source, () => bridge.addOverlay(input), cacheFile)) as { id?: string } | null;
      toasts.success(translate(language, 'toast.onScreen', { name: source.name }), {
        thumb,
        action: {
          label: translate(language, 'common.undo'),
          onClick: () => {
            if (!placed?.id) return;
            bridge.removeOverlay(placed.id).then(
              () => refreshState().catch(() => {}),
              () => toasts.error(translate(language, 'toast.removeFailed')),
            );
          },
        },
      });
      if (!/^(seed|local|giphy):/.test(source.assetId)) void api.use(source.assetId, { action: 'add', source: via }).catch(() => {});
      await refreshState().catch(() => {});
      return placed;
    } catch (error) {
      const text = messageOf(error);
      if (BLOCKED.test(text)) {
        console.warn('[add] download failed', error);
        toasts.error(translate(language, 'toast.addBlocked', { name: source.name }));
      } else {
        toasts.error(translate(language, 'toast.addFailed', { name: source.name, error: errorText(error, language) }));
      }
      return null;
    }
  }, []);

  const addGif = useCallback(async (gif: GifItem, via = 'library') => {
    const result = await addSource(gifToSource(gif, translate(live.current.locale, 'gifs.untitled')), via);
    if (result) void api.gifUse(gif.id, 'add').catch(() => {});
    return result;
  }, []);

  const addToScreen = useCallback(async (asset: AssetSummary, via = 'library', extra: Record<string, unknown> = {}) => {
    if (asset.id.startsWith('giphy:')) return addGif(assetToGif(asset), via);
    let full: AssetDetail;
    try {
      full = asset['character'] && asset['files'] ? (asset as AssetDetail) : await getDetail(asset.slug);
    } catch (error) {
      const language = live.current.locale;
      toasts.error(translate(language, 'toast.addFailed', { name: asset.name, error: errorText(error, language) }));
      return null;
    }
    return addSource(assetToSource(full), via, extra);
  }, []);

  // Favourites: kept locally at once, confirmed by the web service when it can be reached.
  const saveFavorites = (next: FavoritesStore) => {
    live.current.favorites = next;
    setFavorites(next);
    writeFavorites(next);
  };
  const isFavorite = useCallback((asset: AssetSummary) => asset.slug in favorites.items, [favorites]);
  const toggleFavorite = useCallback((asset: AssetSummary) => {
    const { store, on } = toggled(live.current.favorites, asset);
    saveFavorites(store);
    void trackSafe(on ? 'favorite_added' : 'favorite_removed', asset.id);
    if (on) toasts.success(translate(live.current.locale, 'toast.favorited', { name: asset.name }), { durationMs: 2_200 });
    if (live.current.online !== true || !live.current.app?.account?.token) return;
    void resolveApiId(asset).then(async (id) => {
      if (!id) return;
      try {
        await api.favorite(id, on);
        saveFavorites(confirmed(live.current.favorites, asset.slug, on));
      } catch {
        // Stays pending; the next synchronisation tries again.
      }
    });
  }, []);
  useEffect(() => {
    if (online !== true || !token) return;
    let stopped = false;
    void (async () => {
      for (const [slug, on] of Object.entries(live.current.favorites.pending)) {
        const asset = live.current.favorites.items[slug] ?? { id: `seed:${slug}`, slug };
        // A change leaves `pending` only once the service has taken it; until then the rebuild
        // below keeps the favourite. A built-in the service does not know never gets an id and
        // so stays a favourite of this installation.
        const id = await resolveApiId(asset);
        if (stopped) return;
        if (!id) continue;
        try {
          await api.favorite(id, on);
        } catch (error) {
          if (isApiError(error) && error.isNetwork) return;
          if (!isApiError(error) || !favoriteAlreadySettled(error.status, on)) continue;
        }
        const pending = { ...live.current.favorites.pending };
        delete pending[slug];
        saveFavorites({ ...live.current.favorites, pending });
      }
      try {
        const answer = (await api.myFavorites(1, 60)) as { items?: AssetSummary[] };
        if (!stopped && Array.isArray(answer?.items)) saveFavorites(merged(live.current.favorites, answer.items));
      } catch {
        // The local list stays as it is.
      }
    })();
    return () => {
      stopped = true;
    };
  }, [online, token, dataVersion]);

  const openDetail = useCallback((asset: AssetSummary) => {
    if (asset.id.startsWith('giphy:')) setGifDetail(assetToGif(asset));
    else setDetail(asset);
  }, []);

  // Requests of the native side to show something.
  useEffect(() => {
    let gone = false;
    const stops: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) => void promise.then((stop) => (gone ? stop() : stops.push(stop)));
    const placed = async (id: string) => {
      let state = live.current.app;
      try {
        state = await bridge.getState<StateSnapshot>();
        setAppState(state);
      } catch {
        // The state already held will do.
      }
      return state?.overlays?.find((overlay) => overlay.id === id) ?? null;
    };
    const failed = (error: unknown) => toasts.error(errorText(error, storedLocale()));
    keep(
      listen<{ view?: unknown }>(EVENTS.navigate, (payload) => {
        const action = navigateAction(payload?.view);
        if (action.kind === 'route') navigate(action.route);
        else if (action.kind === 'replace') {
          void placed(action.id).then((found) => {
            if (!found) return;
            setReplaceTarget(found);
            navigate('discover');
          });
        } else if (action.kind === 'countdown') {
          void placed(action.id).then((found) => found && setCountdownTarget(found));
        } else if (action.kind === 'asset') {
          getDetail(action.slug).then(setDetail, failed);
        }
      }),
    );
    keep(
      listen<{ kind?: string; slug?: string }>(EVENTS.deepLink, (payload) => {
        const slug = String(payload?.slug ?? '');
        if (payload?.kind === 'gif') {
          api.gif(slug).then((gif) => setGifDetail(gif as GifItem), failed);
        } else if (payload?.kind === 'scene') {
          api.scene(slug).then(async (scene: any) => {
            const language = storedLocale();
            const count = Array.isArray(scene?.items) ? scene.items.length : 0;
            const yes = await confirm({
              title: translate(language, 'scene.deepLinkTitle', { name: scene?.name ?? '' }),
              body: translate(language, 'scene.deepLinkBody', { count }),
              confirmLabel: translate(language, 'scene.deepLinkConfirm'),
            });
            if (!yes) return;
            await loadScene(slug, scene ?? {}, { app: live.current.app, getDetail, api, refreshState }, language, toasts);
            navigate('onscreen');
          }, failed);
        } else {
          getDetail(slug).then(setDetail, failed);
        }
      }),
    );
    return () => {
      gone = true;
      for (const stop of stops) stop();
    };
  }, []);

  const route = history[history.length - 1] ?? 'home';
  const value: Store = {
    app,
    flags,
    online,
    dataVersion,
    api,
    route,
    navigate,
    goBack,
    replaceTarget,
    setReplaceTarget,
    countdownTarget,
    setCountdownTarget,
    detail,
    openDetail,
    closeDetail: () => setDetail(null),
    favorites,
    isFavorite,
    toggleFavorite,
    getDetail,
    resolveApiId,
    addToScreen,
    addSource,
    addGif,
    refreshState,
    registered,
    setApp,
    locale,
    changeLocale,
    bumpData,
    gifsEnabled,
    emailEnabled,
    gifDetail,
    openGif: setGifDetail,
    closeGif: () => setGifDetail(null),
    mainRef,
  };
  return <StoreContext.Provider value={value}>{props.children}</StoreContext.Provider>;
}

export function useStore(): Store {
  const value = useContext(StoreContext);
  if (!value) throw new Error('StoreProvider missing');
  return value;
}
