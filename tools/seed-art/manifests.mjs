// The character definitions of the built-in characters. They are written so that a character at
// rest costs nothing: a walk, a nap or a reaction lasts a while and then returns to "idle", and
// what starts the next one is a "random" trigger spaced many seconds apart or the user being
// away for two minutes, both due at instants known in advance, never a condition that has to be
// watched on every frame (such as the pointer coming near).

const LINES = {
  tr: { hello: ['Merhaba!', 'Selam!'], pet: ['Hihi!', 'Bir daha!'] },
  en: { hello: ['Hello!', 'Hi there!'], pet: ['Hehe!', 'Again!'] },
};

const FIGHTER_LINES = {
  tr: { hello: ['Hazırım!'], pet: ['Hah!'], battlecry: ['Hadi bakalım!', 'Gel de gör!'], win: ['Kazandım!', 'Bir dahakine!'], lose: ['Ah, ah…', 'İyi vuruştu!'], goodgame: ['İyi maçtı!', 'Eline sağlık!'] },
  en: { hello: ['Ready!'], pet: ['Hah!'], battlecry: ['Bring it on!', 'Here I come!'], win: ['Victory!', 'Next time!'], lose: ['Oof…', 'Nice hit!'], goodgame: ['Good game!', 'Well fought!'] },
};

// How long a state lasts before the character returns to rest, and where it goes.
const TIMING = {
  walk: { moves: true, speedPxPerSec: 50, loop: false, durationMs: [3000, 7000], next: 'idle' },
  run: { moves: true, speedPxPerSec: 120, loop: false, durationMs: [1500, 3000], next: 'idle' },
  sleep: { loop: false, durationMs: [20000, 40000], next: 'idle' },
  float: { loop: false, durationMs: [3000, 6000], next: 'idle' },
  fall: { loop: false, durationMs: 1600, next: 'idle' },
  landed: { loop: false, durationMs: 700, next: 'idle' },
  dragged: {},
  idle: {},
};
const REACTION = { loop: false, durationMs: 1400, next: 'idle' };

function stateOf(name, animation, speed) {
  const timing = { ...(TIMING[name] ?? REACTION) };
  if (timing.moves && speed) timing.speedPxPerSec = name === 'run' ? speed * 2 : speed;
  if (name === 'sleep' && animation.wake) timing.next = 'wake';
  return { animation: animation.art, ...timing };
}

// States a character may take up now and then on its own, besides walking and napping.
const IDLE_FUN = ['sit', 'dance', 'wave', 'float', 'bounce', 'eat'];

/** The definition of a character with the given states (state name -> animation). */
export function characterDefinition({ slug, name, tags, states: arts, size, click, speed }) {
  const names = Object.keys(arts);
  const has = (state) => names.includes(state);
  const states = {};
  for (const state of names) states[state] = stateOf(state, { art: arts[state], wake: has('wake') }, speed);
  const triggers = [
    { on: 'click', state: click && has(click) ? click : has('happy') ? 'happy' : 'idle' },
    { on: 'drag_start', state: has('dragged') ? 'dragged' : 'idle', priority: 10 },
    { on: 'drag_end', state: has('fall') ? 'fall' : 'idle' },
  ];
  if (has('landed')) triggers.push({ on: 'landed', state: 'landed' });
  if (has('eat')) triggers.push({ on: 'double_click', state: 'eat' });
  if (has('eat') || has('happy')) triggers.push({ on: 'feed', state: has('eat') ? 'eat' : 'happy' });
  if (has('clicked')) triggers.push({ on: 'pet', state: 'clicked' });
  else if (has('happy')) triggers.push({ on: 'pet', state: 'happy' });
  if (has('walk')) triggers.push({ on: 'random', state: 'walk', chance: 0.5, fromStates: ['idle'], params: { everyMs: 15000 } });
  if (has('sleep')) {
    triggers.push({ on: 'idle', state: 'sleep', params: { afterMs: 120000 } });
    triggers.push({ on: 'random', state: 'sleep', chance: 0.3, fromStates: ['idle'], params: { everyMs: 90000 } });
  }
  const fun = IDLE_FUN.find(has);
  if (fun) triggers.push({ on: 'random', state: fun, chance: 0.3, fromStates: ['idle'], params: { everyMs: 45000 } });
  if (has('wave')) triggers.push({ on: 'meet', state: 'wave', fromStates: ['idle', 'walk'], cooldownMs: 60000 });
  const behaviors = has('walk') ? [{ type: 'gravity' }, { type: 'random_walk', params: { pauseMs: [2000, 6000] } }] : [{ type: 'gravity' }];
  return { ...frame(slug, name, size), facing: 'right', tags, lines: LINES, states, triggers, behaviors };
}

