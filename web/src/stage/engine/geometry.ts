// Geometry shared by the runtime and the behaviours.
import type { Platform, Rect } from './types';

/** The length of the horizontal and vertical gaps between two rectangles; 0 when they touch. */
export function gapDistance(a: Rect, b: Rect): number {
  const dx = Math.max(0, Math.abs(a.x + a.width / 2 - (b.x + b.width / 2)) - (a.width + b.width) / 2);
  const dy = Math.max(0, Math.abs(a.y + a.height / 2 - (b.y + b.height / 2)) - (a.height + b.height) / 2);
  return Math.sqrt(dx * dx + dy * dy);
}

export function clampInto(rect: Rect, bounds: Rect): { x: number; y: number } {
  const x = Math.min(Math.max(rect.x, bounds.x), bounds.x + Math.max(0, bounds.width - rect.width));
  const y = Math.min(Math.max(rect.y, bounds.y), bounds.y + Math.max(0, bounds.height - rect.height));
  return { x, y };
}

export function windowOf(platform: Platform): string {
  const colon = platform.id.indexOf(':');
  return colon < 0 ? platform.id : platform.id.slice(0, colon);
}

export function contains(platform: Platform, p: number): boolean {
  return platform.x <= p && p <= platform.x + platform.width;
}
