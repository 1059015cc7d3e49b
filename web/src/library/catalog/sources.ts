// What a placed character is made from: catalogue entries, web-service assets, imported media and
// GIF results all become an `OverlaySource` for `add_overlay`.
import { oneStateDefinition, type Animation, type CharacterDefinition } from '../../shared/definitions';
import { animationType, catalogDefinition, findCatalogEntry, seedPath } from './catalog';
import type { AssetDetail, AssetSummary, CatalogEntry, GifItem, OverlaySource } from './types';

export function assetToSource(asset: AssetSummary & Partial<AssetDetail>): OverlaySource {
  const entry = findCatalogEntry(asset.slug);
  const builtIn = entry && entry.slug === asset.slug && (asset.id.startsWith('seed:') || (asset.assetUrl ?? '').includes('/seed/'));
  if (entry && builtIn) {
    return {
      assetId: asset.id,
      slug: asset.slug,
      name: asset.name,
      assetType: entry.assetType,
      origin: 'builtin',
      character: catalogDefinition(entry),
      motionPreset: asset.motionPreset ?? null,
      thumbnailUrl: seedPath(entry.file),
      width: entry.width,
      height: entry.height,
    };
  }
  let character = asset.character ?? null;
  if (!character) {
    const frames = (asset.files ?? [])
      .filter((file) => file.role === 'frame')
      .sort((a, b) => a.sortOrder - b.sortOrder)
      .map((file) => file.url);
    const animation: Animation =
      asset.assetType === 'frames' && frames.length > 0
        ? { type: 'frames', frames, fps: 12 }
        : { type: animationType(asset.assetType), src: asset.assetUrl ?? '', ...(asset.motionPreset ? { motion: asset.motionPreset } : {}) };
    character = oneStateDefinition({ id: asset.slug, name: asset.name, width: asset.width, height: asset.height, animation });
  }
  return {
    assetId: asset.id,
    slug: asset.slug,
    name: asset.name,
    assetType: asset.assetType,
    origin: 'remote',
    character,
    motionPreset: asset.motionPreset ?? null,
    thumbnailUrl: asset.thumbnailUrl || asset.previewUrl || null,
    width: asset.width || character.baseSize.width,
    height: asset.height || character.baseSize.height,
  };
}

export interface LocalAsset {
  id: string;
  name: string;
  path: string;
  assetType: string;
  frames?: string[] | null;
  fps?: number | null;
  motionPreset?: string | null;
  width?: number | null;
  height?: number | null;
  [key: string]: unknown;
}

export function localAssetToSource(asset: LocalAsset): OverlaySource {
  const frames = asset.frames ?? [];
  const preset = asset.motionPreset && asset.motionPreset !== 'none' ? asset.motionPreset : null;
  const animation: Animation =
    asset.assetType === 'frames' && frames.length > 0
      ? { type: 'frames', frames, fps: asset.fps || 12 }
      : { type: animationType(asset.assetType), src: asset.path };
  if (preset) animation.motion = preset;
  const thumbnail = frames[0] ?? (asset.assetType === 'webm' || asset.assetType === 'mp4' ? null : asset.path);
  return {
    assetId: `local:${asset.id}`,
    slug: `local-${asset.id}`,
    name: asset.name,
    assetType: preset ? 'motion' : asset.assetType,
    origin: 'local',
    character: oneStateDefinition({ id: `local-${asset.id}`, name: asset.name, width: asset.width, height: asset.height, animation }),
    motionPreset: preset,
    thumbnailUrl: thumbnail,
    width: asset.width || 200,
    height: asset.height || 200,
  };
}

export function cleanGifTitle(title: string, untitled: string): string {
  const cleaned = (title ?? '').replace(/\s+gif(?:\s+by\b.*)?\s*$/i, '').trim();
  return cleaned || untitled;
}

export function gifToSource(gif: GifItem, untitled: string): OverlaySource {
  const name = cleanGifTitle(gif.title, untitled);
  const video = Boolean(gif.mp4Url);
  const animation: Animation = video ? { type: 'video', src: gif.mp4Url! } : { type: 'image', src: gif.gifUrl };
  return {
    assetId: `giphy:${gif.id}`,
    slug: `giphy-${gif.id}`,
    name,
    assetType: video ? 'mp4' : 'gif',
    origin: 'remote',
    character: oneStateDefinition({ id: `giphy-${gif.id}`, name, width: gif.width, height: gif.height, animation }),
    motionPreset: null,
    thumbnailUrl: gif.previewUrl,
    width: gif.width || 240,
    height: gif.height || 240,
  };
}

