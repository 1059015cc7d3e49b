// Decorations: built-in characters such as a tree or a lantern that stand on the stage without
// acting, and the moments when a character walking by comments on one.
import { DECOR_KINDS, type DecorKind } from '../../shared';
import type { CharacterDefinition } from '../engine/types';

export { DECOR_KINDS, type DecorKind };

export const DECOR_RESPONSES: Readonly<Record<DecorKind, readonly string[]>> = {
  tree: ['happy', 'wave', 'cheer', 'clicked'],
  plant: ['happy', 'clicked'],
  snowman: ['wave', 'happy', 'cheer', 'jump'],
  lantern: ['happy', 'sit', 'clicked'],
  gifts: ['surprised', 'happy', 'jump', 'cheer'],
  gate: ['happy', 'wave', 'clicked'],
  streamer: ['cheer', 'happy', 'jump'],
};

type Lines = { en: readonly string[]; tr: readonly string[] };

export const DECOR_LINES: Readonly<Record<DecorKind, { day: Lines; evening?: Lines }>> = {
  tree: {
    day: {
      en: ['What a lovely tree! 🌳', 'A little rest in its shade. 🍃', 'Can this tree be ours? 🎄'],
      tr: ['Ne güzel bir ağaç! 🌳', 'Gölgesinde biraz dinleneyim. 🍃', 'Bu ağaç bizim olsun mu? 🎄'],
    },
    evening: {
      en: ['Look at its lights! ✨', 'The tree is even nicer in the evening. 🌙'],
      tr: ['Işıkları ne güzel parlıyor! ✨', 'Ağacın yanı akşamları bir başka. 🌙'],
    },
  },
  plant: { day: { en: ['Has it been watered today? 💧', 'It’s blooming! 🌸'], tr: ['Bugün sulandı mı acaba? 💧', 'Çiçek açmış! 🌸'] } },
  snowman: {
    day: {
      en: ['Hi, snowman! ☃️', 'Nice carrot nose! 🥕', 'Don’t melt, okay? ❄️'],
      tr: ['Selam kardan adam! ☃️', 'Havucun çok yakışmış! 🥕', 'Erime sakın, tamam mı? ❄️'],
    },
  },
  lantern: {
    day: { en: ['What a cute lantern. 🏮', 'We’ll light it in the evening. 🕯️'], tr: ['Ne şirin bir fener. 🏮', 'Akşam olunca yakarız. 🕯️'] },
    evening: { en: ['That warms my hands. 🕯️', 'Such a calm little light… 🏮'], tr: ['Ellerim ısındı. 🕯️', 'Fenerin ışığı ne huzurlu… 🏮'] },
  },
  gifts: {
    day: {
      en: ['Whose presents are these? 🎁', 'If I shake it, will I guess? 🎁', 'I can’t wait to open them! 🎀'],
      tr: ['Bu hediyeler kimin? 🎁', 'Sallasam ne olduğunu anlar mıyım? 🎁', 'Açmak için sabredemiyorum! 🎀'],
    },
  },
  gate: { day: { en: ['What an elegant gate. ⛩️', 'A little bow on the way through. 🙇'], tr: ['Ne zarif bir kapı. ⛩️', 'Geçerken selam verelim. 🙇'] } },
  streamer: { day: { en: ['They’re dancing in the wind! 🎏', 'Flying carp! 🎏'], tr: ['Rüzgârda dans ediyorlar! 🎏', 'Sazanlar uçuyor! 🎏'] } },
};

export function decorKind(slug: string | null | undefined): DecorKind | null {
  return (slug && Object.hasOwn(DECOR_KINDS, slug) ? DECOR_KINDS[slug] : null) ?? null;
}

/** A decoration without behaviours of its own gets its tags and rests where it falls. */
export function decorated(def: CharacterDefinition, kind: DecorKind): CharacterDefinition {
  if ((def.behaviors ?? []).length > 0) return def;
  const tags = [...(def.tags ?? [])];
  for (const tag of ['decoration', kind]) if (!tags.includes(tag)) tags.push(tag);
  return { ...def, tags, behaviors: [{ type: 'gravity', params: { bounce: 0.15, maxBounces: 1, friction: 2600 } }] };
}

/** The lines for a kind at an hour: evening ones from 18:00 to before 06:00 when it has them. */
export function decorLines(kind: DecorKind, hour: number, locale: 'en' | 'tr'): readonly string[] {
  const set = DECOR_LINES[kind];
  const evening = hour >= 18 || hour < 6;
  return (evening && set.evening ? set.evening : set.day)[locale];
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** How near a character stands to a decoration: close (≤ 200 px), far (≤ 600 px) or neither. */
export function decorDistance(character: Box, decoration: Box): 'close' | 'far' | null {
  if (Math.abs(character.y + character.height - (decoration.y + decoration.height)) > 30) return null;
  const gap = Math.max(0, Math.max(decoration.x - (character.x + character.width), character.x - (decoration.x + decoration.width)));
  if (gap <= 200) return 'close';
  if (gap <= 600) return 'far';
  return null;
}

export const DECOR_QUIET_MS = 240_000;

/** The earliest next decoration moment after one happened: 70 s plus up to 80 s. */
export function nextDecorMoment(now: number, random: () => number): number {
  return now + 70_000 + random() * 80_000;
}
