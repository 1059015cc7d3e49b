// The navigation column: the browse and "mine" groups, settings and the account chip.
import { navActive } from '../routes';
import { useI18n } from '../i18n';
import { isInApp } from '../bridge/boot';
import { useStore } from '../store/store';
import { usePals } from '../store/pals';
import { Logo } from './logo';

export function navLabelKey(route: string): string {
  return route === 'onscreen' ? 'nav.onScreen' : `nav.${route}`;
}

export const badgeText = (count: number) => (count > 99 ? '99+' : String(count));

function Item(props: { route: string; badge?: number; badgeLabel?: string }) {
  const { t } = useI18n();
  const { route, navigate } = useStore();
  const active = navActive(props.route, route);
  return (
    <li>
      <button
        type="button"
        class={`nav-item ${active ? 'active' : ''}`}
        aria-current={active ? 'page' : undefined}
        data-route={props.route}
        onClick={() => navigate(props.route)}
      >
        <span class="nav-label">{t(navLabelKey(props.route))}</span>
        {props.badge ? (
          <span class="nav-badge" aria-label={props.badgeLabel}>
            {badgeText(props.badge)}
          </span>
        ) : null}
      </button>
    </li>
  );
}

export function Sidebar() {
  const { t } = useI18n();
  const { app, flags, gifsEnabled, navigate, registered } = useStore();
  const { badge } = usePals();
  const placed = app?.overlays?.length ?? 0;
  const reminders = app?.reminders?.reminders?.filter((reminder) => reminder.enabled).length ?? 0;
  const gifs = flags['gif_search_enabled'] !== false && (gifsEnabled === true || !isInApp());
  const account = app?.account;
  const name = registered ? account?.username || account?.email || t('account.you') : t('account.guest');
  return (
    <aside class="sidebar">
      <button type="button" class="logo-button" aria-label={t('nav.logoAria')} onClick={() => navigate('home')}>
        <Logo size={32} />
        <span>Tumbleby</span>
      </button>
      <nav aria-label={t('nav.main')}>
        <h2 class="nav-group">{t('nav.groupBrowse')}</h2>
        <ul>
          <Item route="home" />
          <Item route="discover" />
          <Item route="trending" />
          <Item route="new" />
          <Item route="categories" />
          {gifs ? <Item route="gifs" /> : null}
        </ul>
        <h2 class="nav-group">{t('nav.groupMine')}</h2>
        <ul>
          <Item route="favorites" />
          <Item route="mine" />
          <Item route="onscreen" badge={placed} />
          <Item route="reminders" badge={reminders} />
          {flags['wallpapers_enabled'] !== false ? <Item route="wallpapers" /> : null}
          {flags['social_enabled'] !== false ? <Item route="pals" badge={badge} badgeLabel={t('pals.badgeAria', { count: badge })} /> : null}
        </ul>
        <button type="button" class="button primary create" onClick={() => navigate('create')}>
          {t('nav.create')}
        </button>
      </nav>
      <div class="sidebar-bottom">
        <ul>
          <Item route="settings" />
        </ul>
        <button type="button" class="account-chip" onClick={() => navigate('settings:account')}>
          <span class="avatar">{name.slice(0, 1).toLocaleUpperCase()}</span>
          <span class="account-name">{name}</span>
          <span class="account-hint">{t(registered ? 'account.signedIn' : 'account.signUpHint')}</span>
        </button>
      </div>
    </aside>
  );
}
