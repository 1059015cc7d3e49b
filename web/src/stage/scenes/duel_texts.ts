// What the duel bubble says: the rival's name, the kicker, the score line, the last round, the
// line of each status, and the notes of refused actions, in both languages.
import { DUEL_THEMES, type DuelMove, type DuelTheme } from '../../shared/duels';
import { roundCaption, scoreOf, type DuelRound } from './duel_rules';

type Locale = 'en' | 'tr';
const pick = (locale: Locale, en: string, tr: string) => (locale === 'tr' ? tr : en);

export interface DuelPerson {
  id: string;
  username?: string | null;
  displayName?: string | null;
  avatarUrl?: string | null;
  messengerSlug?: string | null;
}

export interface Duel {
  id: string;
  status: string;
  theme?: string | null;
  inviter?: boolean;
  opponent: DuelPerson;
  opponentAccessory?: string | null;
  me?: { id: string; messengerSlug?: string | null } | null;
  rounds?: DuelRound[] | null;
  score?: { mine: number; theirs: number } | null;
  myPick?: DuelMove | null;
  theirPicked?: boolean;
  deadline?: string | null;
  pickOpensAt?: string | null;
  result?: string | null;
  rev: number;
  createdAt?: string | null;
  serverNow?: string | null;
}

export function themeOf(id: string | null | undefined): DuelTheme {
  return DUEL_THEMES.find((theme) => theme.id === id) ?? DUEL_THEMES[0]!;
}

export function rivalName(duel: Duel, locale: Locale): string {
  return (duel.opponent.displayName ?? '').trim() || duel.opponent.username || pick(locale, 'Rival', 'Rakip');
}

export function moveLabel(theme: DuelTheme, move: DuelMove, locale: Locale): string {
  const m = theme.moves[move];
  return `${m.emoji} ${m[locale]}`;
}

export function kicker(theme: DuelTheme, duel: Duel, shown: number, locale: Locale): string {
  const base = `${theme.emoji} ${theme.name[locale]}`;
  if (duel.status !== 'active') return base;
  return `${base}${pick(locale, ' · Round ', ' · Tur ')}${Math.min(shown + 1, 3)}/3`;
}

/** The wins and losses of the rounds shown so far, as the score row shows them. */
export function shownScore(duel: Duel, shown: number): { mine: number; theirs: number } {
  return scoreOf((duel.rounds ?? []).slice(0, shown));
}

export function roundSummary(theme: DuelTheme, round: DuelRound, locale: Locale): string {
  const verdict =
    round.result === 'win' ? pick(locale, 'your round', 'turu aldın') : round.result === 'lose' ? pick(locale, 'their round', 'tur rakibin') : pick(locale, 'a draw', 'berabere');
  const late = round.autoMine ? pick(locale, ' (time ran out)', ' (süre doldu)') : '';
  return `${moveLabel(theme, round.mine, locale)} – ${moveLabel(theme, round.theirs, locale)} · ${verdict}${late}`;
}

export function inviteText(theme: DuelTheme, locale: Locale): string {
  return locale === 'tr'
    ? `Seni ${theme.emoji} ${theme.name.tr} düellosuna çağırıyor! 3 tur, 2’sini alan kazanır.`
    : `Challenges you to a ${theme.emoji} ${theme.name.en} duel! Best of 3 rounds.`;
}

export function outcomeText(result: string | null | undefined, locale: Locale): string {
  if (result === 'win') return pick(locale, '🏆 You win!', '🏆 Kazandın!');
  if (result === 'lose') return pick(locale, '😵 You lost… rematch?', '😵 Kaybettin… rövanş?');
  return pick(locale, '🤝 It’s a draw!', '🤝 Berabere!');
}

