// The source of a stick fighter: the built-in catalogue's character of exactly that slug, else
// the fighters drawn for fights (seed/fighters), so a fight never brings on a stand-in.
import { rebaseCharacter } from '../../shared';
import type { CharacterDefinition } from '../engine/types';
import type { StageHost } from '../stage/host';
import type { OverlaySource } from '../stage/view';

interface Entry {
  slug?: string;
  name?: string;
  nameTr?: string;
  assetType?: string;
  file?: string;
  width?: number;
  height?: number;
  character?: CharacterDefinition;
}

let fightersP: Promise<{ entries?: Entry[] }> | null = null;

export async function fighterSource(host: StageHost, slug: string): Promise<OverlaySource | null> {
  const builtin = await host.visitorSource(slug).catch(() => null);
  if (builtin?.slug === slug) return builtin;
  fightersP ??= fetch('/seed/fighters/fighters.json').then((response) => {
    if (!response.ok) throw new Error(`fighters ${response.status}`);
    return response.json() as Promise<{ entries?: Entry[] }>;
  });
  let list: { entries?: Entry[] };
  try {
    list = await fightersP;
  } catch {
    fightersP = null;
    return null;
  }
  const entry = (list.entries ?? []).find((e) => e.slug === slug);
  if (!entry?.character) return null;
  return {
    assetId: `seed:${slug}`,
    slug,
    name: host.locale === 'tr' && entry.nameTr ? entry.nameTr : entry.name,
    assetType: entry.assetType,
    origin: 'builtin',
    character: rebaseCharacter(entry.character, 'seed'),
    motionPreset: null,
    thumbnailUrl: `seed/${entry.file}`,
    width: entry.width,
    height: entry.height,
  };
}
