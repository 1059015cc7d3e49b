import type { Texts } from './language';

export type DuelMove = 'throw' | 'shield' | 'tickle';

export const DUEL_MOVES: readonly DuelMove[] = ['throw', 'shield', 'tickle'];

/** What each move beats. */
export const DUEL_BEATS: Readonly<Record<DuelMove, DuelMove>> = { throw: 'tickle', tickle: 'shield', shield: 'throw' };

export const DUEL_RULES = { rounds: 3, winsNeeded: 2, inviteSec: 90, pickSec: 20, revealSec: 4 } as const;

export interface DuelTheme {
  id: 'rps' | 'power' | 'snow' | 'stick';
  emoji: string;
  name: Texts;
  tagline: Texts;
  moves: Readonly<Record<DuelMove, { emoji: string } & Texts>>;
}

export const DUEL_THEMES: readonly DuelTheme[] = [
  {
    id: 'rps', emoji: '✊',
    name: { en: 'Rock-Paper-Scissors', tr: 'Taş-Kağıt-Makas' },
    tagline: { en: 'The classic: count to three, show your hand', tr: 'Klasik: üçten sayılır, eller açılır' },
    moves: {
      throw: { emoji: '✊', en: 'Rock', tr: 'Taş' },
      shield: { emoji: '✋', en: 'Paper', tr: 'Kağıt' },
      tickle: { emoji: '✌️', en: 'Scissors', tr: 'Makas' },
    },
  },
  {
    id: 'power', emoji: '⚡',
    name: { en: 'Superpowers', tr: 'Süper güçler' },
    tagline: { en: 'Lightning ball, vortex shield, tornado spin', tr: 'Şimşek topu, girdap kalkanı, kasırga dönüşü' },
    moves: {
      throw: { emoji: '⚡', en: 'Lightning ball', tr: 'Şimşek topu' },
      shield: { emoji: '🌀', en: 'Vortex shield', tr: 'Girdap kalkanı' },
      tickle: { emoji: '🌪️', en: 'Tornado spin', tr: 'Kasırga dönüşü' },
    },
  },
  {
    id: 'snow', emoji: '❄️',
    name: { en: 'Snowball fight', tr: 'Kar topu savaşı' },
    tagline: { en: 'Snowball, snow wall, snowman', tr: 'Kar topu, kar duvarı, kardan adam' },
    moves: {
      throw: { emoji: '❄️', en: 'Snowball', tr: 'Kar topu' },
      shield: { emoji: '🧱', en: 'Snow wall', tr: 'Kar duvarı' },
      tickle: { emoji: '⛄', en: 'Snowman', tr: 'Kardan adam' },
    },
  },
  {
    id: 'stick', emoji: '🥊',
    name: { en: 'Stick fight', tr: 'Çöp adam dövüşü' },
    tagline: {
      en: 'Two stick fighters run in from the screen edges: strike, block, sweep',
      tr: 'İki çöp adam ekranın iki ucundan gelir: vuruş, blok, çelme',
    },
    moves: {
      throw: { emoji: '👊', en: 'Strike', tr: 'Vuruş' },
      shield: { emoji: '🛡️', en: 'Block', tr: 'Blok' },
      tickle: { emoji: '🦵', en: 'Sweep', tr: 'Çelme' },
    },
  },
];

export const DEFAULT_DUEL_THEME = 'rps';

export function isDuelTheme(value: unknown): value is DuelTheme['id'] {
  return DUEL_THEMES.some((theme) => theme.id === value);
}
