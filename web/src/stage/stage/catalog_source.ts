// A built-in catalogue entry as the source of a character the page brings on by itself.
import { rebaseCharacter } from '../../shared';
import type { CharacterDefinition } from '../engine/types';
import type { OverlaySource } from './types';

export interface CatalogEntry {
  slug?: string;
  kind?: string;
  character?: CharacterDefinition;
  name?: string;
  nameTr?: string;
  assetType?: string;
  file?: string;
  width?: number;
  height?: number;
}

export function catalogSource(entry: CatalogEntry & { character: CharacterDefinition }, locale: 'en' | 'tr'): OverlaySource {
  return {
    assetId: `seed:${entry.slug}`,
    slug: entry.slug,
    name: locale === 'tr' && entry.nameTr ? entry.nameTr : entry.name,
    assetType: entry.assetType,
    origin: 'builtin',
    character: rebaseCharacter(entry.character, 'seed'),
    motionPreset: null,
    thumbnailUrl: `seed/${entry.file}`,
    width: entry.width,
    height: entry.height,
  };
}