/** The line of a closed duel that was not played to its end. */
export function closedText(duel: Duel, locale: Locale): string {
  const rival = rivalName(duel, locale);
  if (duel.status === 'declined') return pick(locale, `${rival} can’t duel right now.`, `${rival} şimdi düello yapamıyor.`);
  if (duel.status === 'cancelled') {
    if ((duel.rounds ?? []).length > 0) return pick(locale, 'The duel was left unfinished.', 'Düello yarıda kaldı.');
    return duel.inviter
      ? pick(locale, 'Invite taken back.', 'Davet geri alındı.')
      : pick(locale, `${rival} took the invite back.`, `${rival} daveti geri aldı.`);
  }
  return pick(locale, 'No answer to the invite.', 'Davet yanıtsız kaldı.');
}

export function pickedLine(theme: DuelTheme, mine: DuelMove, rival: string, theirPicked: boolean, locale: Locale): string {
  const them = theirPicked ? pick(locale, 'picked too ✓', 'de seçti ✓') : pick(locale, 'is thinking…', 'düşünüyor…');
  return `${pick(locale, 'Your move', 'Seçimin')}: ${moveLabel(theme, mine, locale)} · ${rival} ${them}`;
}

/** Throw, tickle, shield and throw again: each beats the next. */
export function beatsLine(theme: DuelTheme, locale: Locale): string {
  const order: DuelMove[] = ['throw', 'tickle', 'shield', 'throw'];
  return `${order.map((move) => theme.moves[move].emoji).join(' › ')} · ${pick(locale, 'each beats the next', 'her hamle sağındakini yener')}`;
}

export function moveTitle(theme: DuelTheme, move: DuelMove, locale: Locale): string {
  const beaten = move === 'throw' ? 'tickle' : move === 'tickle' ? 'shield' : 'throw';
  return roundCaption(theme.id, { mine: move, theirs: beaten, result: 'win' }, locale);
}

export type ActionNote = { text: string; retry: boolean; ends: boolean };

/** The note of a refused action, by the code before the first ":" of its error text. */
export function actionNote(error: unknown, locale: Locale): ActionNote {
  const text = error instanceof Error ? error.message : String(error ?? '');
  const code = text.split(':')[0]!.trim();
  switch (code) {
    case 'round_moved':
    case 'already_picked':
      return { text: pick(locale, 'Catching up…', 'Güncelleniyor…'), retry: true, ends: false };
    case 'duel_over':
      return { text: pick(locale, 'This duel is over.', 'Bu düello bitti.'), retry: false, ends: true };
    case 'round_not_open':
      return { text: pick(locale, 'The round starts in a moment.', 'Tur birazdan başlıyor.'), retry: false, ends: false };
    case 'duel_busy':
      return { text: pick(locale, 'The other duel has to finish first.', 'Önce diğer düello bitmeli.'), retry: false, ends: false };
    default:
      return { text: pick(locale, 'Couldn’t send, try again.', 'Gönderilemedi, tekrar dene.'), retry: false, ends: false };
  }
}

export const T = {
  duel: { en: 'Duel', tr: 'Düello' },
  close: { en: 'Close', tr: 'Kapat' },
  you: { en: 'You', tr: 'Sen' },
  notNow: { en: 'Not now', tr: 'Şimdi değil' },
  accept: { en: '⚔️ Accept', tr: '⚔️ Kabul et' },
  waiting: { en: 'Waiting for them to accept…', tr: 'Kabul etmesi bekleniyor…' },
  cancel: { en: 'Cancel', tr: 'Vazgeç' },
  next: { en: 'Next round coming up…', tr: 'Sıradaki tur başlıyor…' },
  pickMove: { en: 'Pick your move:', tr: 'Hamleni seç:' },
  rematch: { en: '⚔️ Rematch', tr: '⚔️ Rövanş' },
  which: { en: 'Which duel?', tr: 'Hangi düello olsun?' },
  sending: { en: 'Sending…', tr: 'Gönderiliyor…' },
  reconnecting: { en: 'Reconnecting…', tr: 'Bağlantı bekleniyor…' },
  drawStick: { en: 'Both blocked: a draw!', tr: 'İkisi de blokladı: berabere!' },
} as const;
