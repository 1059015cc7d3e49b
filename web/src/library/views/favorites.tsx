// The user's favourites, kept in this window's storage and confirmed by the web service.
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { CardGrid, EmptyState, OfflinePill } from './parts/cards';

export default function FavoritesView() {
  const { t } = useI18n();
  const { favorites, online, navigate } = useStore();
  const items = Object.values(favorites.items);
  return (
    <div class="view favorites">
      <header class="view-head">
        <h1>{t('nav.favorites')}</h1>
        <p class="sub">{t('favorites.sub')}</p>
        <OfflinePill offline={online === false} />
      </header>
      {items.length === 0 ? (
        <EmptyState
          emoji="♡"
          title={t('favorites.emptyTitle')}
          body={t('favorites.emptyBody')}
          action={{ label: t('favorites.discover'), onClick: () => navigate('discover') }}
        />
      ) : (
        <CardGrid items={items} />
      )}
    </div>
  );
}
