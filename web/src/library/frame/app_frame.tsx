// The frame around the views: start screens, sidebar, bars, banners, the current view and the
// sheets above it.
import { useEffect, useState } from 'preact/hooks';
import { bridge } from '../bridge/boot';
import { storedLocale, translate, useI18n } from '../i18n';
import { viewKeyOf } from '../routes';
import { useStore } from '../store/store';
import type { StateSnapshot } from '../store/types';
import { DetailSheet } from '../views/detail_sheet';
import { GifSheet } from '../views/gifs';
import { CountdownEditor, VIEWS } from '../views/registry';
import { CrashBoundary } from './crash_boundary';
import { Onboarding } from './onboarding';
import { Sidebar } from './sidebar';
import { StatusBar } from './status_bar';
import { TopBar } from './top_bar';
import { UpdateBanner } from './update_banner';

export const SLOW_START_MS = 8_000;

function withTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

function StartScreen() {
  const { setApp } = useStore();
  const [slow, setSlow] = useState(false);
  const [retrying, setRetrying] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SLOW_START_MS);
    return () => clearTimeout(timer);
  }, []);
  const language = storedLocale();
  const text = (key: string) => translate(language, key);
  if (!slow) {
    return (
      <div class="start-screen" aria-busy="true">
        <span class="start-dot" />
      </div>
    );
  }
  const retry = async () => {
    setRetrying(true);
    try {
      setApp(await withTimeout(Promise.resolve().then(() => bridge.getState<StateSnapshot>()), SLOW_START_MS, 'get_state timed out'));
    } catch (error) {
      console.warn('get_state retry failed', error);
    } finally {
      setRetrying(false);
    }
  };
  return (
    <div class="start-screen slow" role="alert">
      <h1>{text('boot.slowTitle')}</h1>
      <p>{text('boot.slowBody')}</p>
      <button type="button" class="button primary" disabled={retrying} onClick={retry}>
        {text(retrying ? 'boot.retrying' : 'common.retry')}
      </button>
      <button type="button" class="button" onClick={() => location.reload()}>
        {text('boot.reload')}
      </button>
    </div>
  );
}

export function AppFrame() {
  const { t } = useI18n();
  const store = useStore();
  const { app, route, replaceTarget, setReplaceTarget, detail, gifDetail, countdownTarget, setCountdownTarget, mainRef } = store;
  const [onboarded, setOnboarded] = useState(false);
  if (!app) return <StartScreen />;
  // The welcome covers the whole window: the frame is not drawn under it at all, so nothing
  // there (snow, animated thumbnails) runs where nobody can see it.
  if (app.settings?.onboardingDone === false && !onboarded) return <Onboarding onFinish={() => setOnboarded(true)} />;
  const key = viewKeyOf(route);
  const View = VIEWS[key] ?? VIEWS['browse']!;
  return (
    <div class="app-frame">
      <Sidebar />
      <div class="main-column">
        <TopBar />
        <UpdateBanner />
        {replaceTarget ? (
          <div class="replace-banner" role="status">
            {t('replace.banner', { name: replaceTarget.source?.name ?? '' })}
            <button type="button" class="button" onClick={() => setReplaceTarget(null)}>
              {t('common.cancel')}
            </button>
          </div>
        ) : null}
        <main class="main" ref={(element) => {
            mainRef.current = element;
          }} data-route={route}>
          <CrashBoundary key={key === 'pals' ? 'pals' : route}>
            <View />
          </CrashBoundary>
        </main>
        <StatusBar />
      </div>
      {detail ? <DetailSheet key={detail.id} asset={detail} /> : null}
      {gifDetail ? <GifSheet key={gifDetail.id} gif={gifDetail} /> : null}
      {countdownTarget && CountdownEditor ? <CountdownEditor target={countdownTarget} onClose={() => setCountdownTarget(null)} /> : null}
    </div>
  );
}
