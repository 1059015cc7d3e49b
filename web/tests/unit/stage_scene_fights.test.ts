import { describe, expect, it } from 'vitest';
import { fighterPair, STICK_FIGHTERS } from '../../src/shared/fighters';
import {
  clockSkew,
  duelOutcome,
  revisionApplies,
  roundCaption,
  roundResult,
  soloRound,
  wellFormed,
  type DuelRound,
} from '../../src/stage/scenes/duel_rules';
import {
  designPoint,
  fighterGap,
  pickOther,
  planSolo,
  sparCheckDue,
  sparDecision,
  sparPair,
} from '../../src/stage/scenes/stick_rules';
import { mulberry32 as seeded } from '../../src/stage/scenes/snow_rules';

const draws = (...values: number[]) => {
  let i = 0;
  return () => values[i++] ?? 0.99;
};

describe('solo stick fights', () => {
  it('always end with the winner on two hits, within nine exchanges, for any seed', () => {
    for (let seed = 1; seed <= 500; seed++) {
      const plan = planSolo(seeded(seed));
      const hits = { a: 0, b: 0 };
      plan.exchanges.forEach((exchange, i) => {
        expect(exchange.attacker).toBe(i % 2 === 0 ? plan.first : plan.first === 'a' ? 'b' : 'a');
        if (i >= 5) expect(exchange.hit).toBe(true);
        if (exchange.hit) hits[exchange.attacker] += 1;
      });
      expect(plan.exchanges.length).toBeLessThanOrEqual(9);
      expect(hits[plan.winner]).toBe(2);
      expect(Math.max(hits.a, hits.b)).toBe(2);
    }
  });

  it('misses every early exchange when the draws say so and the sixth exchange lands anyway', () => {
    // a attacks first; five misses, then every exchange lands: b, a, b.
    const plan = planSolo(draws(0.1, 0.9, 0.9, 0.9, 0.9, 0.9));
    expect(plan.exchanges.map((e) => `${e.attacker}${e.hit ? '+' : '-'}`)).toEqual(['a-', 'b-', 'a-', 'b-', 'a-', 'b+', 'a+', 'b+']);
    expect(plan.winner).toBe('b');
  });

  it('picks a different second fighter', () => {
    for (const fighter of STICK_FIGHTERS) {
      for (const r of [0, 0.5, 0.999]) expect(pickOther(fighter.slug, () => r).slug).not.toBe(fighter.slug);
    }
  });

  it('places design points by the facing direction and keeps a gap that grows with size', () => {
    const box = { x: 100, y: 50, width: 180 };
    expect(designPoint(box, 1, [42.4, -53.2])).toEqual({ x: 232.4, y: 50 + 74.8 });
    expect(designPoint(box, -1, [42.4, -53.2]).x).toBeCloseTo(147.6);
    expect(designPoint({ ...box, width: 90 }, 1, [0, -128])).toEqual({ x: 145, y: 50 });
    expect([fighterGap(100), fighterGap(200)]).toEqual([150, 270]);
  });
});

describe('spars', () => {
  const at = (id: string, x: number, y = 400, width = 100) => ({ id, rect: { x, y, width, height: 100 } });
  it.each([
    ['at sparring distance', [at('a', 0), at('b', 200)], ['a', 'b']],
    ['400 px apart', [at('a', 0), at('b', 400)], null],
    ['20 px apart', [at('a', 0), at('b', 20)], null],
    ['feet 40 px apart', [at('a', 0), at('b', 200, 440)], null],
    ['the first close pair in view order', [at('a', 0), at('b', 1000), at('c', 1100)], ['b', 'c']],
  ] as const)('%s', (_name, candidates, expected) => {
    const pair = sparPair(candidates);
    expect(pair ? pair.map((c) => c.id) : null).toEqual(expected);
  });

  it('waits 4 minutes after a spar; a declined chance delays the next try by 60 s only', () => {
    const now = 1_000_000;
    expect(sparCheckDue({ lastSpar: now - 239_999, lastCheck: -Infinity }, now)).toBe(false);
    expect(sparCheckDue({ lastSpar: -Infinity, lastCheck: now - 6999 }, now)).toBe(false);
    const declined = sparDecision({ lastSpar: -Infinity, lastCheck: now }, now, () => 0.5);
    expect(declined.spar).toBe(false);
    expect(sparCheckDue(declined.clock, now + 59_999)).toBe(false);
    expect(sparCheckDue(declined.clock, now + 60_000)).toBe(true);
    const taken = sparDecision({ lastSpar: -Infinity, lastCheck: now }, now, () => 0.2);
    expect(taken).toEqual({ spar: true, clock: { lastSpar: now, lastCheck: now } });
  });
});

