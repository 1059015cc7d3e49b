// The home page: greeting, what is on the screen, news, the seasonal shelf and the rows of the
// catalogue or the web service.
import { useEffect, useState } from 'preact/hooks';
import { bridge, fileUrl, trackSafe } from '../bridge/boot';
import { catalogHome, seasonalOfRemoteHome, seasonalOverride, withOfflineFallback } from '../catalog/catalog';
import type { AssetTag, CategoryRecord, HomeShelves, SeasonalShelf } from '../catalog/types';
import { errorText } from '../api/errors';
import { useAsync } from '../helpers/use_async';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { PAGE_VERSION } from '../version';
import { CardRow, EmptyState, OfflinePill } from './parts/cards';
import { Snowfall } from './parts/snowfall';

export const WHATS_NEW_KEY = 'tumbleby.whatsNewSeen';
const SEASONAL_KEYS = ['new-year', 'halloween', 'valentines', 'cumhuriyet', '10-kasim'];

export function greetingKey(hour: number): string {
  if (hour < 5) return 'home.greeting.night';
  if (hour < 12) return 'home.greeting.morning';
  if (hour < 18) return 'home.greeting.afternoon';
  return 'home.greeting.evening';
}

function readSeen(): string | null {
  try {
    return globalThis.localStorage?.getItem(WHATS_NEW_KEY) ?? null;
  } catch {
    return null;
  }
}

export default function HomeView() {
  const { t, locale } = useI18n();
  const store = useStore();
  const { app, online, api, dataVersion, navigate, flags } = store;

  useEffect(() => void trackSafe('discover_viewed', null, { section: 'home' }), []);

  const home = useAsync(async () => {
    const result = await withOfflineFallback<HomeShelves>(online, () => api.home() as Promise<HomeShelves>, () => catalogHome(locale));
    if (!result.offline) result.data.seasonal = await seasonalOfRemoteHome(result.data.seasonal, locale);
    return result;
  }, [dataVersion, locale, online]);

  if (home.error && !home.data) {
    return (
      <EmptyState
        emoji="🫥"
        title={t('home.errorTitle')}
        body={errorText(home.error, locale)}
        action={{ label: t('common.retry'), onClick: home.reload }}
      />
    );
  }
  const data = home.data?.data;
  const offline = home.data?.offline ?? false;
  const placed = app?.overlays ?? [];
  const showSeasonal =
    (data?.seasonal?.assets.length ?? 0) > 0 && (flags['seasonal_events_enabled'] !== false || seasonalOverride() !== 'auto');
  const categories = (data?.categories ?? []).filter((category: CategoryRecord) => !offline || category.assetCount > 0);

  return (
    <div class="view home">
      <AnnouncementBanner />
      <section class="hero">
        <p class="kicker">{t(greetingKey(new Date().getHours()))}</p>
        <h1>{t(placed.length > 0 ? 'home.title' : 'home.titleFirst')}</h1>
        <OfflinePill offline={offline} />
        <button type="button" class="button" onClick={() => navigate('create')}>
          {t('home.uploadOwn')}
        </button>
      </section>
      <OnScreenStrip />
      <WhatsNew />
      {showSeasonal ? <SeasonalShelfView shelf={data!.seasonal!} /> : null}
      {home.loading || (data?.featured.length ?? 0) > 0 ? (
        <section class="shelf">
          <h2>{t('home.v2.picks')}</h2>
          <p class="sub">{t('home.v2.picksSub')}</p>
          <CardRow items={data?.featured} loading={home.loading} size="large" />
        </section>
      ) : null}
      <nav class="chips" aria-label={t('nav.categories')}>
        {categories.map((category) => (
          <button key={category.slug} type="button" class="chip" onClick={() => navigate(`category:${category.slug}`)}>
            {category.emoji} {category.name}
          </button>
        ))}
      </nav>
      <Shelf title={t('home.trending')} more={() => navigate('trending')} moreLabel={t('common.seeAll')}>
        <CardRow items={data?.trending} loading={home.loading} />
      </Shelf>
      <Shelf title={t('home.fresh')} more={() => navigate('new')} moreLabel={t('common.seeAll')}>
        <CardRow items={data?.newest} loading={home.loading} />
      </Shelf>
      <Shelf title={t('home.mostUsed')} more={() => navigate('discover')} moreLabel={t('home.discoverMore')}>
        <CardRow items={data?.mostUsed} loading={home.loading} />
      </Shelf>
      {(data?.popularTags.length ?? 0) > 0 ? (
        <section class="shelf">
          <h2>{t('home.popularTags')}</h2>
          <div class="chips">
            {data!.popularTags.map((tag: AssetTag) => (
              <button key={tag.slug} type="button" class="chip" onClick={() => navigate(`tag:${tag.slug}`)}>
                #{tag.name}
              </button>
            ))}
          </div>
        </section>
      ) : null}
    </div>
  );
}

function Shelf(props: { title: string; more: () => void; moreLabel: string; children: preact.ComponentChildren }) {
  return (
    <section class="shelf">
      <header class="shelf-head">
        <h2>{props.title}</h2>
        <button type="button" class="link" onClick={props.more}>
          {props.moreLabel}
        </button>
      </header>
      {props.children}
    </section>
  );
}

