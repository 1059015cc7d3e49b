// Round little characters in many poses. A look (body, belly, shape, ears, extras) gives each one
// its own face; a pose moves the body, the eyes, the mouth and the arms. The head sits in a group
// of class "head" so that a worn hat can be attached to it, and parts a hat would clash with (an
// antenna, a leaf, a hat of its own) sit in a group of class "tuft" that the hat hides.
import { matrixText, multiply, n, rotateAbout, scaleAbout, svg, translate, IDENTITY } from './svg.mjs';

export const CANVAS = 120;
const FOOT_Y = 112;

/** Body outlines; each answers the drawing, its top centre and its half width. */
const SHAPES = {
  round: (c) => ({ d: `<ellipse cx="60" cy="70" rx="40" ry="36" fill="${c}"/>`, top: 34, half: 40, cy: 70 }),
  tall: (c) => ({ d: `<ellipse cx="60" cy="68" rx="32" ry="42" fill="${c}"/>`, top: 26, half: 32, cy: 68 }),
  wide: (c) => ({ d: `<ellipse cx="60" cy="76" rx="46" ry="30" fill="${c}"/>`, top: 46, half: 46, cy: 76 }),
  square: (c) => ({ d: `<rect x="22" y="34" width="76" height="72" rx="18" fill="${c}"/>`, top: 34, half: 38, cy: 70 }),
  egg: (c) => ({ d: `<path d="M60 28C86 28 98 66 98 80S82 108 60 108 22 96 22 80 34 28 60 28z" fill="${c}"/>`, top: 28, half: 38, cy: 74 }),
  drop: (c) => ({ d: `<path d="M60 22C72 44 98 60 98 82a38 28 0 0 1-76 0c0-22 26-38 38-60z" fill="${c}"/>`, top: 30, half: 38, cy: 78 }),
  ghost: (c) => ({ d: `<path d="M22 72a38 40 0 0 1 76 0v34l-9-7-10 7-9-7-10 7-9-7-10 7-9-7z" fill="${c}"/>`, top: 32, half: 38, cy: 70 }),
  bean: (c) => ({ d: `<path d="M40 32c30-10 58 10 56 44-2 30-30 36-50 32-26-4-32-30-28-50 2-14 10-22 22-26z" fill="${c}"/>`, top: 29, half: 38, cy: 72 }),
};

const DARK = '#2b2340';

function eyes(kind, look, cy) {
  const y = cy - 8;
  const ink = look.eyeColor ?? DARK;
  const [x1, x2] = [46, 74];
  const stroke = (d) => `<path d="${d}" stroke="${ink}" stroke-width="3" fill="none" stroke-linecap="round"/>`;
  switch (kind) {
    case 'closed': return stroke(`M${x1 - 5} ${y}q5 4 10 0M${x2 - 5} ${y}q5 4 10 0`);
    case 'happy': return stroke(`M${x1 - 5} ${y + 2}q5-7 10 0M${x2 - 5} ${y + 2}q5-7 10 0`);
    case 'half': return `<path d="M${x1 - 5} ${y}h10M${x2 - 5} ${y}h10" stroke="${ink}" stroke-width="3" stroke-linecap="round"/><circle cx="${x1}" cy="${y + 3}" r="2.5" fill="${ink}"/><circle cx="${x2}" cy="${y + 3}" r="2.5" fill="${ink}"/>`;
    case 'angry': return `${stroke(`M${x1 - 6} ${y - 7}l10 4M${x2 + 6} ${y - 7}l-10 4`)}<circle cx="${x1}" cy="${y + 1}" r="3.5" fill="${ink}"/><circle cx="${x2}" cy="${y + 1}" r="3.5" fill="${ink}"/>`;
    case 'wide': return `<circle cx="${x1}" cy="${y}" r="7" fill="#fff" stroke="${ink}" stroke-width="2"/><circle cx="${x2}" cy="${y}" r="7" fill="#fff" stroke="${ink}" stroke-width="2"/><circle cx="${x1}" cy="${y}" r="3" fill="${ink}"/><circle cx="${x2}" cy="${y}" r="3" fill="${ink}"/>`;
    default: {
      const r = look.eyeSize ?? 4.5;
      return `<circle cx="${x1}" cy="${y}" r="${r}" fill="${ink}"/><circle cx="${x2}" cy="${y}" r="${r}" fill="${ink}"/><circle cx="${x1 + 1.5}" cy="${y - 1.5}" r="1.4" fill="#fff"/><circle cx="${x2 + 1.5}" cy="${y - 1.5}" r="1.4" fill="#fff"/>`;
    }
  }
}

