// Decorations: things that stand on the desktop and that passing characters comment on. One
// drawing each, standing on the bottom edge of its canvas.
import { n, seeded, svg } from './svg.mjs';

function lights(rand, count, box, colors) {
  let out = '';
  for (let i = 0; i < count; i += 1) {
    const x = box[0] + rand() * box[2];
    const y = box[1] + rand() * box[3];
    out += `<circle cx="${n(x)}" cy="${n(y)}" r="3.2" fill="${colors[i % colors.length]}"/>`;
  }
  return out;
}

export const DECORATIONS = {
  'kiraz-agaci': [170, 200, () => {
    const rand = seeded(7);
    let blossoms = '';
    for (let i = 0; i < 34; i += 1) blossoms += `<circle cx="${n(30 + rand() * 110)}" cy="${n(24 + rand() * 90)}" r="${n(5 + rand() * 5)}" fill="${i % 3 ? '#ffc2d6' : '#ff9cc2'}"/>`;
    return '<path d="M80 200c4-40 0-70-6-96M78 130c-14-14-30-20-40-22M80 118c16-16 34-22 50-22M76 104c-6-24-2-40 6-54" stroke="#6b4330" stroke-width="10" fill="none" stroke-linecap="round"/>' +
      '<ellipse cx="52" cy="70" rx="40" ry="34" fill="#ffd9e6"/><ellipse cx="116" cy="66" rx="44" ry="36" fill="#ffd9e6"/><ellipse cx="84" cy="40" rx="42" ry="30" fill="#ffe4ee"/>' + blossoms +
      '<ellipse cx="80" cy="196" rx="50" ry="4" fill="#000" opacity="0.1"/>';
  }],
  'yilbasi-agaci-buyuk': [150, 200, () => {
    const rand = seeded(11);
    return '<rect x="66" y="168" width="18" height="26" fill="#7a4a2a"/>' +
      '<path d="M75 18l44 56h-18l32 44h-20l36 50H1l36-50H17l32-44H31z" fill="#2f8f4e"/><path d="M75 18l44 56h-18l32 44h-20l36 50H75z" fill="#267a41"/>' +
      '<path d="M40 86q36 16 72 0M28 128q48 20 96 0" stroke="#ffd34d" stroke-width="3" fill="none"/>' +
      lights(rand, 16, [28, 60, 96, 100], ['#e5484d', '#ffd34d', '#3b82f6', '#f472b6']) +
      '<path d="M75 2l5 11 12 1-9 8 3 12-11-6-11 6 3-12-9-8 12-1z" fill="#ffd34d"/>';
  }],
  bonsai: [130, 120, () => '<path d="M26 96h78l-8 20H34z" fill="#3c5a8a"/><rect x="22" y="90" width="86" height="8" rx="3" fill="#4a6ea8"/>' +
    '<path d="M64 92c-2-16 6-24 0-38-4-10 8-16 16-20" stroke="#6b4330" stroke-width="7" fill="none" stroke-linecap="round"/>' +
    '<ellipse cx="84" cy="30" rx="28" ry="14" fill="#3f8f4f"/><ellipse cx="42" cy="50" rx="24" ry="12" fill="#4aa35c"/><ellipse cx="66" cy="18" rx="18" ry="10" fill="#56b168"/>'],
  'kardan-adam-buyuk': [130, 180, () => '<ellipse cx="65" cy="176" rx="46" ry="4" fill="#000" opacity="0.1"/><circle cx="65" cy="138" r="40" fill="#fff" stroke="#d8e4f0" stroke-width="3"/><circle cx="65" cy="78" r="30" fill="#fff" stroke="#d8e4f0" stroke-width="3"/>' +
    '<rect x="43" y="20" width="44" height="30" rx="3" fill="#2b2340"/><rect x="35" y="46" width="60" height="7" rx="3" fill="#2b2340"/><rect x="43" y="38" width="44" height="6" fill="#e5484d"/>' +
    '<circle cx="55" cy="72" r="3.5" fill="#2b2340"/><circle cx="75" cy="72" r="3.5" fill="#2b2340"/><path d="M65 80l22 5-22 3z" fill="#f08a24"/>' +
    '<path d="M40 100q25 12 50 0l-4 10q-21 8-42 0z" fill="#e5484d"/><path d="M78 106l6 22 8-3-8-20z" fill="#c73a3f"/>' +
    '<circle cx="65" cy="126" r="3.5" fill="#2b2340"/><circle cx="65" cy="142" r="3.5" fill="#2b2340"/><path d="M28 120l-20-16M102 120l20-18" stroke="#7a4a2a" stroke-width="4" stroke-linecap="round"/>'],
  'kis-feneri': [80, 140, () => '<path d="M40 4v12" stroke="#333" stroke-width="3"/><circle cx="40" cy="6" r="5" fill="none" stroke="#333" stroke-width="3"/>' +
    '<path d="M18 30h44l-6-12H24z" fill="#2b2340"/><rect x="20" y="30" width="40" height="78" rx="4" fill="#ffe9a8" stroke="#2b2340" stroke-width="5"/>' +
    '<path d="M40 30v78M20 69h40" stroke="#2b2340" stroke-width="3"/><ellipse cx="40" cy="72" rx="8" ry="14" fill="#ffb020"/><path d="M14 108h52v10H14z" fill="#2b2340"/>' +
    '<path d="M18 30q-6 8 2 10M62 30q6 8-2 10" stroke="#fff" stroke-width="4" fill="none"/><path d="M16 118h48l-6 18H22z" fill="#3b2c26"/>'],
  'tas-fener': [100, 150, () => '<rect x="30" y="130" width="40" height="16" fill="#8e8e96"/><rect x="40" y="90" width="20" height="42" fill="#9a9aa3"/>' +
    '<rect x="22" y="78" width="56" height="14" rx="2" fill="#8e8e96"/><rect x="28" y="46" width="44" height="32" fill="#a6a6ae"/><rect x="40" y="54" width="20" height="18" fill="#ffd98a"/>' +
    '<path d="M6 48h88L70 24H30z" fill="#8a8a92"/><circle cx="50" cy="18" r="7" fill="#8a8a92"/>'],
  'hediye-kutulari': [140, 110, () => '<rect x="8" y="50" width="62" height="56" fill="#e5484d"/><rect x="4" y="42" width="70" height="12" fill="#f06569"/><path d="M39 42v64" stroke="#ffd34d" stroke-width="9"/>' +
    '<path d="M39 42q-18-22-24-4zM39 42q18-22 24-4z" fill="#ffd34d"/>' +
    '<rect x="74" y="66" width="56" height="40" fill="#3b82f6"/><rect x="70" y="58" width="64" height="10" fill="#5b9bf0"/><path d="M102 58v48" stroke="#fff" stroke-width="7"/>' +
    '<rect x="44" y="18" width="44" height="32" fill="#3fae6a" transform="rotate(-8 66 34)"/><path d="M66 16v36" stroke="#fff" stroke-width="6" transform="rotate(-8 66 34)"/>'],
  torii: [160, 150, () => '<rect x="34" y="36" width="14" height="112" fill="#d7372f"/><rect x="112" y="36" width="14" height="112" fill="#d7372f"/>' +
    '<path d="M2 20q78 14 156 0v12q-78 12-156 0z" fill="#2b2340"/><rect x="14" y="30" width="132" height="10" fill="#d7372f"/><rect x="20" y="56" width="120" height="10" fill="#d7372f"/>' +
    '<rect x="72" y="38" width="16" height="20" fill="#2b2340"/><rect x="30" y="140" width="22" height="8" fill="#2b2340"/><rect x="108" y="140" width="22" height="8" fill="#2b2340"/>'],
  koinobori: [150, 190, () => {
    const fish = (y, color, belly) => `<path d="M16 ${y}q50-16 100 0l18-10-6 18 6 18-18-10q-50 16-100 0z" fill="${color}"/><path d="M40 ${y + 4}q30 8 60 0" stroke="${belly}" stroke-width="4" fill="none"/><circle cx="28" cy="${y + 6}" r="5" fill="#fff"/><circle cx="28" cy="${y + 6}" r="2.5" fill="#2b2340"/>`;
    return '<path d="M10 6v182" stroke="#8a5a2b" stroke-width="6"/><circle cx="10" cy="6" r="6" fill="#ffd34d"/>' + fish(26, '#2b2340', '#fff') + fish(62, '#e5484d', '#ffd34d') + fish(98, '#3b82f6', '#bfe0ff');
  }],
};

export function decorationSvg(slug) {
  const [width, height, body] = DECORATIONS[slug];
  return svg(width, height, body());
}