function AnnouncementBanner() {
  const { t } = useI18n();
  const { app, setApp } = useStore();
  const first = app?.announcements?.[0];
  if (!app || !first) return null;
  const act = (action: 'open' | 'dismiss') => {
    setApp({ ...app, announcements: (app.announcements ?? []).filter((item) => item.id !== first.id) });
    void bridge.announcementAction(first.id, action).catch(() => {});
  };
  return (
    <section class="announcement" aria-label={t('announce.aria')}>
      <span class="announcement-emoji" aria-hidden="true">{first.emoji || '📣'}</span>
      <div>
        <p class="kicker">{t('announce.kicker')}</p>
        <h2>{first.title}</h2>
        {first.body ? <p>{first.body}</p> : null}
      </div>
      {first.ctaTarget ? (
        <button type="button" class="button primary" onClick={() => act('open')}>
          {first.ctaLabel || t('announce.open')}
        </button>
      ) : null}
      <button type="button" class="dialog-close" aria-label={t('common.dismiss')} onClick={() => act('dismiss')}>
        ×
      </button>
    </section>
  );
}

const STARTER_SPRITES = ['pal-idle.svg', 'cat-idle.svg', 'robot-idle.svg', 'dog-idle.svg'];

function OnScreenStrip() {
  const { t } = useI18n();
  const { app, navigate } = useStore();
  const placed = app?.overlays ?? [];
  if (placed.length === 0) {
    return (
      <section class="onscreen-strip empty">
        <div class="sprites" aria-hidden="true">
          {STARTER_SPRITES.map((sprite) => (
            <img key={sprite} src={fileUrl(`seed/${sprite}`)} alt="" />
          ))}
        </div>
        <div>
          <h2>{t('home.v2.emptyTitle')}</h2>
          <p>{t('home.v2.emptyBody')}</p>
        </div>
        <button type="button" class="button primary" onClick={() => navigate('discover')}>
          {t('home.v2.pick')}
        </button>
      </section>
    );
  }
  return (
    <section class="onscreen-strip">
      <h2>{t('home.v2.count', { count: placed.length })}</h2>
      <div class="strip-thumbs">
        {placed.slice(0, 6).map((overlay) => (
          <button key={overlay.id} type="button" class="strip-thumb" onClick={() => navigate('onscreen')}>
            <img
              src={fileUrl(overlay.source?.thumbnailUrl ?? '')}
              alt={overlay.source?.name ?? ''}
              class={overlay.flags?.mirror ? 'mirrored' : ''}
            />
          </button>
        ))}
        {placed.length > 6 ? <span class="strip-more">+{placed.length - 6}</span> : null}
      </div>
      <button type="button" class="button" onClick={() => navigate('onscreen')}>
        {t('home.v2.manage')}
      </button>
      <button type="button" class="button primary" onClick={() => navigate('discover')}>
        {t('home.v2.add')}
      </button>
    </section>
  );
}

function WhatsNew() {
  const { t } = useI18n();
  const { app, navigate } = useStore();
  const [seen, setSeen] = useState(readSeen);
  if (!app || seen === PAGE_VERSION) return null;
  const close = () => {
    try {
      globalThis.localStorage?.setItem(WHATS_NEW_KEY, PAGE_VERSION);
    } catch {
      // Not kept: the panel shows again next time.
    }
    setSeen(PAGE_VERSION);
  };
  return (
    <section class="whats-new">
      <header class="shelf-head">
        <h2>{t('home.news.title')}</h2>
        <button type="button" class="dialog-close" aria-label={t('home.news.dismiss')} onClick={close}>
          ×
        </button>
      </header>
      <div class="news-items">
        <div class="news-item">
          <h3>{t('home.news.wpTitle')}</h3>
          <p>{t('home.news.wpBody')}</p>
          <button type="button" class="link" onClick={() => navigate('wallpapers')}>{t('home.news.wpCta')}</button>
        </div>
        <div class="news-item">
          <h3>{t('home.news.s4Title')}</h3>
          <p>{t('home.news.s4Body')}</p>
          <button type="button" class="link" onClick={() => navigate('settings:seasons')}>{t('home.news.s4Cta')}</button>
        </div>
        <div class="news-item">
          <h3>{t('home.news.decorTitle')}</h3>
          <p>{t('home.news.decorBody')}</p>
          <button type="button" class="link" onClick={() => navigate('tag:dekor')}>{t('home.news.decorCta')}</button>
        </div>
      </div>
    </section>
  );
}

function SeasonalShelfView(props: { shelf: SeasonalShelf }) {
  const { t } = useI18n();
  const { navigate } = useStore();
  const group = SEASONAL_KEYS.includes(props.shelf.key) ? props.shelf.key : 'generic';
  return (
    <section class={`shelf seasonal seasonal-${group}`}>
      {group !== '10-kasim' ? (
        <Snowfall />
      ) : null}
      <header class="shelf-head">
        <div>
          <p class="kicker">
            {props.shelf.emoji} {t(`seasonal.${group}.kicker`)}
          </p>
          <h2>{t(`seasonal.${group}.title`, { title: props.shelf.title })}</h2>
          <p class="sub">{t(`seasonal.${group}.sub`)}</p>
        </div>
        <button type="button" class="link" onClick={() => navigate('category:seasonal')}>
          {t('common.seeAll')}
        </button>
      </header>
      <CardRow items={props.shelf.assets} />
    </section>
  );
}
