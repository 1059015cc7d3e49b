// Helpers for the character definitions the pages build and move between bases.

export interface Animation {
  type: string;
  src?: string;
  frames?: string[];
  fps?: number;
  motion?: string;
  [key: string]: unknown;
}

export interface CharacterDefinition {
  schemaVersion: number;
  id: string;
  name: string;
  defaultState: string;
  baseSize: { width: number; height: number };
  states: Record<string, { animation: Animation; loop?: boolean; [key: string]: unknown }>;
  triggers: unknown[];
  behaviors: unknown[];
  [key: string]: unknown;
}

const DEFAULT_SIDE = 200;

export function oneStateDefinition(input: {
  id: string;
  name: string;
  width?: number | null;
  height?: number | null;
  animation: Animation;
}): CharacterDefinition {
  return {
    schemaVersion: 1,
    id: input.id,
    name: input.name,
    defaultState: 'idle',
    baseSize: { width: input.width || DEFAULT_SIDE, height: input.height || DEFAULT_SIDE },
    states: { idle: { animation: input.animation, loop: true } },
    triggers: [],
    behaviors: [],
  };
}

export type AssetType = 'video' | 'svg' | 'frames' | 'image';

export function assetTypeForExtension(extension: string): AssetType {
  switch (extension) {
    case 'webm':
    case 'mp4':
      return 'video';
    case 'svg':
      return 'svg';
    case 'frames':
      return 'frames';
    default:
      return 'image';
  }
}

const ABSOLUTE_REFERENCE = /^(?:https?:|data:|blob:|asset:|tumbleby-asset:)/i;

function rebase(reference: string, base: string): string {
  if (ABSOLUTE_REFERENCE.test(reference)) return reference;
  return `${base.replace(/\/$/, '')}/${reference.replace(/^\//, '').replace(/^seed\//, '')}`;
}

/** A copy whose animation files are found under `base`. */
export function rebaseDefinition<T extends { states?: Record<string, unknown> }>(definition: T, base: string): T {
  const copy = structuredClone(definition);
  for (const state of Object.values(copy.states ?? {})) {
    const animation = (state as { animation?: Animation } | null)?.animation;
    if (!animation) continue;
    if (typeof animation.src === 'string') animation.src = rebase(animation.src, base);
    if (Array.isArray(animation.frames)) {
      animation.frames = animation.frames.map((frame) => (typeof frame === 'string' ? rebase(frame, base) : frame));
    }
  }
  return copy;
}

/** The stage page's name for the same rebasing (it rebases catalogue visitors on "seed"). */
export const rebaseCharacter = rebaseDefinition;
