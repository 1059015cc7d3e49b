// The shapes the stage host, its character views and the scenes share; a module of its own so
// that none of them has to import another for a type.
import type { CharacterDefinition } from '../engine/types';

export interface HitRect {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface OverlaySource {
  assetId?: string;
  slug?: string;
  name?: string;
  assetType?: string;
  origin?: string;
  character?: CharacterDefinition | null;
  motionPreset?: string | null;
  thumbnailUrl?: string | null;
  width?: number | null;
  height?: number | null;
}

export interface OverlayInstance {
  id: string;
  source: OverlaySource;
  displayId?: string;
  x: number;
  y: number;
  size: number;
  opacity?: number;
  speed?: number;
  mirror?: boolean;
  paused?: boolean;
  clickThrough?: boolean;
  locked?: boolean;
  alwaysOnTop?: boolean;
  petMode?: boolean;
  accessories?: { head?: string | null } | null;
  countdown?: unknown;
  createdAt?: number;
}