const frame = (slug, name, size) => ({ schemaVersion: 1, id: slug, name, defaultState: 'idle', baseSize: { width: size[0], height: size[1] } });

// What a decoration says when it is clicked, stroked or thrown. The quiet garden pieces (the
// bonsai, the gate and the stone lantern) say nothing.
const DECORATION_LINES = {
  'yilbasi-agaci-buyuk': {
    tr: { click: ['Işıklarım yandı! ✨', 'Dikkat, süslerim! 🎄'], pet: ['Dallarım gıdıklanıyor! 🎄'], thrown: ['Aman, süslerim! 🎄'] },
    en: { click: ['My lights are on! ✨', 'Careful, my baubles! 🎄'], pet: ['That tickles my branches! 🎄'], thrown: ['Whoa, my ornaments! 🎄'] },
  },
  'kardan-adam-buyuk': {
    tr: { click: ['Brr, tam kıvamında soğuk! ❄️', 'Havuç burnuma dikkat! 🥕'], pet: ['Yavaş, eriyebilirim! ☃️'], thrown: ['Dikkat, kafam düşecek! ☃️'] },
    en: { click: ['Brr, lovely and cold! ❄️', 'Mind my carrot nose! 🥕'], pet: ['Gently, I might melt! ☃️'], thrown: ['Careful, my head will fall off! ☃️'] },
  },
  'kis-feneri': {
    tr: { click: ['Gel, biraz ısın! 🕯️', 'Senin için biraz ışık. 🏮'], pet: ['Aleve dikkat! 🕯️'], thrown: ['Sakın beni söndürme! 🕯️'] },
    en: { click: ['Come and warm up! 🕯️', 'A little light for you. 🏮'], pet: ['Mind the flame! 🕯️'], thrown: ['Don’t blow me out! 🕯️'] },
  },
  'hediye-kutulari': {
    tr: { click: ['Gizlice bakmak yok! 🎁', 'Yılbaşından önce olmaz! 🎀'], pet: ['İçeride bir şey tıkırdıyor… 🎁'], thrown: ['Dikkat, kırılacak eşya! 🎁'] },
    en: { click: ['No peeking! 🎁', 'Not before the new year! 🎀'], pet: ['Something rattles inside… 🎁'], thrown: ['Careful, fragile! 🎁'] },
  },
  'kiraz-agaci': {
    tr: { click: ['Çiçeklerim açtı! 🌸', 'Bahar geldi! 🌸'], pet: ['Her yer taç yaprağı oldu! 🌸'], thrown: ['Aman, yapraklarım! 🌸'] },
    en: { click: ['My blossoms are out! 🌸', 'Spring is here! 🌸'], pet: ['Petals everywhere! 🌸'], thrown: ['My petals! 🌸'] },
  },
  'koinobori': {
    tr: { click: ['Rüzgârda yüzüyoruz! 🎏', 'Daha yükseğe! 🎏'], pet: ['Vuuuş! 🎏'], thrown: ['Gerçekten uçuyoruz! 🎏'] },
    en: { click: ['We swim in the wind! 🎏', 'Higher, higher! 🎏'], pet: ['Whoosh! 🎏'], thrown: ['We’re really flying! 🎏'] },
  },
};

/** A decoration: one still drawing and nothing that happens by itself (the stage gives it its
 *  weight and its tags); most have a few words for whoever touches them. */
export function decorationDefinition({ slug, name, tags, src, size }) {
  const lines = DECORATION_LINES[slug];
  return { ...frame(slug, name, size), tags, ...(lines ? { lines } : {}), states: { idle: { animation: { type: 'svg', src } } }, triggers: [], behaviors: [] };
}

// A fighter's moves end in its guard; a knockout holds until the fight moves it on.
const FIGHT_TIMING = {
  guard: {},
  ko: {},
  strike: { loop: false, durationMs: 1000, next: 'guard' },
  block: { loop: false, durationMs: 600, next: 'guard' },
  hit: { loop: false, durationMs: 700, next: 'guard' },
  getup: { loop: false, durationMs: 600, next: 'idle' },
  bump: { loop: false, durationMs: 900, next: 'idle' },
};

/** A stick fighter: the moves of a fight as states, and a calm life between fights. */
export function fighterDefinition({ slug, name, tags, states: arts, size }) {
  const definition = characterDefinition({ slug, name, tags, states: arts, size, click: 'cheer', speed: 60 });
  for (const [state, timing] of Object.entries(FIGHT_TIMING)) definition.states[state] = { animation: arts[state], ...timing };
  definition.lines = FIGHTER_LINES;
  return definition;
}
