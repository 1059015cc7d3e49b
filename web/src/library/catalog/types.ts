// The records of the built-in catalogue file and of the cards, details and GIFs the views show.
import type { CharacterDefinition } from '../../shared/definitions';

export interface CatalogCreator {
  username: string;
  displayName: string;
  bio: string;
  bioTr: string;
}

export interface CatalogEntry {
  slug: string;
  name: string;
  nameTr: string;
  description: string;
  descriptionTr: string;
  category: string;
  tags: string[];
  kind: 'character' | 'overlay' | 'effect';
  assetType: 'svg' | 'webp' | 'gif';
  file: string;
  width: number;
  height: number;
  character?: CharacterDefinition;
  minAppVersion?: string;
  featured?: boolean;
  starter?: boolean;
  attribution?: string;
  attributionTr?: string;
  license?: string;
  licenseTr?: string;
  sourceUrl?: string;
}

export interface CatalogFile {
  version: number;
  creator: CatalogCreator;
  entries: CatalogEntry[];
}

export interface AssetCreator {
  id: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  verified: boolean;
}

export interface AssetSummary {
  id: string;
  slug: string;
  name: string;
  assetType: string;
  kind: string;
  thumbnailUrl: string | null;
  previewUrl: string | null;
  assetUrl: string | null;
  width: number | null;
  height: number | null;
  transparent: boolean;
  category: { slug: string; name: string } | null;
  creator: AssetCreator | null;
  status: string;
  visibility: string;
  motionPreset: string | null;
  isFeatured: boolean;
  usesCount: number;
  likesCount: number;
  favoritesCount: number;
  downloadsCount: number;
  createdAt: string;
  [key: string]: unknown;
}

export interface AssetTag {
  id: string;
  slug: string;
  name: string;
  usageCount: number;
}

export interface AssetDetail extends AssetSummary {
  description: string;
  durationMs: number | null;
  fileSize: number;
  tags: AssetTag[];
  files: { role: string; url: string; sortOrder: number }[];
  character: CharacterDefinition | null;
  sharesCount: number;
  viewsCount: number;
  shareUrl: string;
  isFavorited: boolean;
  isLiked: boolean;
  isOwner: boolean;
  rejectionReason: string | null;
  updatedAt: string;
  publishedAt: string;
  license: string | null;
  sourceUrl: string | null;
  attribution: string | null;
}

export interface GifItem {
  id: string;
  title: string;
  previewUrl: string;
  mp4Url: string | null;
  webpUrl: string | null;
  gifUrl: string;
  width: number | null;
  height: number | null;
  pageUrl: string;
  username: string | null;
  rating: string;
}

export interface CategoryRecord {
  id: string;
  slug: string;
  name: string;
  emoji: string;
  color: string;
  sortOrder: number;
  isActive: boolean;
  assetCount: number;
}

export interface ListQuery {
  category?: string | null;
  tag?: string | null;
  kind?: string | null;
  type?: string | null;
  q?: string | null;
  sort?: string | null;
  page?: number;
  limit?: number;
}

export interface ListPage {
  items: AssetSummary[];
  page: number;
  limit: number;
  total: number;
  hasMore: boolean;
}

export interface SeasonalShelf {
  key: string;
  title: string;
  emoji: string;
  assets: AssetSummary[];
}

export interface HomeShelves {
  featured: AssetSummary[];
  trending: AssetSummary[];
  newest: AssetSummary[];
  mostUsed: AssetSummary[];
  categories: CategoryRecord[];
  popularTags: AssetTag[];
  starter: AssetSummary[];
  seasonal: SeasonalShelf | null;
}

/** The `source` of a placed character. */
export interface OverlaySource {
  assetId: string;
  slug: string;
  name: string;
  assetType: string;
  origin: 'builtin' | 'remote' | 'local';
  character: CharacterDefinition;
  motionPreset: string | null;
  thumbnailUrl: string | null;
  width: number;
  height: number;
}
