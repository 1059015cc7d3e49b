// Stick fighters and the choice of one per user that both users' screens compute alike.

export interface StickFighter {
  slug: string;
  name: string;
  nameTr: string;
  color: string;
  kind: 'melee' | 'ranged';
  projectile: 'star' | 'arrow' | 'lasso' | null;
}

export const STICK_FIGHTERS: readonly StickFighter[] = [
  { slug: 'ninja-cit', name: 'Snap the Ninja', nameTr: 'Ninja Çıt', color: '#6f7a94', kind: 'melee', projectile: null },
  { slug: 'sir-cubuk', name: 'Sir Stick', nameTr: 'Sir Çubuk', color: '#7d8ba1', kind: 'melee', projectile: null },
  { slug: 'buyucu-cirpi', name: 'Twig the Wizard', nameTr: 'Büyücü Çırpı', color: '#8b5cf6', kind: 'ranged', projectile: 'star' },
  { slug: 'boksor-kibrit', name: 'Match the Boxer', nameTr: 'Boksör Kibrit', color: '#f2994a', kind: 'melee', projectile: null },
  { slug: 'okcu-kurdan', name: 'Toothpick the Archer', nameTr: 'Okçu Kürdan', color: '#3fae6a', kind: 'ranged', projectile: 'arrow' },
  { slug: 'kovboy-cali', name: 'Bramble the Cowboy', nameTr: 'Kovboy Çalı', color: '#d9a441', kind: 'ranged', projectile: 'lasso' },
];

export const STICK_TIMINGS = {
  strikeImpactMs: 560,
  strikeMs: 1000,
  blockMs: 600,
  hitMs: 700,
  getupMs: 600,
  bumpMs: 900,
} as const;

/** 32-bit FNV-1a over the UTF-16 code units of the text. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

export function fighterBySlug(slug: string): StickFighter | undefined {
  return STICK_FIGHTERS.find((fighter) => fighter.slug === slug);
}

export function isFighterSlug(value: unknown): value is string {
  return typeof value === 'string' && fighterBySlug(value) !== undefined;
}

export interface FighterUser {
  id: string;
  messengerSlug?: string | null;
}

export function fighterFor(user: FighterUser): StickFighter {
  const chosen = user.messengerSlug ? fighterBySlug(user.messengerSlug) : undefined;
  return chosen ?? STICK_FIGHTERS[fnv1a32(user.id) % STICK_FIGHTERS.length]!;
}

export function fighterPair(a: FighterUser, b: FighterUser): [StickFighter, StickFighter] {
  const fa = fighterFor(a);
  const fb = fighterFor(b);
  if (fa !== fb) return [fa, fb];
  const next = STICK_FIGHTERS[(STICK_FIGHTERS.indexOf(fa) + 1) % STICK_FIGHTERS.length]!;
  return a.id > b.id ? [next, fb] : [fa, next];
}
