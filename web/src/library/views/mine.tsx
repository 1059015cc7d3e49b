// The user's own characters: the files imported on this computer and the uploads to the web
// service, each with rename, delete and add.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge, fileUrl } from '../bridge/boot';
import { localAssetToSource, type LocalAsset } from '../catalog/sources';
import type { AssetSummary } from '../catalog/types';
import { fileSize, relativeTime } from '../helpers/format';
import { CharacterPreview } from '../helpers/preview';
import { useAsync } from '../helpers/use_async';
import { useNearViewport } from '../helpers/visibility';
import { useI18n } from '../i18n';
import { useConfirm } from '../store/confirm';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { EmptyState, PlaceholderCard } from './parts/cards';

export const NAME_LIMIT = 60;

/** The name a rename saves, or null when it saves nothing (empty or unchanged). */
export function renamedTo(typed: string, current: string): string | null {
  const name = typed.trim().slice(0, NAME_LIMIT);
  return name && name !== current ? name : null;
}

const STATUS_TONES: Readonly<Record<string, string>> = {
  draft: 'muted',
  processing: 'info',
  pending_review: 'warning',
  reported: 'warning',
  published: 'good',
  rejected: 'bad',
  blocked: 'bad',
};

/** The name with a pencil; editing saves on Enter or leaving the field, Escape cancels. */
function EditableName(props: { name: string; save: (name: string) => Promise<boolean> }) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const busy = useRef(false);
  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);
  const finish = async () => {
    if (busy.current || !field.current) return;
    const name = renamedTo(field.current.value, props.name);
    if (name === null) return setEditing(false);
    busy.current = true;
    const saved = await props.save(name);
    busy.current = false;
    if (saved) setEditing(false);
  };
  if (!editing)
    return (
      <div class="mine-name">
        <strong>{props.name}</strong>
        <button type="button" class="icon-button rename" aria-label={t('mine.renameAria', { name: props.name })} onClick={() => setEditing(true)}>
          ✎
        </button>
      </div>
    );
  return (
    <input
      ref={field}
      class="mine-rename"
      maxLength={NAME_LIMIT}
      defaultValue={props.name}
      aria-label={t('common.name')}
      onKeyDown={(event) => {
        if (event.key === 'Enter') void finish();
        else if (event.key === 'Escape') setEditing(false);
      }}
      onBlur={() => void finish()}
    />
  );
}

/** Rename and delete of one card: failures become toasts; a delete is confirmed first. */
function useCardChanges(name: string, deleteBody: string, calls: { rename: (name: string) => Promise<void>; remove: () => Promise<void> }) {
  const { t, locale } = useI18n();
  const toasts = useToasts();
  const confirm = useConfirm();
  const rename = async (next: string) => {
    try {
      await calls.rename(next);
      return true;
    } catch (error) {
      toasts.error(errorText(error, locale));
      return false;
    }
  };
  const remove = async () => {
    const yes = await confirm({ title: t('mine.deleteTitle', { name }), body: t(deleteBody), confirmLabel: t('common.delete'), danger: true });
    if (!yes) return;
    try {
      await calls.remove();
      toasts.info(t('mine.deleted'));
    } catch (error) {
      toasts.error(errorText(error, locale));
    }
  };
  return { rename, remove };
}

function LocalCard(props: { asset: LocalAsset; onChange: (asset: LocalAsset) => void; onGone: () => void }) {
  const { t, locale } = useI18n();
  const { addSource } = useStore();
  const { asset } = props;
  const media = useRef<HTMLDivElement>(null);
  const near = useNearViewport(media);
  const [busy, setBusy] = useState(false);
  const source = localAssetToSource(asset);
  const frames = asset.assetType === 'frames' ? (asset.frames?.length ?? 0) : 0;
  const created = typeof asset['createdAt'] === 'string' || typeof asset['createdAt'] === 'number' ? (asset['createdAt'] as string | number) : null;
  const bytes = typeof asset['fileSize'] === 'number' ? (asset['fileSize'] as number) : null;

  const { rename, remove } = useCardChanges(asset.name, 'mine.deleteLocalBody', {
    rename: async (name) => props.onChange(await bridge.updateLocalAsset<LocalAsset>(asset.id, { name })),
    remove: async () => {
      await bridge.deleteLocalAsset(asset.id);
      props.onGone();
    },
  });
  const add = async () => {
    setBusy(true);
    await addSource(source, 'library').catch(() => {});
    setBusy(false);
  };
  return (
    <article class="card mine-card local" data-id={asset.id}>
      <div class="card-media" ref={media}>
        {near ? <CharacterPreview definition={source.character} label={asset.name} lazy /> : null}
        <span class="badge">{frames > 0 ? t('mine.frames', { count: frames }) : asset.assetType.toUpperCase()}</span>
      </div>
      <EditableName name={asset.name} save={rename} />
      <p class="card-meta">
        {[bytes !== null ? fileSize(bytes) : '', created !== null ? relativeTime(created, locale) : ''].filter(Boolean).join(' · ')}
      </p>
      <div class="card-actions">
        <button type="button" class="button delete" aria-label={t('mine.deleteAria', { name: asset.name })} onClick={() => void remove()}>
          {t('common.delete')}
        </button>
        <button type="button" class="button primary add" disabled={busy} aria-busy={busy} onClick={() => void add()}>
          {busy ? <span class="spinner" aria-hidden="true" /> : null}
          {t('card.addToScreen')}
        </button>
      </div>
    </article>
  );
}

