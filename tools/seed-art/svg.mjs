// Small helpers shared by every drawing: the SVG wrapper, affine matrices and number output.

export const svg = (width, height, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;

/** Numbers written with at most two decimals, so output stays short and identical run to run. */
export const n = (value) => {
  const rounded = Math.round(value * 100) / 100;
  return Object.is(rounded, -0) ? '0' : String(rounded);
};

// Affine matrices as [a, b, c, d, e, f], as in SVG's matrix().
export const IDENTITY = [1, 0, 0, 1, 0, 0];

export function multiply(m, k) {
  return [
    m[0] * k[0] + m[2] * k[1],
    m[1] * k[0] + m[3] * k[1],
    m[0] * k[2] + m[2] * k[3],
    m[1] * k[2] + m[3] * k[3],
    m[0] * k[4] + m[2] * k[5] + m[4],
    m[1] * k[4] + m[3] * k[5] + m[5],
  ];
}

export const translate = (x, y) => [1, 0, 0, 1, x, y];
export const scaleAbout = (sx, sy, x, y) => multiply(translate(x, y), multiply([sx, 0, 0, sy, 0, 0], translate(-x, -y)));
export function rotateAbout(degrees, x, y) {
  const r = (degrees * Math.PI) / 180;
  return multiply(translate(x, y), multiply([Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), 0, 0], translate(-x, -y)));
}

export const apply = (m, x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
export const matrixText = (m) => (m.every((v, i) => v === IDENTITY[i]) ? '' : ` transform="matrix(${m.map(n).join(' ')})"`);

/** A small deterministic random sequence for scattered details (stars, dots, confetti). */
export function seeded(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return ((s >>> 0) % 10000) / 10000;
  };
}

export function hashText(text) {
  let h = 2166136261;
  for (const ch of text) h = Math.imul(h ^ ch.codePointAt(0), 16777619);
  return h >>> 0;
}
