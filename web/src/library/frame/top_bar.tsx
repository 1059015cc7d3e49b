// Back, search, the edit/play switch and the quick buttons for hiding and pausing everything.
import { DEFAULT_SHORTCUTS } from '../../shared/defaults';
import { shortcutText } from '../helpers/format';
import { ShortcutKeys } from '../helpers/shortcut_keys';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { quickControls } from './optimistic';
import { SearchBox } from './search_box';
import { WithTip } from './tip';

export function TopBar() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const { app, route, goBack } = store;
  const controls = quickControls(store, toasts);
  const mode = app?.mode ?? 'edit';
  const shortcut = app?.settings?.shortcuts?.['toggleMode'] ?? DEFAULT_SHORTCUTS.toggleMode;
  return (
    <header class="top-bar">
      {route !== 'home' ? (
        <button type="button" class="back" aria-label={t('common.back')} onClick={goBack}>
          ‹
        </button>
      ) : null}
      <SearchBox />
      <div class="mode-switch" role="radiogroup" aria-label={t('mode.aria')}>
        {(['edit', 'play'] as const).map((value) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={mode === value}
            class={mode === value ? 'on' : ''}
            onClick={() => void controls.setMode(value)}
          >
            {t(`mode.${value}`)}
          </button>
        ))}
        <span class="shortcut-hint" title={t('mode.switchHint', { shortcut: shortcutText(shortcut) })}>
          <ShortcutKeys accelerator={shortcut} />
        </span>
      </div>
      <div class="quick" role="group" aria-label={t('topbar.quick')}>
        <WithTip id="tip-hide-all" text={t(app?.hidden ? 'topbar.showAll' : 'topbar.hideAll')}>
          <button type="button" class="button" aria-describedby="tip-hide-all" onClick={() => void controls.toggleHidden()}>
            {t(app?.hidden ? 'topbar.show' : 'topbar.hide')}
          </button>
        </WithTip>
        <WithTip id="tip-pause-all" text={t(app?.allPaused ? 'topbar.resumeAll' : 'topbar.pauseAll')}>
          <button type="button" class="button" aria-describedby="tip-pause-all" onClick={() => void controls.togglePaused()}>
            {t(app?.allPaused ? 'topbar.resume' : 'topbar.pause')}
          </button>
        </WithTip>
      </div>
    </header>
  );
}
