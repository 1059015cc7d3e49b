// The small pieces every list of the library is made of: the asset card and its buttons, rows and
// grids of cards, the offline pill and the empty state.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { fileUrl } from '../../bridge/boot';
import type { AssetSummary } from '../../catalog/types';
import { compactNumber } from '../../helpers/format';
import { useNearViewport } from '../../helpers/visibility';
import { useI18n } from '../../i18n';
import { useStore } from '../../store/store';

const DONE_MS = 1_600;

export function AddButton(props: { asset: AssetSummary; via?: string; large?: boolean }) {
  const { t } = useI18n();
  const { addToScreen, replaceTarget } = useStore();
  const [state, setState] = useState<'idle' | 'busy' | 'done'>('idle');
  const [swapped, setSwapped] = useState(false);
  useEffect(() => {
    if (state !== 'done') return;
    const timer = setTimeout(() => setState('idle'), DONE_MS);
    return () => clearTimeout(timer);
  }, [state]);
  const press = async () => {
    if (state === 'busy') return;
    const replacing = Boolean(replaceTarget);
    setState('busy');
    const result = await addToScreen(props.asset, props.via ?? 'library');
    setSwapped(replacing);
    setState(result ? 'done' : 'idle');
  };
  const label =
    state === 'done' ? t(swapped ? 'card.swapped' : 'card.added') : t(replaceTarget ? 'card.useThis' : 'card.addToScreen');
  return (
    <button
      type="button"
      class={`add-button ${props.large ? 'large' : ''} ${state}`}
      aria-busy={state === 'busy'}
      aria-label={t(replaceTarget ? 'card.useInsteadAria' : 'card.addAria', { name: props.asset.name })}
      onClick={press}
    >
      {label}
    </button>
  );
}

export function FavoriteButton(props: { asset: AssetSummary }) {
  const { t } = useI18n();
  const { isFavorite, toggleFavorite } = useStore();
  const on = isFavorite(props.asset);
  return (
    <button
      type="button"
      class={`heart ${on ? 'on' : ''}`}
      aria-pressed={on}
      aria-label={t(on ? 'card.unfavoriteAria' : 'card.favoriteAria', { name: props.asset.name })}
      onClick={() => toggleFavorite(props.asset)}
    >
      {on ? '♥' : '♡'}
    </button>
  );
}

export function AssetCard(props: { asset: AssetSummary; size?: 'large' }) {
  const { t, locale } = useI18n();
  const { openDetail } = useStore();
  const { asset } = props;
  const media = useRef<HTMLDivElement>(null);
  const near = useNearViewport(media);
  const [hovered, setHovered] = useState(false);
  const video = asset.assetType === 'mp4' || asset.assetType === 'webm';
  const thumb = asset.thumbnailUrl || asset.previewUrl || asset.assetUrl || '';
  return (
    <article class={`card ${props.size ?? ''}`} data-slug={asset.slug}>
      <div
        ref={media}
        class="card-media"
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        onFocusIn={() => setHovered(true)}
        onFocusOut={() => setHovered(false)}
      >
        {near && thumb ? (
          video ? (
            <video src={fileUrl(asset.assetUrl || thumb)} muted loop playsInline autoPlay={hovered} preload="metadata" />
          ) : (
            <img src={fileUrl(thumb)} alt="" loading="lazy" decoding="async" draggable={false} />
          )
        ) : null}
        {asset.kind === 'character' ? <span class="badge">{t('card.pet')}</span> : null}
        <FavoriteButton asset={asset} />
      </div>
      <button type="button" class="card-name" aria-label={t('card.openAria', { name: asset.name })} onClick={() => openDetail(asset)}>
        {asset.name}
      </button>
      {asset.creator ? <span class="card-creator">@{asset.creator.username}</span> : null}
      {asset.usesCount > 0 || asset.likesCount > 0 ? (
        <span class="card-counts">
          ▶ {compactNumber(asset.usesCount, locale)} · ♥ {compactNumber(asset.likesCount, locale)}
        </span>
      ) : null}
      <AddButton asset={asset} />
    </article>
  );
}

export function PlaceholderCard() {
  return <div class="card placeholder" aria-hidden="true" />;
}

export function CardRow(props: { items: AssetSummary[] | undefined; loading?: boolean; size?: 'large' }) {
  const { t } = useI18n();
  const track = useRef<HTMLDivElement>(null);
  const scroll = (direction: number) => {
    const element = track.current;
    if (element) element.scrollBy({ left: direction * element.clientWidth * 0.8, behavior: 'smooth' });
  };
  const placeholders = props.size === 'large' ? 3 : 6;
  return (
    <div class="card-row">
      <button type="button" class="row-arrow" aria-label={t('common.scrollLeft')} onClick={() => scroll(-1)}>‹</button>
      <div class="row-track" ref={track}>
        {props.loading && !props.items?.length
          ? Array.from({ length: placeholders }, (_, i) => <PlaceholderCard key={i} />)
          : props.items?.map((asset) => <AssetCard key={asset.id} asset={asset} size={props.size} />)}
      </div>
      <button type="button" class="row-arrow" aria-label={t('common.scrollRight')} onClick={() => scroll(1)}>›</button>
    </div>
  );
}

export function CardGrid(props: { items: AssetSummary[] | undefined; loading?: boolean; placeholders?: number }) {
  return (
    <div class="card-grid">
      {props.items?.map((asset) => <AssetCard key={asset.id} asset={asset} />)}
      {props.loading ? Array.from({ length: props.placeholders ?? 8 }, (_, i) => <PlaceholderCard key={`p${i}`} />) : null}
    </div>
  );
}

/** Shown when a list came from the built-in catalogue while the connection state is known. */
export function OfflinePill(props: { offline: boolean }) {
  const { t } = useI18n();
  const { online } = useStore();
  if (!props.offline || online === null) return null;
  return (
    <span class="offline-pill" title={t('offline.tooltip')}>
      {t('offline.pill')}
    </span>
  );
}

export function EmptyState(props: {
  emoji: string;
  title: string;
  body?: string;
  action?: { label: string; onClick: () => void };
  children?: ComponentChildren;
}) {
  return (
    <div class="empty-state">
      <div class="empty-emoji" aria-hidden="true">{props.emoji}</div>
      <h2>{props.title}</h2>
      {props.body ? <p>{props.body}</p> : null}
      {props.action ? (
        <button type="button" class="button primary" onClick={props.action.onClick}>
          {props.action.label}
        </button>
      ) : null}
      {props.children}
    </div>
  );
}
