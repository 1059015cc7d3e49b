// Tells about a new version and installs it; a dismissed version stays quiet for the session.
import { useState } from 'preact/hooks';
import { nativeErrorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { UpdateState } from '../store/types';
import { Dialog } from './dialog';

export const DISMISSED_KEY = 'tumbleby.update.dismissed';

function dismissedVersion(): string | null {
  try {
    return globalThis.sessionStorage?.getItem(DISMISSED_KEY) ?? null;
  } catch {
    return null;
  }
}

export function bannerShown(update: UpdateState | null | undefined, dismissed: string | null): boolean {
  if (!update) return false;
  if (update.progress !== undefined && update.progress !== null) return true;
  return update.available === true && Boolean(update.version) && update.version !== dismissed;
}

export function UpdateBanner() {
  const { t, locale } = useI18n();
  const { app } = useStore();
  const toasts = useToasts();
  const [dismissed, setDismissed] = useState(dismissedVersion);
  const [notes, setNotes] = useState(false);
  const update = app?.update;
  if (!bannerShown(update, dismissed)) return null;
  const install = () => {
    setNotes(false);
    bridge.installUpdate().catch((error: unknown) => {
      const text = error instanceof Error ? error.message : String(error);
      toasts.error(t('update.failed', { error: nativeErrorText(text, locale) ?? text }));
    });
  };
  if (update!.progress !== undefined && update!.progress !== null) {
    const progress = Math.round(update!.progress);
    return (
      <div class="update-banner installing" role="status">
        {t('update.installing', { progress })}
        <div class="progress">
          <div class="progress-fill" style={{ width: `${Math.max(2, progress)}%` }} />
        </div>
      </div>
    );
  }
  const dismiss = () => {
    try {
      globalThis.sessionStorage?.setItem(DISMISSED_KEY, update!.version!);
    } catch {
      // Not kept: the banner comes back with the next state.
    }
    setDismissed(update!.version!);
  };
  return (
    <div class="update-banner" role="status">
      <span>{t('update.available', { version: update!.version })}</span>
      {update!.notes ? (
        <button type="button" class="link" onClick={() => setNotes(true)}>
          {t('update.whatsNew')}
        </button>
      ) : null}
      <button type="button" class="button primary" onClick={install}>
        {t('update.installRestart')}
      </button>
      <button type="button" class="dialog-close" aria-label={t('common.dismiss')} onClick={dismiss}>
        ×
      </button>
      {notes ? (
        <Dialog title={t('update.notesTitle', { version: update!.version })} onClose={() => setNotes(false)}>
          <pre class="notes">{update!.notes}</pre>
          <div class="dialog-actions">
            <button type="button" class="button" onClick={() => setNotes(false)}>{t('update.later')}</button>
            <button type="button" class="button primary" onClick={install}>{t('update.installRestart')}</button>
          </div>
        </Dialog>
      ) : null}
    </div>
  );
}
