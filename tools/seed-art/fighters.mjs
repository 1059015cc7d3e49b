// Draws the six stick fighters that stage fights and stick duels bring on: one still drawing per
// pose, and a small manifest the stage page reads when the catalogue has no fighter of that slug.
// Output under web/seed/fighters/, committed; run again after a change here:
//   node tools/seed-art/fighters.mjs [--out DIR]
// The drawing frame is 180 × 140 with the feet on y = 128 and the figure facing right, which is
// the frame the fight choreography measures reach, muzzle, head and bump points in.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const out = path.resolve(outFlag >= 0 ? process.argv[outFlag + 1] : path.join(here, '../../web/seed/fighters'));

const INK = '#3b2c26';
const CX = 90;
const FEET = 128;
// Design points are measured from the centre line and the feet line.
const P = (x, y) => `${(CX + x).toFixed(1)} ${(FEET + y).toFixed(1)}`;

// A pose: head centre, hip, and each limb as [joint, end] in design units (x forward, y up negative).
const POSES = {
  idle: { head: [5, -80], neck: [3, -68], hip: [0, -38], armF: [[10, -52], [14, -40]], armB: [[-6, -52], [-10, -40]], legF: [[6, -20], [10, 0]], legB: [[-4, -20], [-10, 0]] },
  guard: { head: [5, -80], neck: [3, -68], hip: [-2, -36], armF: [[18, -58], [24, -70]], armB: [[10, -52], [14, -64]], legF: [[12, -20], [20, 0]], legB: [[-10, -18], [-20, 0]] },
  run: { head: [12, -78], neck: [9, -66], hip: [0, -38], armF: [[14, -50], [26, -58]], armB: [[-6, -52], [-18, -44]], legF: [[16, -26], [26, -12]], legB: [[-8, -18], [-24, -4]] },
  strike: { head: [14, -79], neck: [11, -67], hip: [0, -37], armF: [[26, -58], [42, -53]], armB: [[2, -52], [-8, -60]], legF: [[16, -20], [26, 0]], legB: [[-10, -18], [-22, 0]] },
  block: { head: [0, -79], neck: [0, -67], hip: [-4, -36], armF: [[14, -62], [18, -76]], armB: [[12, -56], [18, -70]], legF: [[8, -20], [14, 0]], legB: [[-12, -18], [-22, 0]] },
  hit: { head: [-10, -76], neck: [-8, -64], hip: [0, -36], armF: [[14, -56], [22, -66]], armB: [[-22, -58], [-30, -68]], legF: [[10, -18], [16, 0]], legB: [[-6, -20], [-14, 0]] },
  ko: { head: [-42, -8], neck: [-30, -8], hip: [4, -6], armF: [[-24, -20], [-14, -30]], armB: [[-26, -2], [-14, 0]], legF: [[22, -12], [40, -4]], legB: [[22, -2], [42, 0]] },
  getup: { head: [10, -56], neck: [8, -44], hip: [-6, -20], armF: [[12, -30], [18, -12]], armB: [[-2, -32], [-6, -14]], legF: [[12, -14], [14, 0]], legB: [[-16, -6], [-24, 0]] },
  cheer: { head: [5, -82], neck: [3, -70], hip: [0, -38], armF: [[14, -82], [20, -100]], armB: [[-8, -82], [-14, -100]], legF: [[8, -20], [14, 0]], legB: [[-6, -20], [-14, 0]] },
  bump: { head: [8, -80], neck: [6, -68], hip: [0, -38], armF: [[22, -60], [36, -60]], armB: [[-4, -52], [-8, -40]], legF: [[8, -20], [14, 0]], legB: [[-6, -20], [-14, 0]] },
};

const FIGHTERS = [
  { slug: 'ninja-cit', name: 'Snap the Ninja', nameTr: 'Ninja Çıt', color: '#6f7a94', prop: 'band' },
  { slug: 'sir-cubuk', name: 'Sir Stick', nameTr: 'Sir Çubuk', color: '#7d8ba1', prop: 'sword' },
  { slug: 'buyucu-cirpi', name: 'Twig the Wizard', nameTr: 'Büyücü Çırpı', color: '#8b5cf6', prop: 'wand' },
  { slug: 'boksor-kibrit', name: 'Match the Boxer', nameTr: 'Boksör Kibrit', color: '#f2994a', prop: 'gloves' },
  { slug: 'okcu-kurdan', name: 'Toothpick the Archer', nameTr: 'Okçu Kürdan', color: '#3fae6a', prop: 'bow' },
  { slug: 'kovboy-cali', name: 'Bramble the Cowboy', nameTr: 'Kovboy Çalı', color: '#d9a441', prop: 'hat' },
];

const TRANSIENT = [
  ['strike', 1000, 'guard'],
  ['block', 600, 'guard'],
  ['hit', 700, 'guard'],
  ['getup', 600, 'idle'],
  ['bump', 900, 'idle'],
  ['cheer', 1400, 'idle'],
];

const LINES = {
  en: { battlecry: ['Have at you!', 'En garde!', 'Bring it on!'], win: ['Victory!', 'Too easy!'], lose: ['Ow ow ow…', 'Next time!'], goodgame: ['Good game!', 'Well fought!'] },
  tr: { battlecry: ['Hazır ol!', 'Gel bakalım!', 'Başlıyoruz!'], win: ['Kazandım!', 'Çok kolaydı!'], lose: ['Ay ay ay…', 'Bir dahaki sefere!'], goodgame: ['İyi maçtı!', 'Helal olsun!'] },
};

