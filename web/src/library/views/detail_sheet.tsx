// One asset in a sheet above the current view: its preview, what it does, its credits and the
// add, favourite, like, share and report actions.
import { useEffect, useState } from 'preact/hooks';
import { ASSET_REPORT_REASONS, SHARE_PATHS } from '../../shared/defaults';
import type { CharacterDefinition } from '../../shared/definitions';
import { errorText } from '../api/errors';
import { fileUrl, trackSafe } from '../bridge/boot';
import { openLink } from '../bridge/links';
import { animationType } from '../catalog/catalog';
import type { AssetDetail, AssetSummary } from '../catalog/types';
import { Dialog } from '../frame/dialog';
import { copyText } from '../helpers/clipboard';
import { CharacterPreview } from '../helpers/preview';
import { useAsync } from '../helpers/use_async';
import { useI18n } from '../i18n';
import { DEV_WEB_BASE, useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { AddButton } from './parts/cards';
import { isInteractive, joinList, petAbilities } from './pet_abilities';

const MAX_REPORT = 1_000;

export function webBase(setting: string | undefined): string {
  return (setting || DEV_WEB_BASE).replace(/\/+$/, '');
}

function previewDefinition(asset: AssetSummary, detail: AssetDetail | undefined): CharacterDefinition {
  if (detail?.character) return detail.character;
  return {
    schemaVersion: 1,
    id: asset.slug,
    name: asset.name,
    defaultState: 'idle',
    baseSize: { width: asset.width || 200, height: asset.height || 200 },
    states: { idle: { animation: { type: animationType(asset.assetType), src: asset.previewUrl || asset.assetUrl || '' } } },
    triggers: [],
    behaviors: [],
  };
}

export function DetailSheet(props: { asset: AssetSummary }) {
  const { t, locale } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const { asset } = props;
  const [liked, setLiked] = useState<boolean | null>(null);
  const [likes, setLikes] = useState<number | null>(null);
  const [background, setBackground] = useState<'transparent' | 'desktop'>('transparent');
  const [state, setState] = useState<string | undefined>(undefined);
  const [shareOpen, setShareOpen] = useState(false);
  const [reporting, setReporting] = useState(false);

  useEffect(() => void trackSafe('character_viewed', asset.id), [asset.id]);
  const detail = useAsync(() => store.getDetail(asset.slug), [asset.slug, store.dataVersion]);
  useEffect(() => {
    if (!detail.data) return;
    setLiked(detail.data.isLiked);
    setLikes(detail.data.likesCount);
  }, [detail.data]);
  const recommended = useAsync(async () => {
    if (store.online !== true || asset.id.startsWith('seed:')) return [];
    try {
      const answer = (await store.api.recommended(asset.slug)) as { items?: AssetSummary[] };
      return (answer?.items ?? []).filter((item) => item.slug !== asset.slug).slice(0, 4);
    } catch {
      return [];
    }
  }, [asset.slug, store.online]);

  const full = detail.data;
  const definition = previewDefinition(asset, full);
  const states = Object.keys(definition.states);
  const abilities = petAbilities(full?.character);
  const close = store.closeDetail;
  const go = (route: string) => {
    close();
    store.navigate(route);
  };
  const base = webBase(store.app?.settings?.webBaseUrl);
  const shareUrl = full?.shareUrl || `${base}${SHARE_PATHS.character(asset.slug)}`;
  const stateLabel = (name: string) => {
    const key = `states.${name}`;
    const text = t(key);
    return text === key ? name.replace(/_/g, ' ') : text;
  };

  const like = async () => {
    if (store.online !== true || !store.app?.account?.token) {
      toasts.info(t('detail.likeOffline'));
      return;
    }
    const before = { liked: liked ?? false, likes: likes ?? 0 };
    const next = !before.liked;
    setLiked(next);
    setLikes(before.likes + (next ? 1 : -1));
    try {
      const id = await store.resolveApiId(asset);
      if (!id) throw new Error(t('detail.likeOffline'));
      const answer = await store.api.like(id, next);
      setLiked(answer.liked);
      setLikes(answer.likesCount);
      if (next) void trackSafe('like_added', asset.id);
    } catch (error) {
      setLiked(before.liked);
      setLikes(before.likes);
      toasts.error(errorText(error, locale));
    }
  };

  const share = async (channel: 'link' | 'x' | 'reddit' | 'obs') => {
    setShareOpen(false);
    void trackSafe('share', asset.id, { channel });
    if (channel === 'obs') {
      const ok = await copyText(`${base}${SHARE_PATHS.obsCharacter(asset.slug)}`);
      if (ok) toasts.success(t('obs.copiedCharacter'));
      else toasts.error(t('share.copyFailed'));
      return;
    }
    const text = t('share.text', { name: asset.name });
    if (channel === 'link') {
      if (await copyText(shareUrl)) toasts.success(t('share.copied'));
      else toasts.error(t('share.copyFailed'));
    } else if (channel === 'x') {
      await openLink(`https://x.com/intent/tweet?text=${encodeURIComponent(text)}&url=${encodeURIComponent(shareUrl)}`);
    } else {
      await openLink(`https://www.reddit.com/submit?url=${encodeURIComponent(shareUrl)}&title=${encodeURIComponent(text)}`);
    }
    const id = await store.resolveApiId(asset);
    if (id) void store.api.share(id, channel).catch(() => {});
  };

  const sourceHost = (() => {
    try {
      return full?.sourceUrl ? new URL(full.sourceUrl).hostname.replace(/^www\./, '') : null;
    } catch {
      return null;
    }
  })();

  return (
    <Dialog title={asset.name} onClose={close} class="detail-sheet">
      <div class="detail">
        <div class={`detail-preview bg-${background}`}>
          {background === 'desktop' ? <DrawnDesktop /> : null}
          <CharacterPreview definition={definition} state={state} label={asset.name} />
        </div>
        <div class="segmented" role="radiogroup" aria-label={t('preview.background')}>
          <button type="button" role="radio" aria-checked={background === 'transparent'} onClick={() => setBackground('transparent')}>
            {t('preview.transparent')}
          </button>
          <button type="button" role="radio" aria-checked={background === 'desktop'} onClick={() => setBackground('desktop')}>
            {t('preview.onDesktop')}
          </button>
        </div>
        {states.length > 1 ? (
          <div class="chips" aria-label={t('detail.states')}>
            {states.map((name) => (
              <button
                key={name}
                type="button"
                class={`chip ${(state ?? definition.defaultState) === name ? 'on' : ''}`}
                onClick={() => setState(name)}
              >
                {stateLabel(name)}
              </button>
            ))}
          </div>
        ) : null}
        <div class="detail-info">
          {asset.category ? (
            <button type="button" class="link" onClick={() => go(`category:${asset.category!.slug}`)}>
              {asset.category.name}
            </button>
          ) : null}
          {asset.isFeatured ? <span class="badge">{t('home.featured')}</span> : null}
          <h2>{asset.name}</h2>
          {asset.creator ? (
            <p class="creator">
              {asset.creator.avatarUrl ? <img class="avatar" src={fileUrl(asset.creator.avatarUrl)} alt="" /> : (
                <span class="avatar">{asset.creator.displayName.slice(0, 1)}</span>
              )}
              {asset.creator.displayName}
              {asset.creator.verified ? <span class="verified" title={t('detail.verified')}>✓</span> : null} @{asset.creator.username}
            </p>
          ) : null}
          {isInteractive(full?.character) ? (
            <p class="pet">
              <span class="badge">{t('detail.interactivePet')}</span>{' '}
              {abilities.length > 0 ? t('detail.petDoes', { list: joinList(abilities.map((name) => t(`pet.${name}`)), locale) }) : null}
            </p>
          ) : null}
          <p class="description">{detail.error ? errorText(detail.error, locale) : full?.description || t('detail.noDescription')}</p>
          {full?.tags.length ? (
            <div class="chips">
              {full.tags.map((tag) => (
                <button key={tag.slug} type="button" class="chip" onClick={() => go(`tag:${tag.slug}`)}>
                  #{tag.name}
                </button>
              ))}
            </div>
          ) : null}
          {full && (full.usesCount > 0 || (likes ?? 0) > 0) ? (
            <p class="counts">
              {t('detail.uses', { count: full.usesCount })} · {t('detail.likes', { count: likes ?? 0 })}
            </p>
          ) : null}
          {full?.license ? <p class="credit">{t('detail.license')}: {full.license}</p> : null}
          {full?.sourceUrl && sourceHost ? (
            <p class="credit">
              {t('detail.source')}:{' '}
              <button type="button" class="link" onClick={() => void openLink(full.sourceUrl!)}>
                {sourceHost}
              </button>
            </p>
          ) : null}
          {full?.attribution ? <p class="credit">{t('detail.attribution')}: {full.attribution}</p> : null}
          <div class="detail-actions">
            <AddButton asset={full ?? asset} large />
            {store.replaceTarget ? <p class="sub">{t('detail.replacing', { name: store.replaceTarget.source?.name ?? '' })}</p> : null}
            <button
              type="button"
              class={`button favorite ${store.isFavorite(asset) ? 'on' : ''}`}
              aria-pressed={store.isFavorite(asset)}
              onClick={() => store.toggleFavorite(asset)}
            >
              {t(store.isFavorite(asset) ? 'detail.saved' : 'detail.favorite')}
            </button>
            <button type="button" class={`button like ${liked ? 'on' : ''}`} aria-pressed={liked === true} onClick={like}>
              {t('detail.like')} {likes ? likes : ''}
            </button>
            <div class="menu-anchor">
              <button type="button" class="button" aria-expanded={shareOpen} onClick={() => setShareOpen(!shareOpen)}>
                {t('share.button')}
              </button>
              {shareOpen ? (
                <div class="menu" role="menu">
                  <button type="button" role="menuitem" onClick={() => void share('link')}>{t('share.copyLink')}</button>
                  <button type="button" role="menuitem" onClick={() => void share('x')}>{t('share.x')}</button>
                  <button type="button" role="menuitem" onClick={() => void share('reddit')}>{t('share.reddit')}</button>
                  {!asset.id.startsWith('local:') && !asset.id.startsWith('giphy:') ? (
                    <button type="button" role="menuitem" onClick={() => void share('obs')}>{t('obs.copyCharacter')}</button>
                  ) : null}
                </div>
              ) : null}
            </div>
            <button type="button" class="button" disabled={!full} onClick={() => setReporting(true)}>
              {t('report.button')}
            </button>
          </div>
        </div>
        {recommended.data?.length ? (
          <section class="recommended">
            <h3>{t('detail.recommended')}</h3>
            <div class="thumbs">
              {recommended.data.map((item) => (
                <button key={item.id} type="button" class="thumb" onClick={() => store.openDetail(item)}>
                  <img src={fileUrl(item.thumbnailUrl ?? '')} alt={item.name} />
                </button>
              ))}
            </div>
          </section>
        ) : null}
      </div>
      {reporting ? <ReportDialog asset={asset} onClose={() => setReporting(false)} /> : null}
    </Dialog>
  );
}

function DrawnDesktop() {
  return (
    <div class="drawn-desktop" aria-hidden="true">
      <div class="drawn-window one" />
      <div class="drawn-window two" />
      <div class="drawn-taskbar">
        <span class="drawn-clock">9:41</span>
      </div>
    </div>
  );
}

function ReportDialog(props: { asset: AssetSummary; onClose: () => void }) {
  const { t, locale } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [reason, setReason] = useState<string | null>(null);
  const [details, setDetails] = useState('');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const send = async () => {
    if (!reason || sending) return;
    setSending(true);
    setError(null);
    try {
      const id = await store.resolveApiId(props.asset);
      if (!id) throw new Error(t('report.offline'));
      const text = details.trim();
      await store.api.report(id, text ? { reason, details: text } : { reason });
      toasts.success(t('report.thanks'));
      props.onClose();
    } catch (failure) {
      setError(errorText(failure, locale));
    } finally {
      setSending(false);
    }
  };
  return (
    <Dialog title={t('report.title', { name: props.asset.name })} onClose={props.onClose} class="report">
      <p>{t('report.intro')}</p>
      <fieldset>
        <legend>{t('report.reason')}</legend>
        {ASSET_REPORT_REASONS.map((value) => (
          <label key={value}>
            <input type="radio" name="reason" checked={reason === value} onChange={() => setReason(value)} />
            {t(`report.reasons.${value}`)}
          </label>
        ))}
      </fieldset>
      <textarea
        maxLength={MAX_REPORT}
        placeholder={t('report.detailsPlaceholder')}
        value={details}
        onInput={(event) => setDetails(event.currentTarget.value.slice(0, MAX_REPORT))}
      />
      {error ? <p class="inline-error" role="alert">{error}</p> : null}
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>{t('common.cancel')}</button>
        <button type="button" class="button primary" disabled={!reason || sending} onClick={send}>
          {t(sending ? 'report.sending' : 'report.send')}
        </button>
      </div>
    </Dialog>
  );
}