function mouth(kind, cy) {
  const y = cy + 6;
  switch (kind) {
    case 'open': return `<path d="M51 ${y}q9 11 18 0z" fill="#7a2e3b"/>`;
    case 'o': return `<ellipse cx="60" cy="${y + 2}" rx="4.5" ry="5.5" fill="#7a2e3b"/>`;
    case 'flat': return `<path d="M54 ${y + 2}h12" stroke="#7a2e3b" stroke-width="2.5" stroke-linecap="round"/>`;
    case 'frown': return `<path d="M53 ${y + 4}q7-6 14 0" stroke="#7a2e3b" stroke-width="2.5" fill="none" stroke-linecap="round"/>`;
    case 'wobble': return `<path d="M51 ${y + 2}q3-3 6 0t6 0 6 0" stroke="#7a2e3b" stroke-width="2.5" fill="none" stroke-linecap="round"/>`;
    case 'chew': return `<ellipse cx="60" cy="${y + 1}" rx="7" ry="4" fill="#7a2e3b"/>`;
    default: return `<path d="M53 ${y}q7 5 14 0" stroke="#7a2e3b" stroke-width="2.5" fill="none" stroke-linecap="round"/>`;
  }
}

const cheeks = (cy) => `<ellipse cx="38" cy="${cy + 4}" rx="6" ry="3.5" fill="#ff7a9a" opacity="0.35"/><ellipse cx="82" cy="${cy + 4}" rx="6" ry="3.5" fill="#ff7a9a" opacity="0.35"/>`;

function arms(kind, color, half, cy) {
  if (kind === 'none') return '';
  const lx = 60 - half + 2;
  const rx = 60 + half - 2;
  const arm = (x, y, angle) => `<ellipse cx="${n(x)}" cy="${n(y)}" rx="6" ry="12" fill="${color}" transform="rotate(${angle} ${n(x)} ${n(y)})"/>`;
  switch (kind) {
    case 'up': return arm(lx - 2, cy - 18, 35) + arm(rx + 2, cy - 18, -35);
    case 'wave': return arm(lx, cy + 6, 20) + arm(rx + 4, cy - 20, -30);
    case 'hold': return arm(lx + 10, cy + 10, -50) + arm(rx - 10, cy + 10, 50);
    case 'out': return arm(lx - 6, cy, 70) + arm(rx + 6, cy, -70);
    default: return arm(lx, cy + 8, 18) + arm(rx, cy + 8, -18);
  }
}

function legs(kind, color) {
  const leg = (x, y, angle = 0) => `<rect x="${x}" y="${y}" width="11" height="16" rx="5.5" fill="${color}"${angle ? ` transform="rotate(${angle} ${x + 5.5} ${y})"` : ''}/>`;
  switch (kind) {
    case 'none': return '';
    case 'step': return leg(32, 98, 22) + leg(76, 98, -22);
    case 'dangle': return leg(40, 100, 8) + leg(70, 100, -8);
    case 'front': return `<ellipse cx="44" cy="110" rx="9" ry="5" fill="${color}"/><ellipse cx="76" cy="110" rx="9" ry="5" fill="${color}"/>`;
    default: return leg(38, 98) + leg(71, 98);
  }
}

/** What a pose changes: squash (sx, sy about the feet), lift, tilt, eyes, mouth, arms, legs, marks. */
export const POSES = {
  idle: {},
  walk: { legs: 'step', tilt: 4 },
  run: { legs: 'step', tilt: 10, arms: 'out' },
  sleep: { eyes: 'closed', mouth: 'flat', squash: [1.06, 0.86], legs: 'none', arms: 'hold', mark: 'z' },
  happy: { eyes: 'happy', mouth: 'open', arms: 'up', lift: -4 },
  dragged: { eyes: 'wide', mouth: 'o', squash: [0.94, 1.08], legs: 'dangle', arms: 'up', lift: -4 },
  fall: { eyes: 'wide', mouth: 'o', arms: 'up', legs: 'dangle', mark: 'lines' },
  eat: { eyes: 'happy', mouth: 'chew', arms: 'hold', item: 'cookie' },
  landed: { eyes: 'closed', squash: [1.12, 0.88] },
  jump: { eyes: 'happy', mouth: 'open', arms: 'up', lift: -14, legs: 'dangle' },
  wave: { eyes: 'happy', arms: 'wave' },
  dance: { eyes: 'happy', mouth: 'open', arms: 'up', tilt: -10, legs: 'step' },
  cheer: { eyes: 'happy', mouth: 'open', arms: 'up', lift: -8, mark: 'sparkle' },
  sit: { squash: [1.06, 0.9], legs: 'front' },
  surprised: { eyes: 'wide', mouth: 'o', lift: -3, mark: 'bang' },
  huh: { tilt: -9, mouth: 'flat', mark: 'question' },
  annoyed: { eyes: 'half', mouth: 'flat', arms: 'hold' },
  giveup: { eyes: 'closed', mouth: 'frown', squash: [1.06, 0.9], arms: 'out', legs: 'front' },
  angry: { eyes: 'angry', mouth: 'frown', mark: 'anger' },
  scared: { eyes: 'wide', mouth: 'wobble', squash: [0.96, 1.02], mark: 'sweat' },
  wake: { eyes: 'half', mouth: 'o', arms: 'up' },
  clicked: { eyes: 'happy', squash: [1.05, 0.95] },
  bounce: { eyes: 'happy', squash: [1.12, 0.86] },
  quack: { eyes: 'happy', mouth: 'open', arms: 'out', mark: 'note' },
  float: { lift: -10, legs: 'dangle', eyes: 'happy' },
  shiver: { eyes: 'closed', mouth: 'wobble', arms: 'hold', mark: 'cold' },
};

