// The desktop wallpaper scenes of the web service: browse them by collection, preview their
// times of day, put one on every screen, and bring the user's own picture back.
import { useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge, fileUrl } from '../bridge/boot';
import { Dialog } from '../frame/dialog';
import { useAsync } from '../helpers/use_async';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import {
  COLLECTIONS,
  currentSeason,
  fullImageUrl,
  sheetStart,
  shownTime,
  timeOfDay,
  wallpaperName,
  type Wallpaper,
  type WallpaperPick,
} from './wallpaper_times';

const COLLECTION_LABELS: Readonly<Record<string, string>> = {
  winter: 'settings.weatherWinter',
  spring: 'settings.weatherSpring',
  summer: 'settings.weatherSummer',
  autumn: 'settings.weatherAutumn',
  worlds: 'wallpapers.worlds',
  moments: 'wallpapers.moments',
  flowers: 'wallpapers.flowers',
  nature: 'wallpapers.nature',
};
const TIME_ICONS: Readonly<Record<string, string>> = { dawn: '🌅', day: '☀️', sunset: '🌇', night: '🌙' };

function WallpaperSheet(props: { wallpaper: Wallpaper; pick: WallpaperPick | null; onClose: () => void }) {
  const { t, locale } = useI18n();
  const toasts = useToasts();
  const { refreshState } = useStore();
  const { wallpaper } = props;
  const now = timeOfDay(new Date());
  const [choice, setChoice] = useState(() => sheetStart(wallpaper, props.pick, now));
  const [busy, setBusy] = useState(false);
  const [fullFailed, setFullFailed] = useState(false);
  const name = wallpaperName(wallpaper, locale);
  const shown = choice.cycle ? shownTime(wallpaper, now) : choice.time;
  const thumb = shown ? (wallpaper.thumbs[shown] ?? '') : '';

  const apply = async () => {
    setBusy(true);
    try {
      await bridge.wallpaperApply(wallpaper.id, choice.cycle, choice.cycle ? 'auto' : (choice.time ?? 'auto'), wallpaper.version ?? null);
      toasts.success(t('wallpapers.applied', { name }));
      await refreshState().catch(() => {});
      props.onClose();
    } catch (error) {
      toasts.error(errorText(error, locale));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={name} onClose={props.onClose} class="wallpaper-sheet">
      <div class="wallpaper-large" style={thumb ? { backgroundImage: `url("${fileUrl(thumb).replace(/["\\]/g, '\\$&')}")` } : undefined}>
        {thumb && !fullFailed ? <img src={fileUrl(fullImageUrl(thumb))} alt={name} onError={() => setFullFailed(true)} /> : null}
        {thumb && fullFailed ? <img src={fileUrl(thumb)} alt={name} /> : null}
      </div>
      <h3>{t('wallpapers.timeOfDay')}</h3>
      <div class="wallpaper-times" role="radiogroup">
        {wallpaper.times.map((time) => (
          <button type="button" role="radio" data-time={time} aria-checked={shown === time} onClick={() => setChoice({ cycle: false, time })}>
            {wallpaper.thumbs[time] ? <img src={fileUrl(wallpaper.thumbs[time])} alt="" loading="lazy" /> : null}
            <span aria-hidden="true">{TIME_ICONS[time] ?? ''}</span>
            <span>{t(`wallpapers.time.${time}`)}</span>
          </button>
        ))}
      </div>
      <label class="switch-row">
        <input type="checkbox" role="switch" name="cycle" checked={choice.cycle} onChange={(event) => setChoice((current) => ({ ...current, cycle: (event.currentTarget as HTMLInputElement).checked }))} />
        <span>
          <strong>{t('wallpapers.cycle')}</strong>
          <small>{t('wallpapers.cycleDesc')}</small>
        </span>
      </label>
      <div class="dialog-actions">
        <button type="button" class="button" disabled={busy} onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary apply" disabled={busy} onClick={() => void apply()}>
          {t('wallpapers.apply')}
        </button>
      </div>
    </Dialog>
  );
}

export default function WallpapersView() {
  const { t, locale } = useI18n();
  const { api, app, online, dataVersion, refreshState } = useStore();
  const toasts = useToasts();
  const [collection, setCollection] = useState<string>(() => currentSeason(new Date()));
  const [open, setOpen] = useState<Wallpaper | null>(null);
  const [restoring, setRestoring] = useState(false);
  const now = timeOfDay(new Date());
  const pickValue = app?.settings?.['wallpaper'];
  const pick = pickValue && typeof pickValue === 'object' && typeof (pickValue as WallpaperPick).id === 'string' ? (pickValue as WallpaperPick) : null;

  const list = useAsync(async () => {
    const answer = (await api.wallpapers()) as { wallpapers?: Wallpaper[] } | null;
    return Array.isArray(answer?.wallpapers) ? answer.wallpapers : [];
  }, [online, dataVersion]);
  const offline = list.error !== null && list.error !== undefined;
  const all = offline ? [] : (list.data ?? []);
  const shown = collection === 'all' ? all : all.filter((wallpaper) => wallpaper.season === collection);

  const restore = async () => {
    setRestoring(true);
    try {
      const restored = await bridge.wallpaperRestore();
      if (restored) toasts.success(t('wallpapers.restored'));
      else toasts.info(t('wallpapers.restoreNone'));
      await refreshState().catch(() => {});
    } catch (error) {
      toasts.error(errorText(error, locale));
    } finally {
      setRestoring(false);
    }
  };

  return (
    <div class="view wallpapers">
      <header class="view-head">
        <h1>{t('nav.wallpapers')}</h1>
        <p class="sub">{t('wallpapers.sub')}</p>
        {pick ? (
          <div class="view-actions">
            <button type="button" class="button restore" disabled={restoring} onClick={() => void restore()}>
              {t('wallpapers.restore')}
            </button>
          </div>
        ) : null}
      </header>
      <div class="wallpaper-filter">
        <label>
          <span>{t('wallpapers.season')}</span>
          <select name="collection" value={collection} onChange={(event) => setCollection((event.currentTarget as HTMLSelectElement).value)}>
            <option value="all">{t('wallpapers.all')}</option>
            {COLLECTIONS.map((name) => (
              <option value={name}>{t(COLLECTION_LABELS[name]!)}</option>
            ))}
          </select>
        </label>
        <span class="now-is">{t('wallpapers.nowIs', { time: t(`wallpapers.time.${now}`) })}</span>
      </div>
      {list.loading && list.data === undefined && !offline ? (
        <div class="spinner" role="progressbar" aria-label={t('common.loading')} />
      ) : shown.length === 0 ? (
        <p class="empty-line">{offline ? t('wallpapers.offline') : t('wallpapers.none')}</p>
      ) : (
        <div class="wallpaper-grid">
          {shown.map((wallpaper) => {
            const time = shownTime(wallpaper, now);
            const thumb = time ? wallpaper.thumbs[time] : undefined;
            const name = wallpaperName(wallpaper, locale);
            return (
              <button type="button" class="wallpaper-card" data-id={wallpaper.id} onClick={() => setOpen(wallpaper)}>
                {thumb ? <img src={fileUrl(thumb)} alt="" loading="lazy" /> : null}
                {pick?.id === wallpaper.id ? <span class="badge on-desktop">{t('wallpapers.onDesktop')}</span> : null}
                <span class="wallpaper-name">{name}</span>
              </button>
            );
          })}
        </div>
      )}
      {open ? <WallpaperSheet wallpaper={open} pick={pick} onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
