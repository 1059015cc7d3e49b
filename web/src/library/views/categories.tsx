// Every category as a tile, with how many things it holds.
import { useEffect } from 'preact/hooks';
import { errorText } from '../api/errors';
import { trackSafe } from '../bridge/boot';
import { categoriesWithFallback } from '../catalog/catalog';
import { useAsync } from '../helpers/use_async';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { EmptyState, OfflinePill } from './parts/cards';

export default function CategoriesView() {
  const { t, locale } = useI18n();
  const { online, api, dataVersion, navigate } = useStore();
  useEffect(() => void trackSafe('discover_viewed', null, { section: 'categories' }), []);
  const categories = useAsync(() => categoriesWithFallback(online, api.categories, locale), [online, locale, dataVersion]);
  if (categories.error && !categories.data) {
    return (
      <EmptyState emoji="🗂️" title={t('browse.categoriesError')} body={errorText(categories.error, locale)} action={{ label: t('common.retry'), onClick: categories.reload }} />
    );
  }
  return (
    <div class="view categories">
      <header class="view-head">
        <h1>{t('nav.categories')}</h1>
        <p class="sub">{t('browse.categoriesSub')}</p>
        <OfflinePill offline={categories.data?.offline ?? false} />
      </header>
      <div class="tiles">
        {categories.loading && !categories.data
          ? Array.from({ length: 12 }, (_, i) => <div key={i} class="tile placeholder" aria-hidden="true" />)
          : categories.data?.data.map((category) => (
              <button
                key={category.slug}
                type="button"
                class="tile"
                style={{ '--tint': category.color }}
                onClick={() => navigate(`category:${category.slug}`)}
              >
                <span class="tile-emoji" aria-hidden="true">{category.emoji}</span>
                <span class="tile-name">{category.name}</span>
                <span class="tile-count">{t('browse.characterCount', { count: category.assetCount })}</span>
              </button>
            ))}
      </div>
    </div>
  );
}
