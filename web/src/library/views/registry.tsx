// Which view draws which route. The frame looks views up here by the key `viewKeyOf` gives a
// route; a view that is not built yet is a placeholder with its title, so its route, sidebar
// item and navigation already work. To plug one in, replace its placeholder line with the view.
import type { ComponentType } from 'preact';
import type { PlacedCharacter } from '../store/types';
import BrowseView from './browse';
import CategoriesView from './categories';
import CreateView from './create';
import FavoritesView from './favorites';
import GifsView from './gifs';
import HomeView from './home';
import MineView from './mine';
import OnScreenView from './onscreen';
import PalsView from './pals';
import { PlaceholderView } from './placeholder';
import RemindersView from './reminders';
import SettingsView from './settings';
import WallpapersView from './wallpapers';

const placeholder = (route: string, titleKey: string): ComponentType =>
  function Placeholder() {
    return <PlaceholderView route={route} titleKey={titleKey} />;
  };

export const VIEWS: Readonly<Record<string, ComponentType>> = {
  home: HomeView,
  browse: BrowseView,
  categories: CategoriesView,
  favorites: FavoritesView,
  gifs: GifsView,
  pals: PalsView,
  onscreen: OnScreenView,
  mine: MineView,
  create: CreateView,
  settings: SettingsView,
  reminders: RemindersView,
  wallpapers: WallpapersView,
};

/** Drawn above every view while the store holds a countdown target.
 *  PLACEHOLDER: the countdown editor; until it plugs in, nothing is drawn. */
export const CountdownEditor: ComponentType<{ target: PlacedCharacter; onClose: () => void }> | null = null;
