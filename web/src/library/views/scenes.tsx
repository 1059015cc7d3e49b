// Scenes: save the placed characters to the web service, load a scene onto the screen, and the
// stream link of the last saved one.
import { useEffect, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { trackSafe } from '../bridge/boot';
import { Dialog } from '../frame/dialog';
import { copyText } from '../helpers/clipboard';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { StateSnapshot } from '../store/types';
import { webBase } from './detail_sheet';
import { loadScene } from './scene_loading';
import {
  LAST_SCENE_EVENT,
  readLastScene,
  sceneIdFromText,
  sceneItems,
  writeLastScene,
  type LastScene,
  type SceneDisplay,
  type SceneItem,
} from './scene_items';

const VISIBILITIES = ['private', 'unlisted', 'public'] as const;
const displaysOf = (app: StateSnapshot | null) => (Array.isArray(app?.['displays']) ? (app['displays'] as SceneDisplay[]) : []);

/** Opens the save dialog when the service is up and the user has an account; else says why. */
export function useSceneSaveGate(open: () => void): () => void {
  const { t } = useI18n();
  const { online, registered, navigate, app } = useStore();
  const toasts = useToasts();
  return () => {
    if (online !== true) return void toasts.info(t('scene.needsConnection'));
    if (!registered) {
      toasts.info(t('scene.needsAccount'));
      return navigate('settings:account');
    }
    if ((app?.overlays ?? []).length === 0) return void toasts.info(t('obs.addFirst'));
    open();
  };
}

export function SaveSceneDialog(props: { onClose: () => void }) {
  const { t, locale } = useI18n();
  const { api, app } = useStore();
  const toasts = useToasts();
  const [name, setName] = useState(t('scene.defaultName'));
  const [visibility, setVisibility] = useState<(typeof VISIBILITIES)[number]>('unlisted');
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<LastScene | null>(null);
  const { items, skipped } = sceneItems(app?.overlays ?? [], displaysOf(app));
  const base = webBase(app?.settings?.webBaseUrl);

  const save = async () => {
    setSaving(true);
    try {
      const answer = (await api.createScene({ name: name.trim() || t('scene.defaultName'), visibility, items })) as { slug?: string; name?: string; scene?: { slug?: string; name?: string } };
      const scene = answer?.scene ?? answer;
      const remembered = { slug: String(scene?.slug ?? ''), name: String(scene?.name ?? name.trim()) };
      writeLastScene(remembered);
      void trackSafe('scene_saved', null, { count: items.length, visibility });
      setSaved(remembered);
    } catch (error) {
      toasts.error(errorText(error, locale));
    } finally {
      setSaving(false);
    }
  };

  if (saved) {
    const link = `${base}/s/${saved.slug}`;
    return (
      <Dialog title={t('scene.savedTitle')} onClose={props.onClose} class="scene-saved">
        <p>{t('scene.savedBody')}</p>
        <div class="copy-row">
          <input readOnly value={link} aria-label={t('scene.link')} />
          <button type="button" class="button copy" onClick={() => void copyText(link).then((ok) => ok && toasts.success(t('scene.copied')))}>
            {t('common.copy')}
          </button>
        </div>
        <p class="hint">{t('scene.orShare')}</p>
        <code class="deep-link">{`tumbleby://scene/${saved.slug}`}</code>
        <div class="dialog-actions">
          <button type="button" class="button primary" onClick={props.onClose}>
            {t('common.done')}
          </button>
        </div>
      </Dialog>
    );
  }
  return (
    <Dialog title={t('scene.save')} onClose={props.onClose} class="scene-save">
      <label class="field">
        <span>{t('common.name')}</span>
        <input name="scene-name" maxLength={60} value={name} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <fieldset class="field">
        <legend>{t('scene.whoCanSee')}</legend>
        {VISIBILITIES.map((value) => (
          <label>
            <input type="radio" name="scene-visibility" value={value} checked={visibility === value} onChange={() => setVisibility(value)} />
            {t(`scene.vis.${value}`)}
          </label>
        ))}
      </fieldset>
      <p class="scene-count">
        {t('scene.willSave', { count: items.length })}
        {skipped > 0 ? ` ${t('scene.skipped', { count: skipped })}` : ''}
      </p>
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary save" disabled={saving || items.length === 0} onClick={() => void save()}>
          {t('scene.saveButton')}
        </button>
      </div>
    </Dialog>
  );
}

export function LoadSceneDialog(props: { onClose: () => void }) {
  const { t, locale } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [text, setText] = useState('');
  const [loading, setLoading] = useState(false);

  const load = async () => {
    if (loading || !text.trim()) return;
    const id = sceneIdFromText(text);
    setLoading(true);
    let scene: { name?: string; items?: SceneItem[] };
    try {
      scene = (await store.api.scene(id)) as typeof scene;
    } catch (error) {
      setLoading(false);
      return void toasts.error(errorText(error, locale));
    }
    await loadScene(id, scene, store, locale, toasts);
    setLoading(false);
    props.onClose();
  };

  return (
    <Dialog title={t('scene.loadTitle')} onClose={props.onClose} class="scene-load">
      <label class="field">
        <span>{t('scene.linkOrCode')}</span>
        <input
          name="scene-link"
          value={text}
          placeholder={t('scene.linkPlaceholder')}
          disabled={loading}
          data-autofocus
          onInput={(event) => setText((event.currentTarget as HTMLInputElement).value)}
          onKeyDown={(event) => event.key === 'Enter' && void load()}
        />
      </label>
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button primary load" disabled={loading || !text.trim()} onClick={() => void load()}>
          {t('scene.load')}
        </button>
      </div>
    </Dialog>
  );
}

export function StreamPanel(props: { onSave: () => void }) {
  const { t } = useI18n();
  const { app } = useStore();
  const toasts = useToasts();
  const [last, setLast] = useState<LastScene | null>(() => readLastScene());
  useEffect(() => {
    const follow = () => setLast(readLastScene());
    window.addEventListener(LAST_SCENE_EVENT, follow);
    return () => window.removeEventListener(LAST_SCENE_EVENT, follow);
  }, []);
  const link = last ? `${webBase(app?.settings?.webBaseUrl)}/obs/s/${last.slug}?pets=1` : '';
  return (
    <section class="stream-panel">
      <h2>{t('obs.title')}</h2>
      <p class="sub">{t('obs.sub')}</p>
      {last ? (
        <>
          <div class="copy-row">
            <input readOnly value={link} aria-label={t('obs.urlLabel')} />
            <button
              type="button"
              class="button copy"
              onClick={() =>
                void copyText(link).then((ok) => {
                  if (!ok) return;
                  toasts.success(t('obs.copied'));
                  void trackSafe('share', null, { channel: 'obs' });
                })
              }
            >
              {t('common.copy')}
            </button>
          </div>
          <p class="hint">{t('obs.forScene', { name: last.name })}</p>
        </>
      ) : (
        <>
          <p>{t('obs.needScene')}</p>
          <button type="button" class="button save-scene" onClick={props.onSave}>
            {t('scene.save')}
          </button>
        </>
      )}
      <ol class="steps">
        <li>{t('obs.step1')}</li>
        <li>{t('obs.step2')}</li>
        <li>{t('obs.step3')}</li>
      </ol>
    </section>
  );
}
