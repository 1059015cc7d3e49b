// GIF search through the web service, and the sheet of one GIF.
import { useEffect, useRef, useState } from 'preact/hooks';
import { isApiError } from '../api/client';
import { errorText } from '../api/errors';
import { trackSafe } from '../bridge/boot';
import { openLink } from '../bridge/links';
import { cleanGifTitle, GIF_PAGE_BASE, gifToAsset } from '../catalog/sources';
import type { GifItem } from '../catalog/types';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { EmptyState, FavoriteButton } from './parts/cards';

export const GIF_PAGE = 24;
export const GIF_MAX = 240;
const DEBOUNCE_MS = 350;

export const tileRatio = (gif: GifItem) => Math.min(2, Math.max(0.6, (gif.width || 1) / (gif.height || 1)));

export default function GifsView() {
  const { t, locale } = useI18n();
  const { online, flags, gifsEnabled, api, openGif, mainRef } = useStore();
  const [typed, setTyped] = useState('');
  const [text, setText] = useState('');
  const [items, setItems] = useState<GifItem[]>([]);
  const [total, setTotal] = useState(Infinity);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const [unavailable, setUnavailable] = useState(false);
  const query = useRef(0);

  useEffect(() => void trackSafe('discover_viewed', null, { section: 'gifs' }), []);
  useEffect(() => {
    const timer = setTimeout(() => setText(typed.trim()), DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  const active = flags['gif_search_enabled'] !== false && online === true && gifsEnabled === true;
  const load = async (offset: number) => {
    const run = query.current;
    setLoading(true);
    setError(null);
    try {
      const answer = (await (text ? api.gifSearch(text, offset, GIF_PAGE) : api.gifTrending(offset, GIF_PAGE))) as { items: GifItem[]; total: number };
      if (run !== query.current) return;
      setItems((current) => {
        if (offset === 0) return answer.items;
        const known = new Set(current.map((gif) => gif.id));
        return [...current, ...answer.items.filter((gif) => !known.has(gif.id))];
      });
      setTotal(answer.total ?? Infinity);
      if (text && offset === 0) void trackSafe('search', null, { q: text.slice(0, 100), results: answer.total, source: 'giphy' });
    } catch (failure) {
      if (run !== query.current) return;
      if (isApiError(failure) && (failure.status === 503 || failure.status === 404)) setUnavailable(true);
      else setError(failure);
    } finally {
      if (run === query.current) setLoading(false);
    }
  };
  useEffect(() => {
    if (!active) return;
    query.current += 1;
    setItems([]);
    setTotal(Infinity);
    setUnavailable(false);
    void load(0);
  }, [text, active]);

  const more = useRef(() => {});
  more.current = () => {
    if (loading || error || items.length >= total || items.length >= GIF_MAX) return;
    void load(items.length);
  };
  const sentinel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined' || !sentinel.current) return;
    const observer = new IntersectionObserver((records) => records.some((r) => r.isIntersecting) && more.current(), {
      root: mainRef.current,
      rootMargin: '600px',
    });
    observer.observe(sentinel.current);
    return () => observer.disconnect();
  }, [active, items.length, loading]);

  if (online === false) return <EmptyState emoji="📡" title={t('gifs.offlineTitle')} body={t('gifs.offlineBody')} />;
  if ((online === true && gifsEnabled === false) || flags['gif_search_enabled'] === false || unavailable) {
    return <EmptyState emoji="🧩" title={t('gifs.notConfiguredTitle')} body={t('gifs.notConfiguredBody')} />;
  }
  const poweredBy = (
    <button type="button" class="powered-by" onClick={() => void openLink(GIF_PAGE_BASE)}>
      {t('gifs.poweredBy')}
    </button>
  );
  return (
    <div class="view gifs">
      <header class="view-head">
        <h1>{t('gifs.title')}</h1>
        <p class="sub">{t('gifs.sub')}</p>
        {poweredBy}
      </header>
      <input
        class="gif-search"
        type="search"
        placeholder={t('gifs.placeholder')}
        value={typed}
        onInput={(event) => setTyped(event.currentTarget.value)}
      />
      <h2>{text ? t('gifs.resultsFor', { q: text }) : t('gifs.trending')}</h2>
      {!loading && !error && items.length === 0 && active ? <EmptyState emoji="🫥" title={t('gifs.emptyTitle')} body={t('gifs.emptyBody')} /> : null}
      <div class="gif-grid">
        {items.map((gif) => (
          <button key={gif.id} type="button" class="gif-tile" style={{ aspectRatio: String(tileRatio(gif)) }} onClick={() => openGif(gif)}>
            <img src={gif.previewUrl} alt={cleanGifTitle(gif.title, t('gifs.untitled'))} loading="lazy" />
          </button>
        ))}
        {loading ? Array.from({ length: items.length === 0 ? 15 : 6 }, (_, i) => <div key={`p${i}`} class="gif-tile placeholder" />) : null}
      </div>
      {error ? (
        <p class="inline-error" role="alert">
          {errorText(error, locale)}{' '}
          <button type="button" class="link" onClick={() => void load(items.length)}>{t('common.retry')}</button>
        </p>
      ) : null}
      <div ref={sentinel} class="sentinel" />
      {items.length > 0 ? poweredBy : null}
    </div>
  );
}

export function GifSheet(props: { gif: GifItem }) {
  const { t } = useI18n();
  const { closeGif, addGif, replaceTarget } = useStore();
  const { gif } = props;
  const [busy, setBusy] = useState(false);
  const title = cleanGifTitle(gif.title, t('gifs.untitled'));
  const add = async () => {
    if (busy) return;
    setBusy(true);
    const result = await addGif(gif, 'library');
    setBusy(false);
    if (result) closeGif();
  };
  return (
    <Dialog title={title} onClose={closeGif} class="gif-sheet">
      {gif.mp4Url ? (
        <video src={gif.mp4Url} poster={gif.previewUrl} muted loop autoPlay playsInline />
      ) : (
        <img src={gif.gifUrl} alt={title} />
      )}
      {gif.username ? <p class="creator">@{gif.username}</p> : null}
      <button type="button" class="link" onClick={() => void openLink(gif.pageUrl)}>{t('gifs.viewOnGiphy')}</button>
      <p class="sub">{t('gifs.rectNote')}</p>
      <div class="dialog-actions">
        <FavoriteButton asset={gifToAsset(gif, t('gifs.untitled'))} />
        <button type="button" class="button primary" aria-busy={busy} onClick={add}>
          {t(replaceTarget ? 'card.useThis' : 'card.addToScreen')}
        </button>
      </div>
    </Dialog>
  );
}
