// The first-run welcome: pick a first character, learn four moves, and go.
import { useEffect, useState } from 'preact/hooks';
import { DEFAULT_SHORTCUTS } from '../../shared/defaults';
import type { Language } from '../../shared/language';
import { errorText } from '../api/errors';
import { bridge, fileUrl, trackSafe } from '../bridge/boot';
import { catalogHome, withOfflineFallback } from '../catalog/catalog';
import type { AssetSummary, HomeShelves } from '../catalog/types';
import { shortcutText } from '../helpers/format';
import { useAsync } from '../helpers/use_async';
import { LANGUAGE_NAMES, useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import { Logo } from './logo';

export function Onboarding(props: { onFinish: () => void }) {
  const { t, locale } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [added, setAdded] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  useEffect(() => void trackSafe('onboarding_step', null, { step: 'welcome' }), []);
  const home = useAsync(
    () => withOfflineFallback<HomeShelves>(store.online, () => store.api.home() as Promise<HomeShelves>, () => catalogHome(locale)),
    [store.online, locale],
  );
  const shelves = home.data?.data;
  const cards: AssetSummary[] = (shelves?.starter?.length ? shelves.starter : (shelves?.featured ?? [])).slice(0, 6);

  const add = async (asset: AssetSummary) => {
    if (busy) return;
    setBusy(true);
    const result = await store.addToScreen(asset, 'onboarding');
    setBusy(false);
    if (!result) return;
    if (added.length === 0) void trackSafe('onboarding_step', asset.id, { step: 'first_character_added' });
    setAdded((list) => [...list, asset.id]);
  };
  const finish = async (step: 'skipped' | 'done') => {
    void trackSafe('onboarding_step', null, { step, added: added.length });
    try {
      await bridge.setSettings({ onboardingDone: true });
    } catch (error) {
      toasts.error(errorText(error, locale));
    }
    props.onFinish();
  };
  const shortcut = store.app?.settings?.shortcuts?.['toggleMode'] ?? DEFAULT_SHORTCUTS.toggleMode;
  return (
    <div class="onboarding" role="dialog" aria-modal="true" aria-label={t('onboarding.title')}>
      <header>
        <Logo size={48} animated />
        <div class="languages">
          {(Object.keys(LANGUAGE_NAMES) as Language[]).map((language) => (
            <button key={language} type="button" class={`chip ${language === locale ? 'on' : ''}`} onClick={() => store.changeLocale(language)}>
              {LANGUAGE_NAMES[language]}
            </button>
          ))}
        </div>
      </header>
      <h1>{t('onboarding.title')}</h1>
      <p class="sub">{t('onboarding.sub')}</p>
      <div class="onboarding-cards">
        {home.loading && cards.length === 0
          ? Array.from({ length: 6 }, (_, i) => <div key={i} class="card placeholder" aria-hidden="true" />)
          : cards.map((asset) => (
              <button key={asset.id} type="button" class={`onboarding-card ${added.includes(asset.id) ? 'added' : ''}`} onClick={() => void add(asset)}>
                <img src={fileUrl(asset.thumbnailUrl ?? '')} alt="" />
                <span>{asset.name}</span>
                <span class="sub">{t(added.includes(asset.id) ? 'onboarding.added' : 'onboarding.tap')}</span>
              </button>
            ))}
        {home.error && cards.length === 0 ? <p class="inline-error">{errorText(home.error, locale)}</p> : null}
      </div>
      {added.length === 0 ? (
        <button type="button" class="link" onClick={() => void finish('skipped')}>
          {t('onboarding.skip')}
        </button>
      ) : (
        <>
          <ul class="tips">
            <li>{t('onboarding.tipDrag')}</li>
            <li>{t('onboarding.tipResize')}</li>
            <li>{t('onboarding.tipPlay', { shortcut: shortcutText(shortcut) })}</li>
            {store.app?.settings?.windowWalking ? <li>{t('onboarding.tipWindows')}</li> : null}
          </ul>
          <button type="button" class="button primary" onClick={() => void finish('done')}>
            {t('onboarding.continue')}
          </button>
        </>
      )}
    </div>
  );
}
