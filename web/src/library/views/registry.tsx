// Which view draws which route. The frame looks views up here by the key `viewKeyOf` gives a
// route.
import type { ComponentType } from 'preact';
import type { PlacedCharacter } from '../store/types';
import BrowseView from './browse';
import CategoriesView from './categories';
import { CountdownEditor as CountdownEditorDialog } from './countdown_editor';
import CreateView from './create';
import FavoritesView from './favorites';
import GifsView from './gifs';
import HomeView from './home';
import MineView from './mine';
import OnScreenView from './onscreen';
import PalsView from './pals';
import RemindersView from './reminders';
import SettingsView from './settings';
import WallpapersView from './wallpapers';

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

/** Drawn above every view while the store holds a countdown target. */
export const CountdownEditor: ComponentType<{ target: PlacedCharacter; onClose: () => void }> | null = CountdownEditorDialog;
