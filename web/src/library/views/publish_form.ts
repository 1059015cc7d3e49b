// What an upload of an imported character sends: its metadata and the multipart form.
import { slugify } from '../../shared/slug';
import { fileExtension } from '../bridge/files';
import type { LocalAsset } from '../catalog/sources';

const MEDIA_TYPES: Readonly<Record<string, string>> = {
  gif: 'image/gif',
  png: 'image/png',
  apng: 'image/apng',
  webp: 'image/webp',
  webm: 'video/webm',
  mp4: 'video/mp4',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
};

export const mediaType = (extension: string): string | undefined => MEDIA_TYPES[extension.toLowerCase()];

/** Tags as typed: split at commas, hashes and white space, lower case, at most 10 of 24 characters. */
export function publishTags(text: string): string[] {
  return text
    .split(/[,#\s]+/)
    .map((tag) => tag.trim().toLowerCase())
    .filter(Boolean)
    .slice(0, 10)
    .map((tag) => tag.slice(0, 24));
}

export interface PublishFields {
  name: string;
  categorySlug: string | null;
  tags: string;
  visibility: 'private' | 'public';
}

export function publishMetadata(asset: LocalAsset, fields: PublishFields, defaultName: string): Record<string, unknown> {
  const meta: Record<string, unknown> = {
    name: fields.name.trim().slice(0, 60) || defaultName,
    tags: publishTags(fields.tags),
    visibility: fields.visibility,
    transparent: true,
  };
  if (fields.categorySlug) meta['categorySlug'] = fields.categorySlug;
  if (asset.motionPreset && asset.motionPreset !== 'none') meta['motionPreset'] = asset.motionPreset;
  meta['fps'] = asset.assetType === 'frames' ? asset.fps || 12 : 12;
  if (asset.width) meta['width'] = asset.width;
  if (asset.height) meta['height'] = asset.height;
  return meta;
}

/** The name of a frame file in the form: "frame-001.png" and so on. */
export function frameFileName(index: number, path: string): string {
  return `frame-${String(index + 1).padStart(3, '0')}.${fileExtension(path) || 'png'}`;
}

/** The name and type of a single file in the form. */
export function singleFile(asset: LocalAsset, name: string): { name: string; type: string } {
  const extension = fileExtension(asset.path) || asset.assetType;
  return {
    name: `${slugify(name)}.${extension}`,
    type: mediaType(fileExtension(asset.path)) ?? mediaType(asset.assetType) ?? 'application/octet-stream',
  };
}
