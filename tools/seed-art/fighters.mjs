// Stick fighters, drawn in their 180 by 140 design frame: x from the centre line (positive in the
// facing direction, right), y from a line 128 units below the top. Each fighter has its own
// colour, headgear and weapon; the poses are the moves of a fight.
import { n, svg } from './svg.mjs';

export const FIGHTER_SIZE = [180, 140];
const OX = 90;
const OY = 128;
const P = (x, y) => `${n(OX + x)} ${n(OY + y)}`;
const line = (points, color, width = 6) => `<path d="M${points.map(([x, y]) => P(x, y)).join('L')}" stroke="${color}" stroke-width="${width}" fill="none" stroke-linecap="round" stroke-linejoin="round"/>`;

// Joints per pose: head centre, neck, hip, two hands, two feet (design units).
const BASE = { head: [5.2, -79.7], neck: [3, -64], hip: [0, -30], hand1: [22, -44], hand2: [-16, -40], foot1: [14, 0], foot2: [-14, 0] };
const POSES = {
  idle: {},
  walk: { foot1: [20, 0], foot2: [-20, 0], hand1: [16, -38], hand2: [-12, -38] },
  run: { head: [12, -78], neck: [9, -63], hip: [2, -30], foot1: [28, -4], foot2: [-24, -8], hand1: [30, -56], hand2: [-24, -40] },
  guard: { hand1: [26, -62], hand2: [16, -58], foot1: [20, 0], foot2: [-18, 0] },
  strike: { head: [10, -78], neck: [8, -63], hand1: 'reach', hand2: [-12, -52], foot1: [26, 0], foot2: [-22, 0] },
  block: { head: [0, -78], neck: [0, -63], hand1: [20, -70], hand2: [20, -52], foot1: [12, 0], foot2: [-22, 0] },
  hit: { head: [-14, -76], neck: [-10, -62], hip: [-2, -30], hand1: [-4, -80], hand2: [-30, -62], foot1: [12, 0], foot2: [-18, -2] },
  ko: { head: [-42.3, -7.8], neck: [-28, -8], hip: [2, -6], hand1: [-20, -22], hand2: [-36, 4], foot1: [34, -4], foot2: [30, 0], lying: true },
  getup: { head: [-6, -56], neck: [-4, -42], hip: [0, -14], hand1: [18, -2], hand2: [-20, 0], foot1: [16, 0], foot2: [-12, 0] },
  bump: { hand1: [40, -52], hand2: [-14, -40], foot1: [16, 0], foot2: [-16, 0] },
  cheer: { hand1: [18, -104], hand2: [-18, -104], foot1: [14, 0], foot2: [-14, 0] },
  happy: { hand1: [24, -92], hand2: [-22, -60], foot1: [14, 0], foot2: [-14, 0] },
  dragged: { head: [0, -82], neck: [0, -66], hip: [0, -32], hand1: [14, -96], hand2: [-14, -96], foot1: [8, -2], foot2: [-8, -2] },
  fall: { hand1: [30, -86], hand2: [-30, -86], foot1: [24, -8], foot2: [-22, -6] },
  sleep: { head: [-40, -10], neck: [-26, -10], hip: [4, -8], hand1: [-10, -2], hand2: [-30, 0], foot1: [36, -2], foot2: [34, 2], lying: true, z: true },
};

function joints(fighter, poseName) {
  const pose = { ...BASE, ...POSES[poseName] };
  if (pose.hand1 === 'reach') pose.hand1 = [fighter.reach, fighter.reachY];
  return pose;
}

/** One pose of a fighter as an SVG of the design frame's size. */
export function fighterPose(fighter, poseName) {
  const j = joints(fighter, poseName);
  const c = fighter.color;
  const knees = (hip, foot, bend) => [(hip[0] + foot[0]) / 2 + bend, (hip[1] + foot[1]) / 2];
  const elbow = (neck, hand) => [(neck[0] + hand[0]) / 2 - 2, (neck[1] + 8 + hand[1]) / 2 + 4];
  const shoulder = [j.neck[0], j.neck[1] + 6];
  const limbs =
    line([j.hip, knees(j.hip, j.foot1, 4), j.foot1], c) +
    line([j.hip, knees(j.hip, j.foot2, -4), j.foot2], c) +
    line([j.neck, j.hip], c, 7) +
    line([shoulder, elbow(shoulder, j.hand2), j.hand2], c) +
    line([shoulder, elbow(shoulder, j.hand1), j.hand1], c);
  const [hx, hy] = j.head;
  const face = j.lying
    ? `<path d="M${P(hx - 5, hy - 3)}l4 4m0-4l-4 4M${P(hx + 3, hy - 3)}l4 4m0-4l-4 4" stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>`
    : `<circle cx="${n(OX + hx + 5)}" cy="${n(OY + hy - 2)}" r="2.2" fill="#fff"/>`;
  const head = `<g class="fighter-head"><circle cx="${n(OX + hx)}" cy="${n(OY + hy)}" r="14" fill="${c}"/>${face}${fighter.headgear(hx, hy, j.lying)}</g>`;
  const weapon = fighter.weapon(j, poseName);
  const shadow = `<ellipse cx="${OX}" cy="${OY + 2}" rx="30" ry="4" fill="#000" opacity="0.12"/>`;
  const z = POSES[poseName]?.z ? `<text x="${OX - 64}" y="${OY - 40}" font-size="18" font-family="sans-serif" font-weight="bold" fill="#6a6aa8">z z</text>` : '';
  return svg(FIGHTER_SIZE[0], FIGHTER_SIZE[1], `${shadow}${limbs}${head}${weapon}${z}`);
}