function CloudCard(props: { asset: AssetSummary; onChange: (asset: AssetSummary) => void; onGone: () => void }) {
  const { t, locale } = useI18n();
  const { api, addToScreen, openDetail } = useStore();
  const { asset } = props;
  const [busy, setBusy] = useState(false);
  const status = typeof asset['status'] === 'string' ? (asset['status'] as string) : '';
  const visibility = typeof asset['visibility'] === 'string' ? (asset['visibility'] as string) : '';
  const reason = typeof asset['rejectionReason'] === 'string' ? (asset['rejectionReason'] as string) : '';
  const thumb = asset.thumbnailUrl || asset.previewUrl || '';
  const created = typeof asset['createdAt'] === 'string' ? (asset['createdAt'] as string) : null;

  const { rename, remove } = useCardChanges(asset.name, 'mine.deleteCloudBody', {
    rename: async (name) => {
      await api.updateAsset(asset.id, { name });
      props.onChange({ ...asset, name });
    },
    remove: async () => {
      await api.deleteAsset(asset.id);
      props.onGone();
    },
  });
  const add = async () => {
    setBusy(true);
    await addToScreen(asset, 'library').catch(() => {});
    setBusy(false);
  };
  return (
    <article class="card mine-card cloud" data-id={asset.id}>
      <button type="button" class="card-media" onClick={() => openDetail(asset)} aria-label={t('card.openAria', { name: asset.name })}>
        {thumb ? <img src={fileUrl(thumb)} alt="" loading="lazy" /> : null}
      </button>
      {status ? <span class={`badge status tone-${STATUS_TONES[status] ?? 'muted'}`}>{t(`status.${status}`)}</span> : null}
      <EditableName name={asset.name} save={rename} />
      <p class="card-meta">{[visibility ? t(`visibility.${visibility}`) : '', created ? relativeTime(created, locale) : ''].filter(Boolean).join(' · ')}</p>
      {status === 'rejected' && reason ? <p class="reject-reason">{t('mine.rejectReason', { reason })}</p> : null}
      <div class="card-actions">
        <button type="button" class="button delete" aria-label={t('mine.deleteAria', { name: asset.name })} onClick={() => void remove()}>
          {t('common.delete')}
        </button>
        <button type="button" class="button primary add" disabled={busy || status === 'processing' || status === 'blocked'} onClick={() => void add()}>
          {t('card.addToScreen')}
        </button>
      </div>
    </article>
  );
}

export default function MineView() {
  const { t, locale } = useI18n();
  const { api, app, online, dataVersion, navigate } = useStore();
  const toasts = useToasts();
  const [local, setLocal] = useState<LocalAsset[] | null>(null);
  const [cloud, setCloud] = useState<AssetSummary[] | null>(null);
  const token = app?.account?.token ?? null;
  const cloudShown = online === true && token !== null;

  useEffect(() => {
    let current = true;
    bridge.listLocalAssets<LocalAsset[]>().then(
      (list) => current && setLocal(Array.isArray(list) ? list : []),
      (error: unknown) => {
        if (!current) return;
        toasts.error(errorText(error, locale));
        setLocal([]);
      },
    );
    return () => {
      current = false;
    };
  }, []);

  const uploads = useAsync(async () => {
    if (!cloudShown) return [];
    const answer = (await api.myAssets(1, 60)) as { items?: AssetSummary[] } | null;
    return answer?.items ?? [];
  }, [cloudShown, token, dataVersion]);
  useEffect(() => setCloud(uploads.data ?? null), [uploads.data]);

  const replaceLocal = (id: string, next: LocalAsset | null) =>
    setLocal((list) => (list ?? []).flatMap((item) => (item.id !== id ? [item] : next ? [next] : [])));
  const replaceCloud = (id: string, next: AssetSummary | null) =>
    setCloud((list) => (list ?? []).flatMap((item) => (item.id !== id ? [item] : next ? [next] : [])));

  return (
    <div class="view mine">
      <header class="view-head">
        <h1>{t('nav.mine')}</h1>
        <p class="sub">{t('mine.sub')}</p>
        <div class="view-actions">
          <button type="button" class="button primary to-create" onClick={() => navigate('create')}>
            {t('nav.create')}
          </button>
        </div>
      </header>
      <section class="mine-section local">
        <h2>{t('mine.localTitle')}</h2>
        <p class="sub">{t('mine.localSub')}</p>
        {local === null ? (
          <div class="card-grid">
            <PlaceholderCard />
          </div>
        ) : local.length === 0 ? (
          <EmptyState emoji="🎨" title={t('mine.emptyTitle')} body={t('mine.emptyBody')} action={{ label: t('mine.uploadSomething'), onClick: () => navigate('create') }} />
        ) : (
          <div class="card-grid">
            {local.map((asset) => (
              <LocalCard key={asset.id} asset={asset} onChange={(next) => replaceLocal(asset.id, next?.id === asset.id ? next : { ...asset })} onGone={() => replaceLocal(asset.id, null)} />
            ))}
          </div>
        )}
      </section>
      {cloudShown ? (
        <section class="mine-section cloud">
          <h2>{t('mine.cloudTitle')}</h2>
          <p class="sub">{t('mine.cloudSub')}</p>
          {uploads.error ? (
            <p class="inline-error">{errorText(uploads.error, locale)}</p>
          ) : cloud === null || (uploads.loading && cloud.length === 0) ? (
            <div class="card-grid">
              <PlaceholderCard />
              <PlaceholderCard />
              <PlaceholderCard />
            </div>
          ) : cloud.length === 0 ? (
            <p class="empty-line">{t('mine.cloudEmpty')}</p>
          ) : (
            <div class="card-grid">
              {cloud.map((asset) => (
                <CloudCard key={asset.id} asset={asset} onChange={(next) => replaceCloud(asset.id, next)} onGone={() => replaceCloud(asset.id, null)} />
              ))}
            </div>
          )}
        </section>
      ) : null}
    </div>
  );
}
