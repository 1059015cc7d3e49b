// The source of a stick fighter: the built-in catalogue's character of exactly that slug, else
// the fighters drawn for fights (seed/fighters), so a fight never brings on a stand-in.
import { catalogSource, type CatalogEntry } from '../stage/catalog_source';
import type { StageHost } from '../stage/host';
import type { OverlaySource } from '../stage/view';

let fightersP: Promise<{ entries?: CatalogEntry[] }> | null = null;

export async function fighterSource(host: StageHost, slug: string): Promise<OverlaySource | null> {
  const builtin = await host.visitorSource(slug).catch(() => null);
  if (builtin?.slug === slug) return builtin;
  fightersP ??= fetch('/seed/fighters/fighters.json').then((response) => {
    if (!response.ok) throw new Error(`fighters ${response.status}`);
    return response.json() as Promise<{ entries?: CatalogEntry[] }>;
  });
  let list: { entries?: CatalogEntry[] };
  try {
    list = await fightersP;
  } catch {
    fightersP = null;
    return null;
  }
  const entry = (list.entries ?? []).find((e) => e.slug === slug);
  return entry?.character ? catalogSource({ ...entry, character: entry.character }, host.locale) : null;
}
