// Favourites kept in browser storage, with the changes the web service has not confirmed yet.
import type { AssetSummary } from './types';

export const FAVORITES_KEY = 'tumbleby.favorites.v1';

export interface FavoritesStore {
  items: Record<string, AssetSummary>;
  pending: Record<string, boolean>;
}

const empty = (): FavoritesStore => ({ items: {}, pending: {} });

export function readFavorites(storage: Storage | undefined = globalThis.localStorage): FavoritesStore {
  try {
    const parsed = JSON.parse(storage?.getItem(FAVORITES_KEY) ?? 'null') as Partial<FavoritesStore> | null;
    const isMap = (value: unknown) => value !== null && typeof value === 'object' && !Array.isArray(value);
    if (!parsed || !isMap(parsed.items) || !isMap(parsed.pending)) return empty();
    return { items: parsed.items!, pending: parsed.pending! };
  } catch {
    return empty();
  }
}

export function writeFavorites(store: FavoritesStore, storage: Storage | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(FAVORITES_KEY, JSON.stringify(store));
  } catch {
    // Storage full or unavailable: the change lasts for this page only.
  }
}

/** The store after a toggle of the asset, and whether it is now a favourite. */
export function toggled(store: FavoritesStore, asset: AssetSummary): { store: FavoritesStore; on: boolean } {
  const on = !(asset.slug in store.items);
  const items = { ...store.items };
  if (on) items[asset.slug] = asset;
  else delete items[asset.slug];
  return { store: { items, pending: { ...store.pending, [asset.slug]: on } }, on };
}

/** Drops the slug's pending change once the service confirmed that same state. */
export function confirmed(store: FavoritesStore, slug: string, on: boolean): FavoritesStore {
  if (store.pending[slug] !== on) return store;
  const pending = { ...store.pending };
  delete pending[slug];
  return { ...store, pending };
}

/** Whether a refused favourite call still leaves the service in the wanted state: it already had
 *  the favourite (409), or there is no such asset to remove it from (404). */
export function favoriteAlreadySettled(status: number, on: boolean): boolean {
  return status === 409 || (!on && status === 404);
}

/** The favourites after the server's list arrived: its items minus pending removals, plus pending additions. */
export function merged(store: FavoritesStore, server: AssetSummary[]): FavoritesStore {
  const items: Record<string, AssetSummary> = {};
  for (const asset of server) if (store.pending[asset.slug] !== false) items[asset.slug] = asset;
  for (const [slug, on] of Object.entries(store.pending)) if (on && store.items[slug]) items[slug] = store.items[slug]!;
  return { items, pending: store.pending };
}