const MARKS = {
  z: '<text x="92" y="30" font-size="18" font-family="sans-serif" font-weight="bold" fill="#6a6aa8">z</text><text x="104" y="18" font-size="12" font-family="sans-serif" font-weight="bold" fill="#6a6aa8">z</text>',
  lines: '<path d="M18 20v14M102 16v14M60 4v10" stroke="#9ab" stroke-width="3" stroke-linecap="round"/>',
  sparkle: '<path d="M16 20l3 7 7 3-7 3-3 7-3-7-7-3 7-3zM104 12l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" fill="#ffd34d"/>',
  bang: '<path d="M100 10v16" stroke="#e5484d" stroke-width="5" stroke-linecap="round"/><circle cx="100" cy="34" r="3" fill="#e5484d"/>',
  question: '<text x="94" y="28" font-size="24" font-family="sans-serif" font-weight="bold" fill="#6a6aa8">?</text>',
  anger: '<path d="M94 14l6 6M106 14l-6 6M94 26l6-6M106 26l-6-6" stroke="#e5484d" stroke-width="3.5" stroke-linecap="round"/>',
  sweat: '<path d="M100 22q6 10 0 12-6-2 0-12z" fill="#6cc3ff"/>',
  note: '<path d="M98 26V10l12-3v15" stroke="#6a6aa8" stroke-width="3" fill="none"/><circle cx="95" cy="27" r="4" fill="#6a6aa8"/><circle cx="107" cy="23" r="4" fill="#6a6aa8"/>',
  cold: '<path d="M14 40l6 4M14 52l6-2M106 40l-6 4M106 52l-6-2" stroke="#8ad" stroke-width="3" stroke-linecap="round"/>',
};

const ITEMS = {
  cookie: (cy) => `<circle cx="60" cy="${cy + 22}" r="10" fill="#d9a25f"/><circle cx="56" cy="${cy + 20}" r="2" fill="#6b3e1e"/><circle cx="63" cy="${cy + 25}" r="2" fill="#6b3e1e"/>`,
};

/** The pose's matrix: squash about the feet, then lift, then tilt about the body's centre. */
function poseMatrix(pose, cy) {
  let m = IDENTITY;
  if (pose.squash) m = multiply(scaleAbout(pose.squash[0], pose.squash[1], 60, FOOT_Y), m);
  if (pose.lift) m = multiply(translate(0, pose.lift), m);
  if (pose.tilt) m = multiply(rotateAbout(pose.tilt, 60, cy), m);
  return m;
}

/**
 * One pose of a character, and its head anchor: the point on top of the head where a hat's brim
 * sits, with the rotation and the scale that fit the head.
 */
export function creature(look, poseName) {
  const pose = POSES[poseName] ?? POSES.idle;
  const shape = SHAPES[look.shape ?? 'round'](look.body);
  const limb = look.limb ?? look.body;
  const m = poseMatrix(pose, shape.cy);
  const belly = look.belly ? `<ellipse cx="60" cy="${shape.cy + 12}" rx="${n(shape.half * 0.58)}" ry="${n(Math.min(20, (FOOT_Y - shape.cy) * 0.45))}" fill="${look.belly}"/>` : '';
  const patch = look.facePatch ? `<ellipse cx="60" cy="${shape.cy - 2}" rx="${n(shape.half * 0.72)}" ry="22" fill="${look.facePatch}"/>` : '';
  const face = `${patch}${eyes(pose.eyes ?? look.eyes ?? 'open', look, shape.cy)}${mouth(pose.mouth ?? 'smile', shape.cy)}${look.blush === false ? '' : cheeks(shape.cy)}`;
  const item = pose.item ? ITEMS[pose.item](shape.cy) : '';
  const tuft = look.tuft ? `<g class="tuft">${look.tuft}</g>` : '';
  const head = `<g class="head"${matrixText(m)}>${look.back ?? ''}${arms(pose.arms ?? 'down', limb, shape.half, shape.cy)}${shape.d}${belly}${look.front ?? ''}${face}${look.over ?? ''}${tuft}${item}</g>`;
  const mark = pose.mark ? MARKS[pose.mark] : '';
  const body = svg(CANVAS, CANVAS, `${legs(pose.legs ?? 'stand', limb)}${head}${mark}`);
  // The hat goes inside the head group, so its anchor is in the head's own coordinates and the
  // pose's squash and tilt carry the hat along.
  const scale = Math.max(0.6, Math.min(1.1, (shape.half * 2 * 0.62) / 48));
  return { body, anchor: { t: 'head', x: 60, y: shape.top + 7, r: -8, s: round2(scale), ...(look.tuft ? { hide: ['tuft'] } : {}) } };
}

const round2 = (v) => Math.round(v * 100) / 100;