const limb = (from, [joint, end], width = 5) =>
  `<path d="M${P(...from)}L${P(...joint)}L${P(...end)}" fill="none" stroke="${INK}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"/>`;

function prop(fighter, pose) {
  const [hx, hy] = pose.armF[1];
  const [kx, ky] = pose.head;
  const c = fighter.color;
  switch (fighter.prop) {
    case 'band':
      return `<path d="M${P(kx - 11, ky - 3)}L${P(kx + 11, ky - 3)}" stroke="${c}" stroke-width="5"/><path d="M${P(kx - 11, ky - 3)}l-10 4m10-4l-9 8" stroke="${c}" stroke-width="3" stroke-linecap="round"/>`;
    case 'sword':
      return `<path d="M${P(hx, hy)}L${P(hx + 26, hy - 4)}" stroke="${c}" stroke-width="4" stroke-linecap="round"/><path d="M${P(hx + 1, hy - 6)}L${P(hx - 1, hy + 6)}" stroke="${INK}" stroke-width="3"/>`;
    case 'wand':
      return `<path d="M${P(kx - 14, ky - 8)}L${P(kx + 2, ky - 34)}L${P(kx + 16, ky - 8)}z" fill="${c}" stroke="${INK}" stroke-width="2"/>` +
        `<path d="M${P(hx, hy)}L${P(hx + 14, hy - 10)}" stroke="#8a5a2b" stroke-width="3" stroke-linecap="round"/><circle cx="${CX + hx + 15}" cy="${FEET + hy - 11}" r="3.5" fill="#ffd34d"/>`;
    case 'gloves':
      return `<circle cx="${CX + hx}" cy="${FEET + hy}" r="7" fill="${c}" stroke="${INK}" stroke-width="2"/><circle cx="${CX + pose.armB[1][0]}" cy="${FEET + pose.armB[1][1]}" r="7" fill="${c}" stroke="${INK}" stroke-width="2"/>`;
    case 'bow':
      return `<path d="M${P(hx - 2, hy - 18)}Q${P(hx + 12, hy)} ${P(hx - 2, hy + 18)}" fill="none" stroke="${c}" stroke-width="3.5"/><path d="M${P(hx - 2, hy - 18)}L${P(hx - 2, hy + 18)}" stroke="${INK}" stroke-width="1"/>`;
    case 'hat':
      return `<path d="M${P(kx - 20, ky - 7)}L${P(kx + 20, ky - 7)}" stroke="${c}" stroke-width="4" stroke-linecap="round"/><path d="M${P(kx - 10, ky - 7)}L${P(kx - 8, ky - 20)}L${P(kx + 8, ky - 20)}L${P(kx + 10, ky - 7)}z" fill="${c}" stroke="${INK}" stroke-width="1.5"/>` +
        `<ellipse cx="${CX + hx + 6}" cy="${FEET + hy + 4}" rx="8" ry="5" fill="none" stroke="#b07a3a" stroke-width="2.5"/>`;
    default:
      return '';
  }
}

function draw(fighter, pose) {
  const shoulder = [pose.neck[0] * 0.8 + pose.hip[0] * 0.2, pose.neck[1] * 0.8 + pose.hip[1] * 0.2];
  const body =
    limb(pose.hip, pose.legB) + limb(shoulder, pose.armB) +
    `<path d="M${P(...pose.neck)}L${P(...pose.hip)}" stroke="${fighter.color}" stroke-width="8" stroke-linecap="round"/>` +
    limb(pose.hip, pose.legF) + limb(shoulder, pose.armF) +
    `<circle cx="${CX + pose.head[0]}" cy="${FEET + pose.head[1]}" r="11" fill="#fff8ec" stroke="${INK}" stroke-width="3"/>` +
    `<circle cx="${CX + pose.head[0] + 5}" cy="${FEET + pose.head[1] - 2}" r="1.8" fill="${INK}"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="180" height="140" viewBox="0 0 180 140">${body}${prop(fighter, pose)}</svg>\n`;
}

function manifest(fighter) {
  const states = {};
  for (const name of Object.keys(POSES)) states[name] = { animation: { type: 'svg', src: `fighters/${fighter.slug}-${name}.svg` } };
  // Moves that end by themselves, with the lengths the fight choreography counts on.
  for (const [name, ms, next] of TRANSIENT) Object.assign(states[name], { loop: false, durationMs: ms, next });
  states.walk = states.run;
  states.happy = states.cheer;
  return {
    slug: fighter.slug, name: fighter.name, nameTr: fighter.nameTr, kind: 'character', assetType: 'svg',
    file: `fighters/${fighter.slug}-idle.svg`, width: 180, height: 140,
    character: {
      schemaVersion: 1, id: fighter.slug, name: fighter.name, defaultState: 'idle',
      baseSize: { width: 180, height: 140 }, facing: 'right', tags: ['stick-fighter', fighter.slug],
      lines: LINES, states, behaviors: [],
    },
  };
}

await mkdir(out, { recursive: true });
for (const fighter of FIGHTERS) {
  for (const [name, pose] of Object.entries(POSES)) await writeFile(path.join(out, `${fighter.slug}-${name}.svg`), draw(fighter, pose));
}
await writeFile(path.join(out, 'fighters.json'), JSON.stringify({ entries: FIGHTERS.map(manifest) }, null, 1) + '\n');