const at = (x, y) => `${n(OX + x)} ${n(OY + y)}`;

export const FIGHTER_LOOKS = {
  'ninja-cit': {
    headgear: (x, y, lying) => `<rect x="${n(OX + x - 15)}" y="${n(OY + y - 5)}" width="30" height="6" fill="#1c1f2a"/>${lying ? '' : `<path d="M${at(x - 14, y - 2)}l-14-6 2 10z" fill="#1c1f2a"/>`}`,
    weapon: () => '',
  },
  'sir-cubuk': {
    headgear: (x, y) => `<path d="M${at(x - 15, y + 2)}v-8a15 15 0 0 1 30 0v8z" fill="#c4ccd8" stroke="#5a6577" stroke-width="2"/><path d="M${at(x, y - 15)}l2-12 4 10z" fill="#d94040"/>`,
    weapon: (j, pose) => (pose === 'ko' || pose === 'sleep' ? '' : `<path d="M${at(j.hand1[0], j.hand1[1])}l${pose === 'strike' ? '26 4' : '6 -30'}" stroke="#d7dde6" stroke-width="5" stroke-linecap="round"/>`),
  },
  'buyucu-cirpi': {
    headgear: (x, y) => `<path d="M${at(x - 18, y - 6)}h36l-14-30z" fill="#5b3fc4"/><circle cx="${n(OX + x + 2)}" cy="${n(OY + y - 20)}" r="2.5" fill="#ffd34d"/>`,
    weapon: (j) => `<path d="M${at(j.hand2[0], j.hand2[1] + 18)}L${at(j.hand2[0] + 2, j.hand2[1] - 34)}" stroke="#8a5a2b" stroke-width="4" stroke-linecap="round"/><circle cx="${n(OX + j.hand2[0] + 2)}" cy="${n(OY + j.hand2[1] - 36)}" r="5" fill="#ffd34d"/>`,
  },
  'boksor-kibrit': {
    headgear: (x, y) => `<circle cx="${n(OX + x)}" cy="${n(OY + y - 12)}" r="7" fill="#e5484d"/>`,
    weapon: (j) => `<circle cx="${n(OX + j.hand1[0])}" cy="${n(OY + j.hand1[1])}" r="8" fill="#e5484d"/><circle cx="${n(OX + j.hand2[0])}" cy="${n(OY + j.hand2[1])}" r="8" fill="#e5484d"/>`,
  },
  'okcu-kurdan': {
    headgear: (x, y) => `<path d="M${at(x - 14, y - 4)}q14-18 28 0z" fill="#2f7a4a"/><path d="M${at(x + 10, y - 10)}l10-10" stroke="#e5484d" stroke-width="2.5"/>`,
    weapon: (j, pose) => (pose === 'ko' || pose === 'sleep' ? '' : `<path d="M${at(j.hand1[0], j.hand1[1] - 20)}q14 20 0 40" stroke="#8a5a2b" stroke-width="3.5" fill="none"/><path d="M${at(j.hand1[0], j.hand1[1] - 20)}v40" stroke="#ddd" stroke-width="1"/>`),
  },
  'kovboy-cali': {
    headgear: (x, y) => `<ellipse cx="${n(OX + x)}" cy="${n(OY + y - 8)}" rx="22" ry="4" fill="#8a5a2b"/><rect x="${n(OX + x - 10)}" y="${n(OY + y - 22)}" width="20" height="14" rx="4" fill="#a86b32"/>`,
    weapon: (j, pose) => (pose === 'ko' || pose === 'sleep' ? '' : `<ellipse cx="${n(OX + j.hand1[0] + 8)}" cy="${n(OY + j.hand1[1] - 6)}" rx="12" ry="6" stroke="#c99a55" stroke-width="3" fill="none"/>`),
  },
};

export const FIGHTER_POSES = Object.keys(POSES);
