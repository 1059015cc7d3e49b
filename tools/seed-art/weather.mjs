// Draws the figures, visitors and vehicles of the seasonal weather: what characters build on a
// drift, the winter visitors and the clearing vehicles. Output under web/seed/weather/, committed;
// run again after a change here:   node tools/seed-art/weather.mjs [--out DIR]
// Everything is written from the tables below, so two runs write the same bytes.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const out = path.resolve(outFlag >= 0 ? process.argv[outFlag + 1] : path.join(here, '../../web/seed/weather'));

const INK = '#3b2c26';
const svg = (width, height, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;
const snow = (cx, cy, r) => `<circle cx="${cx}" cy="${cy}" r="${r}" fill="#fbfdff" stroke="#c9d6ea" stroke-width="2"/>`;
const eyes = (x1, x2, y, r = 2.6) => `<circle cx="${x1}" cy="${y}" r="${r}" fill="${INK}"/><circle cx="${x2}" cy="${y}" r="${r}" fill="${INK}"/>`;
const wheel = (cx, cy, r) =>
  `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${INK}"/><circle cx="${cx}" cy="${cy}" r="${r * 0.45}" fill="#9aa3ad"/>`;

const ART = {
  // A snowman of three balls with a carrot nose, a scarf and stick arms (72 × 96).
  snowman: svg(72, 96,
    snow(36, 74, 21) + snow(36, 42, 15) + snow(36, 18, 11) +
    `<path d="M22 40l-16-10M50 40l16-12" stroke="#7a5230" stroke-width="3" stroke-linecap="round"/>` +
    `<path d="M26 29h20l-2 6h-16z" fill="#d9443b"/><path d="M42 31l6 12-5 1z" fill="#d9443b"/>` +
    eyes(32, 40, 15) + `<path d="M36 19l9 2-9 2z" fill="#f08a24"/>` +
    `<circle cx="36" cy="44" r="2" fill="${INK}"/><circle cx="36" cy="52" r="2" fill="${INK}"/>` +
    `<path d="M26 8h20v-7h-20z" fill="${INK}"/><path d="M22 9h28" stroke="${INK}" stroke-width="3"/>`),
  // A blanket with a basket and a few snacks (80 × 40).
  picnic: svg(80, 40,
    `<path d="M2 30l12-10h52l12 10z" fill="#f4f1ea" stroke="#d65b6b" stroke-width="2"/>` +
    `<path d="M14 20l-6 10M30 20l-4 10M46 20v10M62 20l4 10" stroke="#d65b6b" stroke-width="2"/>` +
    `<path d="M24 8h24l-3 14h-18z" fill="#c8904f" stroke="${INK}" stroke-width="1.5"/><path d="M28 8q8-10 16 0" fill="none" stroke="${INK}" stroke-width="2"/>` +
    `<circle cx="58" cy="19" r="4" fill="#e2534b"/><circle cx="65" cy="21" r="3.5" fill="#f3c24f"/><circle cx="16" cy="22" r="3" fill="#7fbf5a"/>`),
  // A pumpkin with a short stem and a leaf (60 × 48).
  pumpkin: svg(60, 48,
    `<ellipse cx="30" cy="30" rx="27" ry="17" fill="#ef8a2c" stroke="#b85a1a" stroke-width="2"/>` +
    `<path d="M30 13q-9 17 0 34M30 13q9 17 0 34M30 13q-20 15-10 33M30 13q20 15 10 33" fill="none" stroke="#b85a1a" stroke-width="1.6"/>` +
    `<path d="M28 14q0-8 5-11l3 2q-4 3-4 9z" fill="#6b4a25"/><path d="M34 8q8-6 14 0q-7 4-14 0z" fill="#5f9a3c"/>`),
  // A sandcastle with two towers and a flag (64 × 54).
  sandcastle: svg(64, 54,
    `<path d="M4 52v-22h10v-6h8v6h20v-6h8v6h10v22z" fill="#e6c27a" stroke="#b8914a" stroke-width="2"/>` +
    `<path d="M10 30v-14h6v-4h4v4h6v14M38 30v-14h6v-4h4v4h6v14" fill="#eccd8a" stroke="#b8914a" stroke-width="2"/>` +
    `<path d="M28 52v-10q4-6 8 0v10" fill="#b8914a"/><path d="M46 12v-11l10 4-10 4" fill="#e2534b" stroke="${INK}" stroke-width="1"/>`),
  // A red sleigh pulled by two reindeer with a waving driver (300 × 104).
  santa: svg(300, 104,
    [0, 1].map((i) => {
      const x = 150 + i * 66;
      return `<g transform="translate(${x} 28)"><ellipse cx="24" cy="26" rx="22" ry="11" fill="#8a5a36"/>` +
        `<path d="M8 34l-4 22M16 35l2 21M34 35l-2 21M42 33l6 22" stroke="#6d4427" stroke-width="4" stroke-linecap="round"/>` +
        `<circle cx="48" cy="12" r="9" fill="#8a5a36"/><path d="M44 4l-6-10 4 0M52 4l4-11 3 2" stroke="#6d4427" stroke-width="2.5" fill="none" stroke-linecap="round"/>` +
        `<circle cx="52" cy="10" r="1.8" fill="${INK}"/><circle cx="57" cy="14" r="3" fill="${i === 1 ? '#e2302b' : '#3b2c26'}"/></g>`;
    }).join('') +
    `<path d="M70 62h90" stroke="#c79a3b" stroke-width="2"/>` +
    `<path d="M10 56q0 24 26 24h84q16 0 22-20l-4-2q-6 16-18 16h-10v-36h-70q-8 0-8 8v10z" fill="#d9342f" stroke="#8e1f1b" stroke-width="2"/>` +
    `<path d="M4 88h120q14 0 18-10" fill="none" stroke="#c79a3b" stroke-width="4" stroke-linecap="round"/>` +
    `<circle cx="60" cy="26" r="13" fill="#f3d2b3"/><path d="M46 26q14 20 28 0q-2 14-14 16q-12-2-14-16z" fill="#fbfdff"/>` +
    `<path d="M47 18q13-20 28 0z" fill="#d9342f"/><circle cx="76" cy="12" r="4" fill="#fbfdff"/>` + eyes(55, 65, 24, 1.8) +
    `<path d="M40 42h40v16h-40z" fill="#d9342f"/><path d="M80 42l16-14" stroke="#d9342f" stroke-width="7" stroke-linecap="round"/><circle cx="98" cy="26" r="5" fill="#fbfdff"/>` +
    `<rect x="90" y="40" width="22" height="18" rx="3" fill="#4e9a5b"/><path d="M101 40v18M90 49h22" stroke="#f3c24f" stroke-width="3"/>`),
  // An elf in green carrying a present (46 × 82).
  elf: svg(46, 82,
    `<path d="M14 80v-16M30 80v-16" stroke="#3f7a3a" stroke-width="6" stroke-linecap="round"/>` +
    `<path d="M10 66q12-34 24 0z" fill="#4e9a5b" stroke="#2f5f30" stroke-width="1.5"/>` +
    `<circle cx="22" cy="26" r="11" fill="#f3d2b3"/><path d="M10 22q12-30 26-2q6-4 10 2" fill="#4e9a5b"/><circle cx="44" cy="22" r="3" fill="#f3c24f"/>` +
    `<path d="M10 26l-6-4 7 0M34 26l6-4-7 0" fill="#f3d2b3" stroke="#f3d2b3" stroke-width="2"/>` + eyes(18, 26, 26, 1.8) +
    `<path d="M18 31q4 3 8 0" stroke="${INK}" stroke-width="1.5" fill="none"/>` +
    `<rect x="14" y="42" width="20" height="16" rx="2" fill="#d9342f"/><path d="M24 42v16M14 50h20" stroke="#f3c24f" stroke-width="2.5"/>`),
  // A wrapped present with a bow (24 × 24).
  gift: svg(24, 24,
    `<rect x="2" y="8" width="20" height="15" rx="2" fill="#3c7ec4"/><rect x="1" y="6" width="22" height="5" rx="1.5" fill="#5b97d6"/>` +
    `<path d="M12 6v17" stroke="#f3c24f" stroke-width="3"/><path d="M12 6q-8-8-8-1zM12 6q8-8 8-1z" fill="#f3c24f"/>`),
  // A small snowman hopping away (60 × 80).
  'snowman-run': svg(60, 80,
    snow(30, 60, 17) + snow(30, 30, 13) + eyes(26, 34, 26) + `<ellipse cx="30" cy="35" rx="3" ry="4" fill="${INK}"/>` +
    `<path d="M18 30l-12-10M42 30l12-14" stroke="#7a5230" stroke-width="3" stroke-linecap="round"/><path d="M30 28l8 2-8 2z" fill="#f08a24"/>`),
  // A shaggy white yeti with raised arms (84 × 94).
  yeti: svg(84, 94,
    `<path d="M14 90q-4-42 14-60q14-12 28 0q18 18 14 60z" fill="#eef3f8" stroke="#b9c6d6" stroke-width="2"/>` +
    `<path d="M18 44q-14-10-12-30M66 44q14-10 12-30" stroke="#eef3f8" stroke-width="12" stroke-linecap="round"/>` +
    `<path d="M18 44q-14-10-12-30M66 44q14-10 12-30" stroke="#b9c6d6" stroke-width="1.5" fill="none"/>` +
    `<ellipse cx="42" cy="36" rx="15" ry="11" fill="#9fb6cf"/>` + eyes(36, 48, 33, 2.8) +
    `<path d="M34 42q8 8 16 0z" fill="#4a3a4a"/><path d="M37 42l2 3 2-3M45 42l2 3 2-3" fill="#fff"/>` +
    `<path d="M24 90v-8M36 90v-8M48 90v-8M60 90v-8" stroke="#b9c6d6" stroke-width="2"/>`),
  // A penguin sliding on its belly (96 × 44).
  penguin: svg(96, 44,
    `<path d="M6 30q0-20 44-22q40 0 40 16q0 14-40 16q-44 0-44-10z" fill="#2c3440"/>` +
    `<path d="M14 32q4-12 40-14q30 0 30 10q-4 10-34 10q-34 0-36-6z" fill="#fbfdff"/>` +
    `<circle cx="80" cy="18" r="2.6" fill="#fbfdff"/><circle cx="80.5" cy="18" r="1.4" fill="${INK}"/>` +
    `<path d="M88 20l8 3-8 3z" fill="#f3a53a"/><path d="M4 30l-4-8 10 4z" fill="#f3a53a"/><path d="M36 12q14-10 26 0" fill="none" stroke="#2c3440" stroke-width="4"/>`),
  // A snowplough with a yellow blade, a blinking light and tracks (150 × 80).
  snowplough: svg(150, 80,
    `<rect x="30" y="30" width="80" height="30" rx="5" fill="#f0b429" stroke="#b7821a" stroke-width="2"/>` +
    `<path d="M56 30v-22h40v22" fill="#f0b429" stroke="#b7821a" stroke-width="2"/><rect x="62" y="13" width="28" height="14" rx="2" fill="#bfe3f5"/>` +
    `<rect x="72" y="2" width="10" height="6" rx="3" fill="#ff7a1a"/>` +
    `<path d="M110 34l24-8v46l-24-8z" fill="#e24b3b" stroke="#9b2a1f" stroke-width="2"/>` +
    `<rect x="26" y="60" width="88" height="16" rx="8" fill="${INK}"/>` + [40, 62, 84, 100].map((x) => wheel(x, 68, 5)).join('') +
    `<path d="M36 30v-10" stroke="#555" stroke-width="5"/>`),
  // An orange leaf sweeper with a brush and a bag (150 × 80).
  leafsweeper: svg(150, 80,
    `<rect x="26" y="28" width="84" height="32" rx="6" fill="#2f8f6a" stroke="#1f5f46" stroke-width="2"/>` +
    `<path d="M50 28v-20h36v20" fill="#2f8f6a" stroke="#1f5f46" stroke-width="2"/><rect x="56" y="12" width="24" height="13" rx="2" fill="#bfe3f5"/>` +
    `<rect x="64" y="2" width="9" height="6" rx="3" fill="#ff7a1a"/>` +
    `<circle cx="124" cy="62" r="14" fill="#c8904f" stroke="#7a5230" stroke-width="2"/><path d="M112 56l24 12M112 68l24-12M124 48v28" stroke="#7a5230" stroke-width="1.5"/>` +
    `<path d="M110 44h10" stroke="#555" stroke-width="4"/><ellipse cx="14" cy="44" rx="12" ry="16" fill="#d9b46a" stroke="#9a7a3a" stroke-width="2"/>` +
    wheel(44, 64, 10) + wheel(94, 64, 10)),
};

await mkdir(out, { recursive: true });
for (const [name, text] of Object.entries(ART)) await writeFile(path.join(out, `${name}.svg`), text);
