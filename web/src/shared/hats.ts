export interface Hat {
  id: string;
  slot: 'head';
  emoji: string;
  name: string;
  nameTr: string;
  /** Duel wins needed before the hat can be worn. */
  duelWins: number;
}

export const HATS: readonly Hat[] = [
  { id: 'santa-hat', slot: 'head', emoji: '🎅', name: 'Santa hat', nameTr: 'Noel şapkası', duelWins: 0 },
  { id: 'snow-beanie', slot: 'head', emoji: '❄️', name: 'Snowflake beanie', nameTr: 'Kar taneli bere', duelWins: 0 },
  { id: 'party-cone', slot: 'head', emoji: '🎉', name: 'New Year party hat', nameTr: 'Yılbaşı külahı', duelWins: 0 },
  { id: 'reindeer-antlers', slot: 'head', emoji: '🦌', name: 'Reindeer antlers', nameTr: 'Ren geyiği boynuzu', duelWins: 0 },
  { id: 'sakura-crown', slot: 'head', emoji: '🌸', name: 'Sakura crown', nameTr: 'Sakura tacı', duelWins: 0 },
  { id: 'straw-hat', slot: 'head', emoji: '👒', name: 'Straw hat', nameTr: 'Hasır şapka', duelWins: 0 },
  { id: 'autumn-beret', slot: 'head', emoji: '🍂', name: 'Leaf beret', nameTr: 'Yapraklı bere', duelWins: 0 },
  { id: 'crown', slot: 'head', emoji: '👑', name: 'Champion crown', nameTr: 'Şampiyon tacı', duelWins: 5 },
];

export function isHatId(value: unknown): value is string {
  return typeof value === 'string' && HATS.some((hat) => hat.id === value);
}

/** The hat a character wears: its head accessory when that is a known hat. */
export function wornHat(accessories: { head?: unknown } | null | undefined): string | null {
  const head = accessories?.head;
  return isHatId(head) ? head : null;
}
