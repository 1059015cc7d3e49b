// The built-in decorations (a tree, a lantern…) by slug, with their kind. The stage treats them
// as decorations and the library offers them "sit on windows" instead of pet mode.
export type DecorKind = 'tree' | 'plant' | 'snowman' | 'lantern' | 'gifts' | 'gate' | 'streamer';

export const DECOR_KINDS: Readonly<Record<string, DecorKind>> = {
  'kiraz-agaci': 'tree',
  'yilbasi-agaci-buyuk': 'tree',
  bonsai: 'plant',
  'kardan-adam-buyuk': 'snowman',
  'kis-feneri': 'lantern',
  'tas-fener': 'lantern',
  'hediye-kutulari': 'gifts',
  torii: 'gate',
  koinobori: 'streamer',
};

export function isDecorSlug(slug: unknown): boolean {
  return typeof slug === 'string' && Object.hasOwn(DECOR_KINDS, slug);
}
