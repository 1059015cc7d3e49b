// Draws the built-in catalogue: simple vector characters, overlays and effects of our own, and
// the catalogue file that names them. The output is committed under web/seed/; run again after a
// change here:   node tools/seed-art/generate.mjs [--out DIR]
// Everything is derived from the tables below, so two runs write the same bytes.
import { mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const out = path.resolve(outFlag >= 0 ? process.argv[outFlag + 1] : path.join(here, '../../web/seed'));

// ---- drawing ------------------------------------------------------------------------------

const svg = (width, height, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;

function eyes(pose, x1, x2, y) {
  if (pose === 'sleep') return `<path d="M${x1 - 5} ${y}h10M${x2 - 5} ${y}h10" stroke="#222" stroke-width="3" stroke-linecap="round"/>`;
  if (pose === 'happy') return `<path d="M${x1 - 5} ${y + 2}q5-7 10 0M${x2 - 5} ${y + 2}q5-7 10 0" stroke="#222" stroke-width="3" fill="none" stroke-linecap="round"/>`;
  const r = pose === 'dragged' || pose === 'fall' ? 6 : 4;
  return `<circle cx="${x1}" cy="${y}" r="${r}" fill="#222"/><circle cx="${x2}" cy="${y}" r="${r}" fill="#222"/>`;
}

function mouth(pose, x, y) {
  if (pose === 'sleep') return `<text x="${x + 26}" y="${y - 34}" font-size="16" font-family="sans-serif" fill="#557">z</text>`;
  if (pose === 'happy') return `<path d="M${x - 9} ${y}q9 10 18 0z" fill="#733"/>`;
  if (pose === 'dragged' || pose === 'fall') return `<ellipse cx="${x}" cy="${y + 2}" rx="5" ry="6" fill="#733"/>`;
  return `<path d="M${x - 7} ${y}q7 5 14 0" stroke="#733" stroke-width="2.5" fill="none" stroke-linecap="round"/>`;
}

function legs(pose, color) {
  const step = pose === 'walk' ? 8 : 0;
  if (pose === 'sleep') return '';
  return `<rect x="${38 - step}" y="98" width="10" height="16" rx="5" fill="${color}"/><rect x="${72 + step}" y="98" width="10" height="16" rx="5" fill="${color}"/>`;
}

/** A round creature in one pose; `ears` and `extra` give each character its own look. */
function creature({ body, belly, ears = '', extra = '' }, pose) {
  const squash = pose === 'sleep' ? 'translate(0 14) scale(1 0.85)' : pose === 'dragged' ? 'translate(0 -6) scale(0.94 1.08)' : pose === 'jump' ? 'translate(0 -10)' : '';
  const group = `<g transform="${squash}">${ears}<ellipse cx="60" cy="66" rx="40" ry="38" fill="${body}"/><ellipse cx="60" cy="78" rx="24" ry="18" fill="${belly}"/>${eyes(pose, 46, 74, 58)}${mouth(pose, 60, 72)}${extra}</g>`;
  return svg(120, 120, `${legs(pose, body)}${group}`);
}

const EARS = {
  cat: (c) => `<path d="M28 44l6-26 18 16zM92 44l-6-26-18 16z" fill="${c}"/>`,
  dog: (c) => `<ellipse cx="24" cy="56" rx="10" ry="20" fill="${c}"/><ellipse cx="96" cy="56" rx="10" ry="20" fill="${c}"/>`,
  bunny: (c) => `<ellipse cx="44" cy="20" rx="8" ry="22" fill="${c}"/><ellipse cx="76" cy="20" rx="8" ry="22" fill="${c}"/>`,
  antenna: (c) => `<path d="M60 28v-16" stroke="${c}" stroke-width="4"/><circle cx="60" cy="10" r="6" fill="#f55"/>`,
  fox: (c) => `<path d="M26 46l2-30 22 18zM94 46l-2-30-22 18z" fill="${c}"/>`,
  none: () => '',
  hat: (c) => `<path d="M34 34h52l-8-22h-36z" fill="${c}"/>`,
  spikes: (c) => `<path d="M24 50l-8-10 12 2-4-12 12 8 2-14 8 12 6-14 4 14 10-10v14l12-6-6 12 12 2-10 8" fill="${c}"/>`,
  leaf: () => `<path d="M60 28q10-20 24-16-6 16-24 16z" fill="#4a4"/>`,
};

const EXTRAS = {
  none: '',
  scarf: '<rect x="30" y="88" width="60" height="8" rx="4" fill="#d33"/>',
  visor: '<rect x="36" y="50" width="48" height="16" rx="8" fill="#3cf" opacity="0.45"/>',
  beak: '<path d="M54 66l6 8 6-8z" fill="#f90"/>',
  stripe: '<path d="M30 60h60" stroke="#fff" stroke-width="4" opacity="0.5"/>',
  band: '<rect x="22" y="40" width="76" height="7" rx="3" fill="#222"/>',
  bow: '<path d="M60 28l-14-8v16zM60 28l14-8v16z" fill="#f6a"/>',
  face: '<path d="M26 48q34-16 68 0" stroke="#fff" stroke-width="3" fill="none" opacity="0.6"/>',
};

/** A thing that is not a creature: a few shapes on a transparent canvas. */
const THINGS = {
  campfire: () => svg(120, 100, '<path d="M30 86l60-14M30 72l60 14" stroke="#8a5a2b" stroke-width="9" stroke-linecap="round"/><path d="M60 10q26 30 14 58-14 10-28 0-12-28 14-58z" fill="#f80"/><path d="M60 36q12 16 6 30-6 5-12 0-6-14 6-30z" fill="#fd3"/>'),
  'tea-cup': () => svg(100, 90, '<path d="M18 36h54v24a27 27 0 0 1-54 0z" fill="#fff" stroke="#8ab" stroke-width="3"/><path d="M72 42q18 0 14 14t-16 8" stroke="#8ab" stroke-width="4" fill="none"/><path d="M36 28q-6-10 2-20M50 28q-6-10 2-20" stroke="#bbb" stroke-width="3" fill="none"/>'),
  'rain-cloud': () => svg(120, 90, '<path d="M28 54a18 18 0 0 1 8-34 24 24 0 0 1 44 2 16 16 0 0 1 12 32z" fill="#cdd6e4"/><path d="M40 64l-4 12M60 64l-4 12M80 64l-4 12" stroke="#59f" stroke-width="4" stroke-linecap="round"/>'),
  sparkles: () => svg(120, 120, '<path d="M60 10l8 42 42 8-42 8-8 42-8-42-42-8 42-8z" fill="#fd4"/><path d="M100 14l3 10 10 3-10 3-3 10-3-10-10-3 10-3z" fill="#fe9"/>'),
  confetti: () => svg(120, 120, [['#f55', 14, 20, 20], ['#5c5', 70, 14, -30], ['#59f', 40, 60, 45], ['#fc3', 90, 70, 10], ['#c6f', 24, 96, -15], ['#f9c', 80, 104, 60]].map(([c, x, y, r]) => `<rect x="${x}" y="${y}" width="12" height="6" fill="${c}" transform="rotate(${r} ${x + 6} ${y + 3})"/>`).join('')),
  'star-bunting': () => svg(160, 70, '<path d="M4 10q76 30 152 0" stroke="#555" stroke-width="2" fill="none"/>' + [20, 50, 80, 110, 140].map((x, i) => `<path d="M${x - 12} ${14 + (i % 2 ? 8 : 4)}h24l-12 26z" fill="${i % 2 ? '#fff' : '#e22'}"/>`).join('')),
  'red-balloon': () => svg(80, 130, '<ellipse cx="40" cy="42" rx="30" ry="38" fill="#e22"/><path d="M40 80q-8 20 4 48" stroke="#777" stroke-width="2" fill="none"/><circle cx="46" cy="40" r="8" fill="#fff"/><circle cx="50" cy="40" r="6.5" fill="#e22"/>'),
  'jack-lantern': () => svg(120, 110, '<ellipse cx="60" cy="64" rx="48" ry="40" fill="#f7931e"/><path d="M56 24q0-14 10-18" stroke="#4a4" stroke-width="6" fill="none"/><path d="M34 54l10-12 10 12zM66 54l10-12 10 12zM36 78q24 16 48 0l-8 6-8-6-8 6-8-6-8 6z" fill="#5a2d00"/>'),
  'snow-globe': () => svg(110, 120, '<circle cx="55" cy="52" r="44" fill="#dff" stroke="#9cc" stroke-width="3"/><path d="M22 104h66l-8-16H30z" fill="#8a5a2b"/><circle cx="55" cy="62" r="14" fill="#fff"/><circle cx="55" cy="42" r="10" fill="#fff"/><circle cx="36" cy="30" r="2" fill="#fff"/><circle cx="74" cy="26" r="2" fill="#fff"/><circle cx="80" cy="56" r="2" fill="#fff"/>'),
  'pixel-heart': () => svg(90, 80, '<path d="M10 20h20v-10h10v10h10v-10h10v10h20v20h-10v10h-10v10h-10v10h-10v-10h-10v-10h-10v-10h-10z" fill="#e3306f" shape-rendering="crispEdges"/>'),
  'firefly-jar': () => svg(90, 120, '<rect x="18" y="30" width="54" height="80" rx="14" fill="#bdf" opacity="0.5" stroke="#8ab" stroke-width="3"/><rect x="22" y="18" width="46" height="14" rx="4" fill="#a76"/><circle cx="36" cy="60" r="5" fill="#ff6"/><circle cx="54" cy="80" r="5" fill="#ff6"/><circle cx="46" cy="96" r="4" fill="#ff6"/>'),
  'shrug-sign': () => svg(130, 90, '<rect x="8" y="10" width="114" height="56" rx="8" fill="#fff" stroke="#333" stroke-width="3"/><path d="M30 38h70M40 50h50" stroke="#333" stroke-width="4" stroke-linecap="round"/><path d="M64 66v22" stroke="#8a5a2b" stroke-width="6"/>'),
  'gift-box': () => svg(100, 100, '<rect x="14" y="40" width="72" height="54" fill="#3a6"/><rect x="8" y="28" width="84" height="16" fill="#4b7"/><path d="M50 28v66" stroke="#e33" stroke-width="10"/><path d="M50 28q-22-24-28-4zM50 28q22-24 28-4z" fill="#e33"/>'),
};

// ---- the catalogue ------------------------------------------------------------------------

const CREATOR = {
  username: 'tumbleby',
  displayName: 'Tumbleby',
  bio: 'The characters that come with Tumbleby.',
  bioTr: "Tumbleby ile gelen karakterler.",
};

const BASE_POSES = ['idle', 'walk', 'sleep', 'happy', 'dragged', 'fall'];

// slug, sprite group, names, category, tags, look, options
const CHARACTERS = [
  ['pal', 'pal', ['Pal', 'Dost'], 'cute', ['pal', 'friend', 'dost', 'cute', 'sevimli'], { body: '#7c6cff', belly: '#c9c2ff', ears: EARS.antenna('#7c6cff') }, { featured: true, starter: true, minAppVersion: '0.2.0' }],
  ['sleepy-cat', 'cat', ['Sleepy Cat', 'Uykucu Kedi'], 'animals', ['cat', 'kedi', 'sleep', 'uyku', 'animal'], { body: '#f4a259', belly: '#fde2c4', ears: EARS.cat('#f4a259') }, { featured: true, starter: true, minAppVersion: '0.2.0', extraPoses: ['eat'] }],
  ['tiny-robot', 'robot', ['Tiny Robot', 'Minik Robot'], 'sci-fi', ['robot', 'sci-fi', 'bilim', 'metal'], { body: '#9aa7b8', belly: '#dfe6ee', ears: EARS.antenna('#667'), extra: EXTRAS.visor }, { featured: true, starter: true, minAppVersion: '0.2.0' }],
  ['happy-dog', 'dog', ['Happy Dog', 'Mutlu Köpek'], 'animals', ['dog', 'köpek', 'animal', 'hayvan'], { body: '#c68b59', belly: '#f2dcc4', ears: EARS.dog('#8b5a2b') }, { featured: true, starter: true, minAppVersion: '0.2.0' }],
  ['little-bunny', 'bunny', ['Little Bunny', 'Küçük Tavşan'], 'cute', ['bunny', 'tavşan', 'cute', 'sevimli'], { body: '#f3eef4', belly: '#ffd6e6', ears: EARS.bunny('#f3eef4'), extra: EXTRAS.bow }, { featured: true, starter: true, minAppVersion: '0.2.0' }],
  ['lazy-fox', 'fox', ['Lazy Fox', 'Tembel Tilki'], 'animals', ['fox', 'tilki', 'animal', 'hayvan'], { body: '#e8743b', belly: '#fff1e0', ears: EARS.fox('#e8743b') }, { featured: true, minAppVersion: '0.3.0' }],
  ['rubber-duck', 'duck', ['Rubber Duck', 'Lastik Ördek'], 'funny', ['duck', 'ördek', 'funny', 'komik', 'bath'], { body: '#ffd23f', belly: '#fff3a8', extra: EXTRAS.beak }, { featured: true, starter: true, minAppVersion: '0.2.0', extraPoses: ['quack'] }],
  ['grumpy-potato', 'potato', ['Grumpy Potato', 'Huysuz Patates'], 'funny', ['potato', 'patates', 'funny', 'komik', 'grumpy'], { body: '#c9a66b', belly: '#e3cc9c', extra: EXTRAS.band }, { minAppVersion: '0.3.0', extraPoses: ['angry'] }],
  ['wobbly-jelly', 'jelly', ['Wobbly Jelly', 'Titrek Jöle'], 'funny', ['jelly', 'jöle', 'funny', 'komik', 'wobble'], { body: '#58d68d', belly: '#a9f0c4', extra: EXTRAS.face }, { featured: true, minAppVersion: '0.3.0', extraPoses: ['bounce'] }],
  ['sock-bandit', 'sock', ['Sock Bandit', 'Çorap Haydudu'], 'funny', ['sock', 'çorap', 'funny', 'komik', 'bandit'], { body: '#5b8def', belly: '#dbe6ff', extra: EXTRAS.stripe }, { minAppVersion: '0.3.0' }],
  ['cactus-buddy', 'cactus', ['Cactus Buddy', 'Kaktüs Kanka'], 'funny', ['cactus', 'kaktüs', 'plant', 'bitki', 'funny'], { body: '#4caf50', belly: '#9ad69d', ears: EARS.spikes('#2e7d32') }, { minAppVersion: '0.3.0' }],
  ['footie', 'footie', ['Footie', 'Futbolcu'], 'sports', ['football', 'futbol', 'ball', 'top', 'sports', 'spor'], { body: '#ffffff', belly: '#dddddd', extra: '<path d="M48 44l12-8 12 8-4 14h-16z" fill="#222"/>' }, { featured: true, minAppVersion: '0.3.0', extraPoses: ['jump'] }],
  ['tennis-ace', 'tennis', ['Tennis Ace', 'Tenis Ası'], 'sports', ['tennis', 'tenis', 'ball', 'sports', 'spor'], { body: '#d4e157', belly: '#f0f4c3', ears: EARS.hat('#fff') }, { minAppVersion: '0.3.0' }],
  ['red-racer', 'racer', ['Red Racer', 'Kırmızı Yarışçı'], 'cars', ['car', 'araba', 'race', 'yarış', 'fast'], { body: '#e53935', belly: '#ffcdd2', extra: EXTRAS.visor }, { featured: true, minAppVersion: '0.3.0' }],
  ['fishing-frog', 'frog', ['Fishing Frog', 'Balıkçı Kurbağa'], 'hobbies', ['frog', 'kurbağa', 'fishing', 'balık', 'hobby'], { body: '#66bb6a', belly: '#c8e6c9', ears: EARS.hat('#8d6e63') }, { minAppVersion: '0.3.0' }],
  ['pixel-blob', 'pixelblob', ['Pixel Blob', 'Piksel Bulut'], 'pixel-art', ['pixel', 'piksel', 'retro', '8bit'], { body: '#b07bff', belly: '#e2d1ff' }, { minAppVersion: '0.3.0' }],
  ['shrug-blob', 'shrug', ['Shrug Blob', 'Omuz Silken'], 'meme', ['meme', 'shrug', 'funny', 'komik'], { body: '#ffb74d', belly: '#ffe0b2' }, { minAppVersion: '0.3.0' }],
  ['moon-owl', 'owl', ['Moon Owl', 'Ay Baykuşu'], 'ambient', ['owl', 'baykuş', 'night', 'gece', 'calm'], { body: '#5c6bc0', belly: '#c5cae9', ears: EARS.fox('#3949ab'), extra: EXTRAS.beak }, { minAppVersion: '0.3.0' }],
  ['calm-turtle', 'turtle', ['Calm Turtle', 'Sakin Kaplumbağa'], 'relaxing', ['turtle', 'kaplumbağa', 'calm', 'sakin', 'slow'], { body: '#8bc34a', belly: '#dcedc8', ears: EARS.leaf() }, { minAppVersion: '0.3.0' }],
  ['snowy', 'snowy', ['Snowy', 'Kardan Adam'], 'seasonal', ['snow', 'kar', 'winter', 'kış', 'yilbasi', 'dekor'], { body: '#ffffff', belly: '#eef6ff', ears: EARS.hat('#333'), extra: EXTRAS.scarf }, { featured: true, minAppVersion: '0.3.0' }],
  ['pumpkin-pal', 'pumpkin', ['Pumpkin Pal', 'Balkabağı'], 'seasonal', ['pumpkin', 'balkabağı', 'halloween', 'cadılar', 'spooky'], { body: '#f7931e', belly: '#ffc77d', ears: EARS.leaf() }, { featured: true, minAppVersion: '0.3.0' }],
  ['little-ghost', 'ghost', ['Little Ghost', 'Küçük Hayalet'], 'seasonal', ['ghost', 'hayalet', 'halloween', 'spooky', 'korku'], { body: '#f5f5ff', belly: '#ffffff' }, { minAppVersion: '0.3.0' }],
  ['festive-elf', 'elf', ['Festive Elf', 'Neşeli Cüce'], 'seasonal', ['elf', 'cüce', 'yilbasi', 'new year', 'winter'], { body: '#43a047', belly: '#c8e6c9', ears: EARS.hat('#e53935') }, { minAppVersion: '0.3.0' }],
  ['flag-bearer', 'flagger', ['Flag Bearer', 'Bayraktar'], 'seasonal', ['cumhuriyet', 'bayram', 'flag', 'bayrak', 'celebration'], { body: '#e53935', belly: '#ffffff', extra: '<circle cx="60" cy="80" r="8" fill="#e53935"/>' }, { featured: true, minAppVersion: '0.3.15' }],
];

// slug, file, names, category, kind, tags, size, options
const THINGS_TABLE = [
  ['campfire', 'campfire', ['Campfire', 'Kamp Ateşi'], 'relaxing', 'overlay', ['fire', 'ateş', 'camp', 'kamp', 'cozy', 'dekor'], [120, 100], { featured: true }],
  ['tea-cup', 'tea-cup', ['Cup of Tea', 'Bir Fincan Çay'], 'relaxing', 'overlay', ['tea', 'çay', 'cozy', 'calm', 'dekor'], [100, 90], {}],
  ['rain-cloud', 'rain-cloud', ['Rain Cloud', 'Yağmur Bulutu'], 'relaxing', 'effect', ['rain', 'yağmur', 'cloud', 'bulut', 'weather'], [120, 90], {}],
  ['sparkles', 'sparkles', ['Sparkles', 'Pırıltı'], 'effects', 'effect', ['sparkle', 'pırıltı', 'shine', 'magic'], [120, 120], { featured: true }],
  ['confetti', 'confetti', ['Confetti', 'Konfeti'], 'effects', 'effect', ['confetti', 'konfeti', 'party', 'parti', 'celebration'], [120, 120], {}],
  ['star-bunting', 'star-bunting', ['Bunting', 'Bayrak Süsü'], 'seasonal', 'overlay', ['cumhuriyet', 'bayram', 'bunting', 'süs', 'dekor'], [160, 70], {}],
  ['red-balloon', 'red-balloon', ['Red Balloon', 'Kırmızı Balon'], 'seasonal', 'overlay', ['cumhuriyet', 'balloon', 'balon', 'celebration', 'dekor'], [80, 130], {}],
  ['jack-lantern', 'jack-lantern', ['Carved Pumpkin', 'Oyma Balkabağı'], 'seasonal', 'overlay', ['halloween', 'pumpkin', 'balkabağı', 'spooky', 'dekor'], [120, 110], {}],
  ['snow-globe', 'snow-globe', ['Snow Globe', 'Kar Küresi'], 'seasonal', 'overlay', ['yilbasi', 'snow', 'kar', 'winter', 'dekor'], [110, 120], {}],
  ['gift-box', 'gift-box', ['Gift Box', 'Hediye Kutusu'], 'seasonal', 'overlay', ['yilbasi', 'gift', 'hediye', 'party', 'dekor'], [100, 100], {}],
  ['pixel-heart', 'pixel-heart', ['Pixel Heart', 'Piksel Kalp'], 'pixel-art', 'overlay', ['pixel', 'piksel', 'heart', 'kalp', 'retro'], [90, 80], {}],
  ['firefly-jar', 'firefly-jar', ['Firefly Jar', 'Ateş Böceği Kavanozu'], 'ambient', 'overlay', ['firefly', 'ateşböceği', 'night', 'gece', 'calm'], [90, 120], {}],
  ['shrug-sign', 'shrug-sign', ['Blank Sign', 'Boş Tabela'], 'meme', 'overlay', ['meme', 'sign', 'tabela', 'funny'], [130, 90], {}],
];

const LINES = {
  tr: { hello: ['Merhaba!', 'Selam!'], pet: ['Hihi!', 'Bir daha!'] },
  en: { hello: ['Hello!', 'Hi there!'], pet: ['Hehe!', 'Again!'] },
};

function characterDefinition(slug, name, group, poses, tags) {
  const states = {};
  for (const pose of poses) {
    const state = { animation: { type: 'svg', src: `${group}-${pose}.svg` } };
    if (pose === 'walk') Object.assign(state, { moves: true, speedPxPerSec: 50 });
    if (['happy', 'dragged', 'fall', 'eat', 'quack', 'angry', 'bounce', 'jump'].includes(pose) && pose !== 'dragged' && pose !== 'fall') {
      Object.assign(state, { loop: false, durationMs: 1400, next: 'idle' });
    }
    if (pose === 'sleep') Object.assign(state, { loop: false, durationMs: [8000, 16000], next: 'idle' });
    states[pose] = state;
  }
  const triggers = [
    { on: 'click', state: poses.includes('quack') ? 'quack' : 'happy' },
    { on: 'drag_start', state: 'dragged', priority: 10 },
    { on: 'idle', state: 'sleep', params: { afterMs: 120000 } },
    { on: 'random', state: 'walk', chance: 0.5, params: { everyMs: 9000 } },
  ];
  if (poses.includes('eat')) triggers.push({ on: 'double_click', state: 'eat' });
  return {
    schemaVersion: 1,
    id: slug,
    name,
    defaultState: 'idle',
    baseSize: { width: 120, height: 120 },
    facing: 'right',
    tags,
    lines: LINES,
    states,
    triggers,
    behaviors: [
      { type: 'gravity' },
      { type: 'random_walk', params: { pauseMs: [2000, 6000] } },
    ],
  };
}

function describe(name, kind) {
  if (kind === 'character') {
    return [`${name} lives on your screen: it walks along the bottom, naps when you are away and cheers when you click it.`, `${name} ekranında yaşar: altta dolaşır, sen yokken uyur, tıklayınca sevinir.`];
  }
  return [`${name}, a little decoration for your desktop.`, `${name}, masaüstün için küçük bir süs.`];
}

async function main() {
  await mkdir(out, { recursive: true });
  for (const name of await readdir(out)) if (name.endsWith('.svg') || name === 'catalog.json' || name === '_preview.html') await rm(path.join(out, name));
  const files = new Map();
  const entries = [];

  for (const [slug, group, [name, nameTr], category, tags, look, options] of CHARACTERS) {
    const poses = [...BASE_POSES, ...(options.extraPoses ?? [])];
    for (const pose of poses) files.set(`${group}-${pose}.svg`, creature(look, pose));
    const [description, descriptionTr] = describe(name, 'character');
    const entry = {
      slug, name, nameTr, description, descriptionTr, category, tags,
      kind: 'character', assetType: 'svg', file: `${group}-idle.svg`, width: 120, height: 120,
      character: characterDefinition(slug, name, group, poses, tags),
    };
    if (options.minAppVersion) entry.minAppVersion = options.minAppVersion;
    if (options.featured) entry.featured = true;
    if (options.starter !== undefined) entry.starter = options.starter;
    entries.push(entry);
  }
  for (const [slug, file, [name, nameTr], category, kind, tags, [width, height], options] of THINGS_TABLE) {
    files.set(`${file}.svg`, THINGS[file]());
    const [description, descriptionTr] = describe(name, kind);
    const entry = { slug, name, nameTr, description, descriptionTr, category, tags, kind, assetType: 'svg', file: `${file}.svg`, width, height };
    if (options.featured) entry.featured = true;
    entries.push(entry);
  }

  for (const [name, text] of [...files].sort(([a], [b]) => (a < b ? -1 : 1))) await writeFile(path.join(out, name), text);
  const cells = [...files.keys()].sort().map((name) => `<figure><img src="${name}" alt=""><img class="dark" src="${name}" alt=""><figcaption>${name}</figcaption></figure>`);
  await writeFile(
    path.join(out, '_preview.html'),
    `<!doctype html>\n<meta charset="utf-8">\n<title>Built-in sprites</title>\n<style>body{font:12px sans-serif;display:flex;flex-wrap:wrap;gap:8px}figure{margin:0;text-align:center}img{max-height:160px;padding:8px;background:repeating-conic-gradient(#eee 0 25%,#fff 0 50%) 0 0/16px 16px}img.dark{background:repeating-conic-gradient(#222 0 25%,#333 0 50%) 0 0/16px 16px}</style>\n${cells.join('\n')}\n`,
  );
  await writeFile(path.join(out, 'catalog.json'), `${JSON.stringify({ version: 2, creator: CREATOR, entries }, null, 1)}\n`);
  console.log(`wrote ${entries.length} entries and ${files.size} sprites to ${out}`);
}

await main();
