// Scenes: the placed characters as items of the web service, and the scene id in a link or code.
import type { PlacedCharacter } from '../store/types';

export interface SceneDisplay {
  id?: string;
  primary?: boolean;
  workArea?: { width?: number; height?: number };
}

export interface SceneItem {
  assetSlug: string;
  x: number;
  y: number;
  size: number;
  opacity: number;
  speed: number;
  mirror: boolean;
  petMode: boolean;
}

export const LAST_SCENE_KEY = 'tumbleby.lastScene';
export const LAST_SCENE_EVENT = 'tumbleby:last-scene';

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const num = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

export function primaryDisplay(displays: readonly SceneDisplay[]): SceneDisplay | null {
  return displays.find((display) => display.primary) ?? displays[0] ?? null;
}

/** Where a character stands: its place as fractions 0..1 of its display's work area (the primary
 *  display's when its own is not known, 1920 × 1080 when no size is known), and that area. */
export function spotOnDisplay(character: PlacedCharacter, displays: readonly SceneDisplay[]): { x: number; y: number; width: number; height: number } {
  const display = displays.find((entry) => entry.id === character['displayId']) ?? primaryDisplay(displays);
  const width = display?.workArea?.width || 1920;
  const height = display?.workArea?.height || 1080;
  return { x: clamp01(num(character['x'], 0) / width), y: clamp01(num(character['y'], 0) / height), width, height };
}

/** Imported files and GIFs cannot be shared; they are counted as skipped. */
export function sceneItems(placed: readonly PlacedCharacter[], displays: readonly SceneDisplay[]): { items: SceneItem[]; skipped: number } {
  const items: SceneItem[] = [];
  let skipped = 0;
  for (const character of placed) {
    if (character.source.origin === 'local' || character.source.assetId.startsWith('giphy:')) {
      skipped++;
      continue;
    }
    const spot = spotOnDisplay(character, displays);
    items.push({
      assetSlug: character.source.slug,
      x: spot.x,
      y: spot.y,
      size: Math.round(num(character['size'], 180)),
      opacity: num(character['opacity'], 1),
      speed: num(character['speed'], 1),
      mirror: character['mirror'] === true,
      petMode: character['petMode'] === true,
    });
  }
  return { items, skipped };
}

/** The scene id of a link or a bare code. */
export function sceneIdFromText(text: string): string {
  const path = text.trim().replace(/[?#].*$/, '').replace(/\/+$/, '');
  return path.slice(path.lastIndexOf('/') + 1);
}

export interface LastScene {
  slug: string;
  name: string;
}

export function readLastScene(): LastScene | null {
  try {
    const value = JSON.parse(localStorage.getItem(LAST_SCENE_KEY) ?? 'null') as Partial<LastScene> | null;
    return value && typeof value.slug === 'string' && typeof value.name === 'string' ? { slug: value.slug, name: value.name } : null;
  } catch {
    return null;
  }
}

export function writeLastScene(scene: LastScene): void {
  try {
    localStorage.setItem(LAST_SCENE_KEY, JSON.stringify(scene));
  } catch {
    // A full or blocked storage only loses the remembered link.
  }
  window.dispatchEvent(new CustomEvent(LAST_SCENE_EVENT, { detail: scene }));
}