export const GIF_PAGE_BASE = 'https://giphy.com';

export function gifToAsset(gif: GifItem, untitled: string, now: Date = new Date()): AssetSummary {
  return {
    id: `giphy:${gif.id}`,
    slug: `giphy-${gif.id}`,
    name: cleanGifTitle(gif.title, untitled),
    assetType: gif.mp4Url ? 'mp4' : 'gif',
    kind: 'overlay',
    thumbnailUrl: gif.gifUrl,
    previewUrl: gif.previewUrl,
    assetUrl: gif.mp4Url || gif.gifUrl,
    width: gif.width,
    height: gif.height,
    transparent: false,
    category: null,
    creator: gif.username
      ? { id: `giphy-user-${gif.username}`, username: gif.username, displayName: gif.username, avatarUrl: null, verified: false }
      : null,
    status: 'published',
    visibility: 'public',
    motionPreset: null,
    isFeatured: false,
    usesCount: 0,
    likesCount: 0,
    favoritesCount: 0,
    downloadsCount: 0,
    createdAt: now.toISOString(),
  };
}

export function assetToGif(asset: AssetSummary): GifItem {
  const id = asset.id.replace(/^giphy:/, '');
  return {
    id,
    title: asset.name,
    previewUrl: asset.previewUrl || asset.thumbnailUrl || asset.assetUrl || '',
    mp4Url: asset.assetType === 'mp4' ? asset.assetUrl : null,
    webpUrl: null,
    gifUrl: asset.thumbnailUrl || asset.assetUrl || '',
    width: asset.width,
    height: asset.height,
    pageUrl: `${GIF_PAGE_BASE}/gifs/${encodeURIComponent(id)}`,
    username: asset.creator?.username ?? null,
    rating: 'g',
  };
}

/** The web addresses a definition draws from, each once. */
export function remoteFiles(definition: CharacterDefinition | null | undefined): string[] {
  const found = new Set<string>();
  for (const state of Object.values(definition?.states ?? {})) {
    const animation = state?.animation;
    for (const file of [animation?.src, ...(animation?.frames ?? [])]) {
      if (typeof file === 'string' && /^https?:\/\//.test(file)) found.add(file);
    }
  }
  return [...found];
}

const DOWNLOAD_FAILED = /couldn't download|download interrupted/i;

/** Runs an add or replace; when the native side could not download the files itself, the page
 *  fetches them (through the browser's cache), hands them over and tries once more. */
export async function withDownloadFallback<T>(
  source: OverlaySource,
  action: () => Promise<T>,
  cacheFile: (bytes: Uint8Array, url: string) => Promise<unknown>,
  fetcher: typeof fetch = (input, init) => globalThis.fetch(input, init),
): Promise<T> {
  try {
    return await action();
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    const files = remoteFiles(source.character);
    if (!DOWNLOAD_FAILED.test(text) || files.length === 0) throw error;
    for (const url of files) {
      const response = await fetcher(url, { cache: 'force-cache' });
      if (!response.ok) throw new Error(`Couldn't download ${url}: HTTP ${response.status}`);
      await cacheFile(new Uint8Array(await response.arrayBuffer()), url);
    }
    return action();
  }
}

function versionParts(version: string): number[] {
  return version
    .split('-')[0]!
    .split('.')
    .map((part) => (/^\d+$/.test(part) ? Number(part) : 0));
}

export function versionAtLeast(version: string, minimum: string): boolean {
  const a = versionParts(version);
  const b = versionParts(minimum);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const difference = (a[i] ?? 0) - (b[i] ?? 0);
    if (difference !== 0) return difference > 0;
  }
  return true;
}

/** Whether an entry may be a messenger or a visiting character in this version of the program. */
export function offeredAsCharacter(entry: CatalogEntry, appVersion: string | null | undefined): boolean {
  if (entry.kind !== 'character') return false;
  if (!entry.minAppVersion) return true;
  if (!appVersion) return false;
  return versionAtLeast(appVersion, entry.minAppVersion);
}
