// Cars with faces on their windscreens: a body outline per model, wheels, and the pose's face.
import { svg } from './svg.mjs';

export const VEHICLE_SIZE = [140, 100];
const INK = '#2b2340';

const BODIES = {
  racer: (c) => `<path d="M6 72q0-14 14-16l22-4 18-18h34l18 18 16 4q8 2 8 12v10H6z" fill="${c}"/><path d="M64 38h26l12 14H56z" fill="#cfe8ff"/><rect x="110" y="50" width="10" height="6" fill="#222"/>`,
  bus: (c) => `<rect x="6" y="18" width="128" height="62" rx="12" fill="${c}"/><rect x="14" y="26" width="112" height="24" rx="5" fill="#cfe8ff"/><path d="M50 26v24M86 26v24" stroke="${c}" stroke-width="4"/>`,
  taxi: (c) => `<path d="M8 74q0-16 14-18l16-2 14-20h38l14 20 16 2q12 2 12 14v8H8z" fill="${c}"/><path d="M56 38h32l10 16H48z" fill="#cfe8ff"/><rect x="58" y="24" width="26" height="10" rx="3" fill="#2b2340"/><text x="71" y="32.5" font-size="8" font-family="sans-serif" font-weight="bold" fill="#ffd34d" text-anchor="middle">TAXI</text>`,
  truck: (c) => `<rect x="14" y="34" width="112" height="34" rx="8" fill="${c}"/><path d="M64 34l10-16h30l12 16z" fill="#cfe8ff"/><rect x="10" y="62" width="120" height="8" fill="#2b2340"/>`,
  van: (c) => `<path d="M10 78V40q0-18 20-20h70q16 0 24 18l8 18q2 6 2 12v10z" fill="${c}"/><path d="M96 26h8q10 0 14 12l4 10H96z" fill="#cfe8ff"/><path d="M10 56h124" stroke="#fff" stroke-width="8"/>`,
  tractor: (c) => `<rect x="20" y="46" width="80" height="26" rx="6" fill="${c}"/><rect x="28" y="14" width="40" height="36" rx="4" fill="${c}"/><rect x="34" y="20" width="28" height="20" rx="3" fill="#cfe8ff"/><rect x="86" y="28" width="6" height="20" fill="#555"/>`,
};

const WHEELS = {
  racer: [[32, 80, 13], [110, 80, 13]],
  bus: [[34, 82, 12], [108, 82, 12]],
  taxi: [[34, 80, 12], [108, 80, 12]],
  truck: [[34, 78, 17], [106, 78, 17]],
  van: [[34, 82, 12], [106, 82, 12]],
  tractor: [[40, 74, 22], [104, 82, 12]],
};

function wheel([x, y, r], spin) {
  return `<g transform="rotate(${spin} ${x} ${y})"><circle cx="${x}" cy="${y}" r="${r}" fill="#2b2340"/><circle cx="${x}" cy="${y}" r="${r * 0.45}" fill="#c9ccd6"/><path d="M${x - r * 0.45} ${y}h${r * 0.9}" stroke="#2b2340" stroke-width="2"/></g>`;
}

function face(pose) {
  const y = 64;
  const eye = (x) =>
    pose === 'sleep' ? `<path d="M${x - 5} ${y}q5 4 10 0" stroke="${INK}" stroke-width="3" fill="none" stroke-linecap="round"/>`
      : pose === 'happy' ? `<path d="M${x - 5} ${y + 2}q5-7 10 0" stroke="${INK}" stroke-width="3" fill="none" stroke-linecap="round"/>`
        : `<circle cx="${x}" cy="${y}" r="${pose === 'dragged' || pose === 'fall' ? 6 : 4.5}" fill="#fff" stroke="${INK}" stroke-width="2"/><circle cx="${x + 1}" cy="${y}" r="2.2" fill="${INK}"/>`;
  const mouth = pose === 'happy' ? `<path d="M62 70q8 9 16 0z" fill="#7a2e3b"/>` : pose === 'dragged' || pose === 'fall' ? `<ellipse cx="70" cy="73" rx="4" ry="5" fill="#7a2e3b"/>` : `<path d="M63 71q7 4 14 0" stroke="#7a2e3b" stroke-width="2.5" fill="none" stroke-linecap="round"/>`;
  return `<g class="car-face">${eye(56)}${eye(84)}${mouth}</g>`;
}

/** One pose of a car: driving spins the wheels and leaves speed lines; a nap adds a z. */
export function vehiclePose(model, color, pose) {
  const spin = pose === 'walk' ? 45 : 0;
  const tilt = pose === 'dragged' ? ' transform="rotate(-8 70 60)"' : pose === 'fall' ? ' transform="rotate(6 70 60)"' : pose === 'happy' ? ' transform="translate(0 -5)"' : '';
  const lines = pose === 'walk' ? '<path d="M2 40h14M0 52h10M4 64h12" stroke="#9ab" stroke-width="3" stroke-linecap="round"/>' : '';
  const z = pose === 'sleep' ? '<text x="116" y="20" font-size="16" font-family="sans-serif" font-weight="bold" fill="#6a6aa8">z</text>' : '';
  return svg(...VEHICLE_SIZE, `${lines}<g${tilt}>${BODIES[model](color)}${WHEELS[model].map((w) => wheel(w, spin)).join('')}${face(pose)}</g>${z}`);
}