describe('duel rounds', () => {
  it.each([
    ['throw', 'tickle', 'win'],
    ['tickle', 'shield', 'win'],
    ['shield', 'throw', 'win'],
    ['tickle', 'throw', 'lose'],
    ['shield', 'shield', 'draw'],
  ] as const)('%s against %s is a %s', (mine, theirs, result) => {
    expect(roundResult(mine, theirs)).toBe(result);
  });

  const r = (result: DuelRound['result']): DuelRound => ({ mine: 'throw', theirs: 'throw', result });
  it.each([
    [[r('win')], null],
    [[r('win'), r('win')], 'win'],
    [[r('lose'), r('draw')], null],
    [[r('lose'), r('draw'), r('draw')], 'lose'],
    [[r('draw'), r('draw'), r('draw')], 'draw'],
    [[r('win'), r('lose'), r('draw')], 'draw'],
  ] as const)('rounds %j end as %s', (rounds, outcome) => {
    expect(duelOutcome(rounds)).toBe(outcome);
  });

  it('a solo pick that ran out is random and marked automatic', () => {
    expect(soloRound(null, draws(0.1, 0.5))).toEqual({ mine: 'throw', theirs: 'shield', result: 'lose', autoMine: true, autoTheirs: false });
    expect(soloRound('tickle', draws(0.5))).toMatchObject({ mine: 'tickle', theirs: 'shield', result: 'win', autoMine: false });
  });

  it('follows a server clock more than a second off, and ignores stale revisions and bad moves', () => {
    const local = Date.parse('2026-12-18T10:00:00Z');
    expect(clockSkew('2026-12-18T10:00:05Z', local)).toBe(5000);
    expect(clockSkew('2026-12-18T10:00:00.500Z', local)).toBe(0);
    expect(clockSkew('nonsense', local)).toBe(0);
    expect([revisionApplies(5, 4, null), revisionApplies(4, 5, null), revisionApplies(6, 4, 6)]).toEqual([true, false, false]);
    expect(wellFormed({ myPick: null, rounds: [{ mine: 'throw', theirs: 'shield' }] })).toBe(true);
    expect(wellFormed({ myPick: 'kick' })).toBe(false);
    expect(wellFormed({ rounds: [{ mine: 'throw', theirs: 'rock' }] })).toBe(false);
  });

  it.each([
    ['rps', { mine: 'throw', theirs: 'tickle', result: 'win' }, 'en', 'Rock smashes scissors!'],
    ['snow', { mine: 'throw', theirs: 'shield', result: 'lose' }, 'tr', 'Kar duvarı topu durdurdu!'],
    ['stick', { mine: 'tickle', theirs: 'tickle', result: 'draw' }, 'en', 'Both blocked: a draw!'],
    ['power', { mine: 'shield', theirs: 'shield', result: 'draw' }, 'tr', 'Aynı hamle: berabere!'],
  ] as const)('%s caption %#', (theme, round, locale, text) => {
    expect(roundCaption(theme, round, locale)).toBe(text);
  });

  it('gives two users different fighters, the same on both screens', () => {
    const me = { id: 'u-1' };
    const them = { id: 'u-2' };
    const mine = fighterPair(me, them);
    const theirs = fighterPair(them, me);
    expect(mine[0]).not.toBe(mine[1]);
    expect([mine[0], mine[1]]).toEqual([theirs[1], theirs[0]]);
  });
});
