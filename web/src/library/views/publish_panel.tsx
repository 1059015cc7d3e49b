// Offers to publish a character made from the user's own file to the web service.
import { useState } from 'preact/hooks';
import { CATEGORIES, categoryName } from '../../shared/categories';
import { errorText } from '../api/errors';
import { fileUrl, trackSafe } from '../bridge/boot';
import { fileExtension } from '../bridge/files';
import type { LocalAsset } from '../catalog/sources';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { frameFileName, mediaType, publishMetadata, singleFile, type PublishFields } from './publish_form';

const THUMB_SIDE = 320;

async function fetchFile(path: string, readError: (status: number) => string): Promise<Blob> {
  const url = fileUrl(path);
  if (!url) throw new Error(readError(0));
  const answer = await fetch(url).catch(() => null);
  if (!answer || !answer.ok) throw new Error(readError(answer?.status ?? 0));
  return answer.blob();
}

/** A PNG of the first picture, its longer side at most 320 px; null when it cannot be drawn. */
async function thumbnail(path: string, video: boolean): Promise<Blob | null> {
  try {
    const url = fileUrl(path);
    const source: HTMLImageElement | HTMLVideoElement = await new Promise((resolve, reject) => {
      if (video) {
        const element = document.createElement('video');
        element.muted = true;
        element.preload = 'auto';
        element.onloadedmetadata = () => (element.currentTime = Math.min(0.1, element.duration || 0));
        element.onseeked = () => resolve(element);
        element.onerror = reject;
        element.src = url;
      } else {
        const element = new Image();
        element.onload = () => resolve(element);
        element.onerror = reject;
        element.src = url;
      }
    });
    const width = source instanceof HTMLVideoElement ? source.videoWidth : source.naturalWidth;
    const height = source instanceof HTMLVideoElement ? source.videoHeight : source.naturalHeight;
    if (!width || !height) return null;
    const scale = Math.min(1, THUMB_SIDE / Math.max(width, height));
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    canvas.getContext('2d')?.drawImage(source, 0, 0, canvas.width, canvas.height);
    return await new Promise((resolve) => canvas.toBlob((blob) => resolve(blob), 'image/png'));
  } catch {
    return null;
  }
}

export function PublishPanel(props: { asset: LocalAsset }) {
  const { t, locale } = useI18n();
  const { api, online, registered, flags, navigate } = useStore();
  const toasts = useToasts();
  const { asset } = props;
  const [fields, setFields] = useState<PublishFields>({ name: asset.name, categorySlug: null, tags: '', visibility: 'private' });
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<'public' | 'private' | null>(null);
  const publicAllowed = flags['public_uploads_enabled'] !== false;
  const set = (patch: Partial<PublishFields>) => setFields((current) => ({ ...current, ...patch }));

  const publish = async () => {
    setBusy(true);
    void trackSafe('upload_started', null, { type: asset.assetType });
    try {
      const meta = publishMetadata(asset, fields, t('create.defaultName'));
      const form = new FormData();
      form.append('meta', JSON.stringify(meta));
      const readError = (status: number) => t('create.errors.read', { status });
      const frames = asset.assetType === 'frames' ? (asset.frames ?? []) : [];
      if (frames.length > 0) {
        for (const [index, frame] of frames.entries()) {
          const blob = await fetchFile(frame, readError);
          form.append('frames', new File([blob], frameFileName(index, frame), { type: mediaType(fileExtension(frame)) ?? 'image/png' }));
        }
      } else {
        const blob = await fetchFile(asset.path, readError);
        const file = singleFile(asset, String(meta['name']));
        form.append('file', new File([blob], file.name, { type: file.type }));
      }
      const first = frames[0] ?? asset.path;
      const thumb = await thumbnail(first, ['webm', 'mp4'].includes(fileExtension(first)));
      if (thumb) form.append('thumbnail', new File([thumb], 'thumbnail.png', { type: 'image/png' }));
      const answer = (await api.uploadAsset(form)) as { id?: string; asset?: { id?: string } } | null;
      void trackSafe('upload_completed', answer?.asset?.id ?? answer?.id ?? null, { type: asset.assetType, visibility: fields.visibility });
      toasts.success(fields.visibility === 'public' ? t('publish.submitted') : t('publish.savedPrivate'));
      setDone(fields.visibility);
    } catch (error) {
      toasts.error(t('publish.failed', { error: errorText(error, locale) }));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (online !== true) body = <p class="publish-offline">{t('publish.offline')}</p>;
  else if (!registered)
    body = (
      <div class="publish-cta">
        <strong>{t('publish.ctaTitle')}</strong>
        <p>{t('publish.ctaBody')}</p>
        <button type="button" class="button primary" onClick={() => navigate('settings:account')}>
          {t('account.signUp')}
        </button>
      </div>
    );
  else if (done)
    body = (
      <div class="publish-done">
        <strong>{t('publish.doneTitle')}</strong>
        <p>{done === 'public' ? t('publish.donePublic') : t('publish.donePrivate')}</p>
        <button type="button" class="button" onClick={() => navigate('mine')}>
          {t('nav.mine')}
        </button>
      </div>
    );
  else
    body = (
      <div class="publish-form">
        <label class="field">
          <span>{t('common.name')}</span>
          <input name="publish-name" maxLength={60} value={fields.name} onInput={(event) => set({ name: (event.currentTarget as HTMLInputElement).value })} />
        </label>
        <label class="field">
          <span>{t('publish.category')}</span>
          <select name="publish-category" value={fields.categorySlug ?? ''} onChange={(event) => set({ categorySlug: (event.currentTarget as HTMLSelectElement).value || null })}>
            <option value="">{t('publish.pickCategory')}</option>
            {CATEGORIES.map((category) => (
              <option value={category.slug}>{`${category.emoji} ${categoryName(category.slug, locale)}`}</option>
            ))}
          </select>
        </label>
        <label class="field">
          <span>{t('publish.tags')}</span>
          <input name="publish-tags" value={fields.tags} placeholder={t('publish.tagsPlaceholder')} onInput={(event) => set({ tags: (event.currentTarget as HTMLInputElement).value })} />
          <small>{t('publish.tagsHint')}</small>
        </label>
        <fieldset class="field">
          <legend>{t('publish.visibility')}</legend>
          {(publicAllowed ? (['private', 'public'] as const) : (['private'] as const)).map((value) => (
            <label>
              <input type="radio" name="publish-visibility" value={value} checked={fields.visibility === value} onChange={() => set({ visibility: value })} />
              {t(`visibility.${value}`)}
            </label>
          ))}
          <small>{fields.visibility === 'public' ? t('publish.publicHint') : t('publish.privateHint')}</small>
        </fieldset>
        <p class="hint">{t('publish.rights')}</p>
        <button type="button" class="button primary publish" disabled={busy} onClick={() => void publish()}>
          {busy ? t('publish.uploading') : t('publish.button')}
        </button>
      </div>
    );

  return (
    <section class="publish-panel">
      <h2>{t('publish.title')}</h2>
      <p class="sub">{t('publish.optional')}</p>
      {body}
    </section>
  );
}
