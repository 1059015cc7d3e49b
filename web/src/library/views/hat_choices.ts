// Which hats a placed character is offered: only built-in characters whose drawings have a head
// anchor can wear one, and a hat that takes duel wins only once it is unlocked (or while worn).
import { HATS, wornHat, type Hat } from '../../shared';
import { ACCESSORY_ANCHORS, spriteFileName } from '../../stage/render/hats';

interface Source {
  origin?: string;
  character?: { states?: Record<string, { animation?: { type?: string; src?: string } } | undefined> } | null;
}

export function canWearHats(source: Source, anchors: Readonly<Record<string, unknown>> = ACCESSORY_ANCHORS): boolean {
  if (source.origin !== 'builtin') return false;
  return Object.values(source.character?.states ?? {}).some((state) => {
    const animation = state?.animation;
    return animation?.type === 'svg' && typeof animation.src === 'string' && Object.hasOwn(anchors, spriteFileName(animation.src));
  });
}

export function hatChoices(accessories: { head?: unknown } | null | undefined, unlocked: unknown): Hat[] {
  const open = new Set(Array.isArray(unlocked) ? unlocked.filter((id): id is string => typeof id === 'string') : []);
  const worn = wornHat(accessories);
  return HATS.filter((hat) => hat.duelWins === 0 || open.has(hat.id) || hat.id === worn);
}
