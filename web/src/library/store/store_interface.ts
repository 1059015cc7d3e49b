// What the shared store offers every view (made by StoreProvider in store.tsx). A module of its
// own, so that what the store itself uses can name it without importing the provider.
import type { Language } from '../../shared/language';
import type { ApiClient } from '../api/client';
import type { FavoritesStore } from '../catalog/favorites';
import type { AssetDetail, AssetSummary, GifItem, OverlaySource } from '../catalog/types';
import type { PlacedCharacter, StateSnapshot } from './types';

export interface Store {
  app: StateSnapshot | null;
  flags: Record<string, boolean>;
  online: boolean | null;
  dataVersion: number;
  api: ApiClient;
  route: string;
  navigate: (route: string) => void;
  goBack: () => void;
  replaceTarget: PlacedCharacter | null;
  setReplaceTarget: (target: PlacedCharacter | null) => void;
  countdownTarget: PlacedCharacter | null;
  setCountdownTarget: (target: PlacedCharacter | null) => void;
  detail: AssetSummary | null;
  openDetail: (asset: AssetSummary) => void;
  closeDetail: () => void;
  favorites: FavoritesStore;
  isFavorite: (asset: AssetSummary) => boolean;
  toggleFavorite: (asset: AssetSummary) => void;
  getDetail: (slug: string) => Promise<AssetDetail>;
  resolveApiId: (asset: Pick<AssetSummary, 'id' | 'slug'>) => Promise<string | null>;
  addToScreen: (asset: AssetSummary, via?: string, extra?: Record<string, unknown>) => Promise<unknown>;
  addSource: (source: OverlaySource, via: string, extra?: Record<string, unknown>) => Promise<unknown>;
  addGif: (gif: GifItem, via?: string) => Promise<unknown>;
  refreshState: () => Promise<void>;
  registered: boolean;
  setApp: (app: StateSnapshot | null) => void;
  locale: Language;
  changeLocale: (language: Language) => void;
  bumpData: () => void;
  gifsEnabled: boolean | null;
  emailEnabled: boolean;
  gifDetail: GifItem | null;
  openGif: (gif: GifItem) => void;
  closeGif: () => void;
  /** The scrolling main area; navigating scrolls it back to the top. */
  mainRef: { current: HTMLElement | null };
}
