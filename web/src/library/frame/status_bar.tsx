// The line at the bottom: how many characters are out, the mode, why they are hidden, the version.
import { PRODUCT_NAME } from '../../shared/product';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { quickControls } from './optimistic';

export function StatusBar() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const { app, navigate } = store;
  const controls = quickControls(store, toasts);
  const count = app?.overlays?.length ?? 0;
  return (
    <footer class="status-bar" aria-label={t('statusbar.label')}>
      <button type="button" class="status-item" title={t('statusbar.openOnScreen')} onClick={() => navigate('onscreen')}>
        {count === 0 ? t('statusbar.none') : t('statusbar.onScreen', { count })}
      </button>
      <button type="button" class="status-item" title={t('statusbar.switchMode')} onClick={() => void controls.toggleMode()}>
        {t(app?.mode === 'play' ? 'statusbar.play' : 'statusbar.edit')}
      </button>
      {app?.autoHidden ? <span class="status-item">{t(`statusbar.auto.${app.autoHidden}`)}</span> : null}
      {app?.hidden ? (
        <button type="button" class="status-item" onClick={() => void controls.toggleHidden()}>
          {t('statusbar.hidden')}
        </button>
      ) : null}
      {app?.allPaused ? (
        <button type="button" class="status-item" onClick={() => void controls.togglePaused()}>
          {t('statusbar.paused')}
        </button>
      ) : null}
      <span class="status-version">
        {PRODUCT_NAME} <span class="app-version">{app?.appVersion ?? ''}</span>
      </span>
    </footer>
  );
}
