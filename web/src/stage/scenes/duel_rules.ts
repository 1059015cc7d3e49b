// The rules of a duel round and of a solo duel's referee: results, scores, when a duel is over,
// the server clock, which duel objects apply, and the lines that explain a round.
import { DUEL_BEATS, DUEL_MOVES, DUEL_RULES, type DuelMove, type DuelTheme } from '../../shared/duels';

export type RoundResult = 'win' | 'lose' | 'draw';

export interface DuelRound {
  mine: DuelMove;
  theirs: DuelMove;
  result: RoundResult;
  autoMine?: boolean;
  autoTheirs?: boolean;
}

export function isMove(value: unknown): value is DuelMove {
  return typeof value === 'string' && (DUEL_MOVES as readonly string[]).includes(value);
}

export function roundResult(mine: DuelMove, theirs: DuelMove): RoundResult {
  if (mine === theirs) return 'draw';
  return DUEL_BEATS[mine] === theirs ? 'win' : 'lose';
}

export function scoreOf(rounds: readonly DuelRound[]): { mine: number; theirs: number } {
  return {
    mine: rounds.filter((round) => round.result === 'win').length,
    theirs: rounds.filter((round) => round.result === 'lose').length,
  };
}

/** The result of a duel once a side has two wins or three rounds were played; null while it runs. */
export function duelOutcome(rounds: readonly DuelRound[]): RoundResult | null {
  const score = scoreOf(rounds);
  if (score.mine < DUEL_RULES.winsNeeded && score.theirs < DUEL_RULES.winsNeeded && rounds.length < DUEL_RULES.rounds) return null;
  return score.mine > score.theirs ? 'win' : score.mine < score.theirs ? 'lose' : 'draw';
}

/** One solo round: the user's pick (or a random one when time ran out) against a random rival move. */
export function soloRound(mine: DuelMove | null, random: () => number): DuelRound {
  const pick = () => DUEL_MOVES[Math.min(DUEL_MOVES.length - 1, Math.floor(random() * DUEL_MOVES.length))]!;
  const chosen = mine ?? pick();
  const theirs = pick();
  return { mine: chosen, theirs, result: roundResult(chosen, theirs), autoMine: mine === null, autoTheirs: false };
}

/** Server clock offset: followed only when it is more than a second off. */
export function clockSkew(serverNow: string | null | undefined, localNow: number): number {
  if (!serverNow) return 0;
  const server = Date.parse(serverNow);
  if (!Number.isFinite(server)) return 0;
  const skew = server - localNow;
  return Math.abs(skew) > 1000 ? skew : 0;
}

/** A duel object's moves must all be real moves (a missing pick is allowed). */
export function wellFormed(duel: { myPick?: unknown; rounds?: unknown }): boolean {
  if (duel.myPick !== null && duel.myPick !== undefined && !isMove(duel.myPick)) return false;
  if (duel.rounds === undefined || duel.rounds === null) return true;
  if (!Array.isArray(duel.rounds)) return false;
  return duel.rounds.every((round) => round && isMove((round as DuelRound).mine) && isMove((round as DuelRound).theirs));
}

/** Whether an object with this revision applies, given the shown one and the one waiting. */
export function revisionApplies(rev: number, shown: number, waiting: number | null): boolean {
  return rev > Math.max(shown, waiting ?? -Infinity);
}

const EXPLAIN: Record<DuelTheme['id'], Record<DuelMove, [string, string]>> = {
  rps: {
    throw: ['Rock smashes scissors!', 'Taş makası kırar!'],
    tickle: ['Scissors cut paper!', 'Makas kağıdı keser!'],
    shield: ['Paper covers rock!', 'Kağıt taşı sarar!'],
  },
  power: {
    throw: ['Lightning breaks the tornado!', 'Şimşek topu kasırgayı dağıttı!'],
    tickle: ['The tornado tears through the vortex!', 'Kasırga girdabı yardı!'],
    shield: ['The vortex swallows the lightning!', 'Girdap şimşeği yuttu!'],
  },
  snow: {
    throw: ['The snowball knocks the snowman over!', 'Kar topu kardan adamı devirdi!'],
    tickle: ['The snowman topples the wall!', 'Kardan adam duvarı yıktı!'],
    shield: ['The wall stops the snowball!', 'Kar duvarı topu durdurdu!'],
  },
  stick: {
    throw: ['The strike lands before the sweep!', 'Vuruş çelmeden önce indi!'],
    tickle: ['The sweep goes under the block!', 'Çelme bloğun altından geçti!'],
    shield: ['The block stops the strike!', 'Blok vuruşu durdurdu!'],
  },
};

/** The caption after a round. */
export function roundCaption(theme: DuelTheme['id'], round: DuelRound, locale: 'en' | 'tr'): string {
  const tr = locale === 'tr' ? 1 : 0;
  if (round.result === 'draw') {
    if (theme === 'stick') return tr ? 'İkisi de blokladı: berabere!' : 'Both blocked: a draw!';
    return tr ? 'Aynı hamle: berabere!' : 'Same move: a draw!';
  }
  const winning = round.result === 'win' ? round.mine : round.theirs;
  return EXPLAIN[theme][winning][tr];
}
