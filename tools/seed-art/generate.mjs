// Draws the built-in catalogue: characters, decorations, stick fighters, cars, overlays,
// effects, the animated sets, the head-anchor table that lets a character wear a hat, and the
// catalogue file that names them all; and the program's icons. The output is committed under
// web/seed/ (or DIR), packaging/icons/ and src/platform/linux/; run again after a change here:
//   node tools/seed-art/generate.mjs [--out DIR]
// Everything is derived from the tables in catalogue.mjs, so two runs write the same bytes. The
// animated files need rsvg-convert, img2webp and convert (see animate.mjs).
import { mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { MOTION_STUDIES, NATIONAL_DAYS, animatedGif, animatedWebp, characterCycle, cycle } from './animate.mjs';
import { ANIMATED_CHARACTERS, CREATOR, CREATURES, DECORATION_ENTRIES, FIGHTER_ENTRIES, MOTION_ENTRIES, NATIONAL_DAY_ENTRIES, SET_REACTIONS, THING_ENTRIES, VEHICLE_ENTRIES } from './catalogue.mjs';
import { CANVAS, creature } from './creatures.mjs';
import { DECORATIONS, decorationSvg } from './decorations.mjs';
import { FIGHTER_LOOKS, FIGHTER_POSES, FIGHTER_SIZE, fighterPose } from './fighters.mjs';
import { THINGS } from './things.mjs';
import { VEHICLE_SIZE, vehiclePose } from './vehicles.mjs';
import { characterDefinition, decorationDefinition, fighterDefinition } from './manifests.mjs';
import { writeIcons } from './icons.mjs';
import { textsOf } from './descriptions.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const out = path.resolve(outFlag >= 0 ? process.argv[outFlag + 1] : path.join(here, '../../web/seed'));

const BASE_POSES = ['idle', 'walk', 'sleep', 'happy', 'dragged', 'fall'];
// What a duel asks of every character: a winner waves or jumps, a loser wonders or gives up.
const DUEL_POSES = ['wave', 'jump', 'huh', 'giveup'];
const SET_FOLDERS = ['lulu', 'studio', 'bayram', 'motion'];

function uniqueTags(...lists) {
  return [...new Set(lists.flat().map((tag) => tag.toLocaleLowerCase('tr')))].slice(0, 25);
}

function withOptions(entry, options) {
  if (options.min) entry.minAppVersion = options.min;
  if (options.featured) entry.featured = true;
  if (options.starter !== undefined) entry.starter = options.starter;
  return entry;
}

/** An entry with its texts and credits: its own keys first, then the options, then the credits. */
function entryOf(fields, options, family) {
  const { description, descriptionTr, ...credits } = textsOf(fields.slug, family);
  const { slug, name, nameTr, ...rest } = fields;
  return { ...withOptions({ slug, name, nameTr, description, descriptionTr, ...rest }, options), ...credits };
}

function characterEntry(slug, [name, nameTr], category, tags, family, file, [width, height], character, options) {
  return entryOf({ slug, name, nameTr, category, tags, kind: 'character', assetType: file.endsWith('.webp') ? 'webp' : 'svg', file, width, height, character }, options, family);
}

async function main() {
  await mkdir(out, { recursive: true });
  for (const name of await readdir(out)) {
    if (name.endsWith('.svg') || ['catalog.json', '_preview.html', 'head-anchors.json'].includes(name) || SET_FOLDERS.includes(name)) {
      await rm(path.join(out, name), { recursive: true, force: true });
    }
  }
  const files = new Map();
  const anchors = {};
  const entries = [];

  for (const [slug, group, names, category, tags, look, options] of CREATURES) {
    const poses = [...new Set([...BASE_POSES, ...(options.poses ?? []), ...DUEL_POSES])];
    for (const pose of poses) {
      const drawn = creature(look, pose);
      files.set(`${group}-${pose}.svg`, drawn.body);
      anchors[`${group}-${pose}.svg`] = drawn.anchor;
    }
    const allTags = uniqueTags(tags, [category]);
    const states = Object.fromEntries(poses.map((pose) => [pose, { type: 'svg', src: `${group}-${pose}.svg` }]));
    const character = characterDefinition({ slug, name: names[0], tags: allTags, states, size: [CANVAS, CANVAS], click: options.click });
    entries.push(characterEntry(slug, names, category, allTags, 'character', `${group}-idle.svg`, [CANVAS, CANVAS], character, options));
  }

  for (const [slug, names, tags, options] of DECORATION_ENTRIES) {
    const [width, height] = DECORATIONS[slug];
    files.set(`${slug}.svg`, decorationSvg(slug));
    const allTags = uniqueTags(tags, ['seasonal']);
    entries.push(characterEntry(slug, names, 'seasonal', allTags, 'decoration', `${slug}.svg`, [width, height], decorationDefinition({ slug, name: names[0], tags: allTags, src: `${slug}.svg`, size: [width, height] }), options));
  }

  for (const [slug, names, color, reach, reachY, options] of FIGHTER_ENTRIES) {
    const fighter = { color, reach, reachY, ...FIGHTER_LOOKS[slug] };
    for (const pose of FIGHTER_POSES) files.set(`${slug}-${pose}.svg`, fighterPose(fighter, pose));
    const allTags = uniqueTags(['stick fighter', 'çöp adam', 'fight', 'dövüş', 'sports', 'spor'], [slug.split('-')[0]]);
    const states = Object.fromEntries(FIGHTER_POSES.map((pose) => [pose, { type: 'svg', src: `${slug}-${pose}.svg` }]));
    entries.push(characterEntry(slug, names, 'sports', allTags, 'fighter', `${slug}-idle.svg`, FIGHTER_SIZE, fighterDefinition({ slug, name: names[0], tags: allTags, states, size: FIGHTER_SIZE }), { min: '0.3.12', ...options }));
  }

  for (const [slug, group, names, model, color, tags, options] of VEHICLE_ENTRIES) {
    for (const pose of BASE_POSES) files.set(`${group}-${pose}.svg`, vehiclePose(model, color, pose));
    const allTags = uniqueTags(tags, ['cars']);
    const states = Object.fromEntries(BASE_POSES.map((pose) => [pose, { type: 'svg', src: `${group}-${pose}.svg` }]));
    const character = characterDefinition({ slug, name: names[0], tags: allTags, states, size: VEHICLE_SIZE, speed: 90 });
    entries.push(characterEntry(slug, names, 'cars', allTags, 'car', `${group}-idle.svg`, VEHICLE_SIZE, character, options));
  }

  const animated = new Map();
  for (const [slug, folder, names, category, tags, look, stateArt, options] of ANIMATED_CHARACTERS) {
    const states = {};
    for (const [state, [pose, motion]] of Object.entries(stateArt)) {
      const file = `${folder}/${slug}-${state}.webp`;
      animated.set(file, () => animatedWebp(characterCycle(look, pose, motion), CANVAS, CANVAS, 120));
      states[state] = { type: 'image', src: file };
    }
    for (const [state, [drawn, motion]] of Object.entries(SET_REACTIONS[slug] ?? {})) {
      states[state] = { type: 'image', src: `${folder}/${slug}-${drawn}.webp`, ...(motion ? { motion } : {}) };
    }
    const allTags = uniqueTags(tags, [category, 'animated']);
    const character = characterDefinition({ slug, name: names[0], tags: allTags, states, size: [CANVAS, CANVAS] });
    entries.push(characterEntry(slug, names, category, allTags, 'character', `${folder}/${slug}-idle.webp`, [CANVAS, CANVAS], character, options));
  }

  for (const [slug, [name, nameTr], category, kind, tags, options] of THING_ENTRIES) {
    const text = THINGS[slug]();
    files.set(`${slug}.svg`, text);
    const [width, height] = text.match(/width="(\d+)" height="(\d+)"/).slice(1).map(Number);
    entries.push(entryOf({ slug, name, nameTr, category, tags: uniqueTags(tags, [category]), kind, assetType: 'svg', file: `${slug}.svg`, width, height }, options, kind));
  }

  for (const [slug, [name, nameTr], tags, [width, height]] of NATIONAL_DAY_ENTRIES) {
    const file = `bayram/${slug}.webp`;
    animated.set(file, () => animatedWebp(cycle(12, NATIONAL_DAYS[slug]), width, height, 100));
    entries.push(entryOf({ slug, name, nameTr, category: 'seasonal', tags: uniqueTags(tags, ['seasonal', 'animated']), kind: 'overlay', assetType: 'webp', file, width, height }, {}, 'national'));
  }

  for (const [slug, [name, nameTr], tags] of MOTION_ENTRIES) {
    const file = `motion/${slug}.gif`;
    const [frames, draw] = MOTION_STUDIES[slug];
    animated.set(file, () => animatedGif(cycle(frames, draw), 200, 140, 90));
    entries.push(entryOf({ slug, name, nameTr, category: 'real-gifs', tags: uniqueTags(tags, ['real-gifs', 'gif']), kind: 'overlay', assetType: 'gif', file, width: 200, height: 140 }, {}, 'motion'));
  }

  for (const [name, text] of [...files].sort(([a], [b]) => (a < b ? -1 : 1))) await writeFile(path.join(out, name), text);
  for (const folder of SET_FOLDERS) await mkdir(path.join(out, folder), { recursive: true });
  for (const [name, make] of [...animated].sort(([a], [b]) => (a < b ? -1 : 1))) await writeFile(path.join(out, name), make());

  const sortedAnchors = Object.fromEntries(Object.keys(anchors).sort().map((key) => [key, anchors[key]]));
  await writeFile(path.join(out, 'head-anchors.json'), `${JSON.stringify({ head: sortedAnchors })}\n`);
  await writeFile(path.join(out, 'catalog.json'), `${JSON.stringify({ version: 2, creator: CREATOR, entries }, null, 1)}\n`);
  await writeFile(path.join(out, '_preview.html'), contactSheet([...files.keys()].sort(), [...animated.keys()].sort()));
  writeIcons(path.join(here, '../../packaging/icons'), path.join(here, '../../src/platform/linux/window_icon_pixels.inc'));
  console.log(`wrote ${entries.length} entries, ${files.size} sprites, ${animated.size} animated images and ${Object.keys(anchors).length} head anchors to ${out}`);
}

function contactSheet(sprites, animations) {
  const cell = (name) => `<figure><img src="${name}" alt=""><img class="dark" src="${name}" alt=""><figcaption>${name}</figcaption></figure>`;
  return `<!doctype html>\n<meta charset="utf-8">\n<title>Built-in sprites</title>\n<style>body{font:12px sans-serif;display:flex;flex-wrap:wrap;gap:8px}figure{margin:0;text-align:center}img{max-height:160px;padding:8px;background:repeating-conic-gradient(#eee 0 25%,#fff 0 50%) 0 0/16px 16px}img.dark{background:repeating-conic-gradient(#222 0 25%,#333 0 50%) 0 0/16px 16px}</style>\n${[...sprites, ...animations].map(cell).join('\n')}\n`;
}

await main();
