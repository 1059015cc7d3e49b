// The rules of stick fights that decide who does what: fighter geometry, the exchanges of a solo
// fight, and when two idle fighters spar. Randomness comes in as a function so a fight can be
// replayed from a seed.
import { fighterBySlug, STICK_FIGHTERS, type StickFighter } from '../../shared/fighters';

export interface FighterGeometry {
  reach: number;
  reachY: number;
  muzzle: [number, number];
  head: [number, number];
  koHead: [number, number];
  bump: number;
  block: number;
}

const HEAD: [number, number] = [5.2, -79.7];
const KO: [number, number] = [-42.3, -7.8];

export const FIGHTER_GEOMETRY: Readonly<Record<string, FighterGeometry>> = {
  'ninja-cit': { reach: 42.4, reachY: -53.2, muzzle: [42.4, -53.2], head: [6, -79.6], koHead: KO, bump: 35.4, block: 19.4 },
  'sir-cubuk': { reach: 69.2, reachY: -36.4, muzzle: [69.2, -36.4], head: HEAD, koHead: KO, bump: 35.4, block: 34 },
  'buyucu-cirpi': { reach: 63.8, reachY: -78.9, muzzle: [63.8, -78.9], head: HEAD, koHead: KO, bump: 35.4, block: 28.5 },
  'boksor-kibrit': { reach: 36.2, reachY: -82.1, muzzle: [36.2, -82.1], head: HEAD, koHead: KO, bump: 41.7, block: 23.2 },
  'okcu-kurdan': { reach: 35.5, reachY: -63, muzzle: [35.5, -63], head: HEAD, koHead: KO, bump: 35.4, block: 34 },
  'kovboy-cali': { reach: 41.2, reachY: -63, muzzle: [41.2, -63], head: HEAD, koHead: KO, bump: 35.4, block: 32.6 },
};

export const DESIGN_WIDTH = 180;
export const DESIGN_HEIGHT = 140;
const DESIGN_BASELINE = 128;

/** A point of the design frame on the stage, for a fighter facing `dir` (+1 right, −1 left). */
export function designPoint(
  box: { x: number; y: number; width: number },
  dir: 1 | -1,
  point: readonly [number, number],
): { x: number; y: number } {
  const unit = box.width / DESIGN_WIDTH;
  return { x: box.x + box.width / 2 + dir * point[0] * unit, y: box.y + (point[1] + DESIGN_BASELINE) * unit };
}

export function fighterGap(width: number): number {
  return Math.max(150, 1.35 * width);
}

export interface Exchange {
  attacker: 'a' | 'b';
  hit: boolean;
}

export interface SoloPlan {
  first: 'a' | 'b';
  exchanges: Exchange[];
  winner: 'a' | 'b';
}

const MAX_EXCHANGES = 9;
const HITS_TO_WIN = 2;
const HIT_CHANCE = 0.62;

/** The exchanges of a solo fight: the sixth and later always land, so it always ends with two hits. */
export function planSolo(random: () => number): SoloPlan {
  let attacker: 'a' | 'b' = random() < 0.5 ? 'a' : 'b';
  const first = attacker;
  const hits = { a: 0, b: 0 };
  const exchanges: Exchange[] = [];
  for (let i = 0; i < MAX_EXCHANGES && hits.a < HITS_TO_WIN && hits.b < HITS_TO_WIN; i++) {
    const hit = i >= 5 || random() < HIT_CHANCE;
    if (hit) hits[attacker] += 1;
    exchanges.push({ attacker, hit });
    attacker = attacker === 'a' ? 'b' : 'a';
  }
  return { first, exchanges, winner: hits.a >= hits.b ? 'a' : 'b' };
}

/** Fighter B of a solo fight: any fighter but A. */
export function pickOther(a: string, random: () => number): StickFighter {
  const others = STICK_FIGHTERS.filter((fighter) => fighter.slug !== a);
  return others[Math.min(others.length - 1, Math.floor(random() * others.length))]!;
}

export function isFighter(slug: string | undefined): boolean {
  return slug !== undefined && fighterBySlug(slug) !== undefined;
}

export const SPAR_CHECK_MS = 7000;
export const SPAR_QUIET_MS = 240_000;
export const SPAR_DECLINE_SETBACK_MS = 180_000;
export const SPAR_CHANCE = 0.35;

export interface SparClock {
  lastSpar: number;
  lastCheck: number;
}

/** Whether a spar check may run now. */
export function sparCheckDue(clock: SparClock, now: number): boolean {
  return now - clock.lastCheck >= SPAR_CHECK_MS && now - clock.lastSpar >= SPAR_QUIET_MS;
}

export interface SparCandidate {
  id: string;
  rect: { x: number; y: number; width: number; height: number };
}

/** The first pair (in view order) standing on the same level at sparring distance. */
export function sparPair<T extends SparCandidate>(candidates: readonly T[]): [T, T] | null {
  for (let i = 0; i < candidates.length; i++) {
    for (let j = i + 1; j < candidates.length; j++) {
      const a = candidates[i]!.rect;
      const b = candidates[j]!.rect;
      const feet = Math.abs(a.y + a.height - (b.y + b.height));
      const apart = Math.abs(a.x + a.width / 2 - (b.x + b.width / 2));
      if (feet <= 30 && apart >= 30 && apart <= 320) return [candidates[i]!, candidates[j]!];
    }
  }
  return null;
}

/** After a check that found a pair: spar now, or push the next chance 60 s away. */
export function sparDecision(clock: SparClock, now: number, random: () => number): { spar: boolean; clock: SparClock } {
  if (random() < SPAR_CHANCE) return { spar: true, clock: { lastSpar: now, lastCheck: now } };
  return { spar: false, clock: { lastSpar: now - SPAR_DECLINE_SETBACK_MS, lastCheck: now } };
}
