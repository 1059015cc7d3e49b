// What the built-in catalogue holds: every entry with its names, category, tags and look. The
// order is the catalogue order ("newest" lists it backwards).
import { EARS as E, FRONT as F, TUFTS as T, join } from './looks.mjs';

export const CREATOR = {
  username: 'tumbleby',
  displayName: 'Tumbleby',
  bio: 'The characters that come with Tumbleby.',
  bioTr: 'Tumbleby ile gelen karakterler.',
};

// Round characters: slug, sprite group, [name, Turkish name], category, tags, look, options.
// Options: featured, starter (true or false), min (lowest app version), poses (beyond the six
// every character has), click (the state a click starts).
export const CREATURES = [
  ['pal', 'pal', ['Pal', 'Dost'], 'cute', ['pal', 'friend', 'dost', 'cute', 'sevimli'], { body: '#7c6cff', belly: '#c9c2ff', tuft: T.antenna('#7c6cff') }, { featured: true, starter: true, min: '0.2.0', poses: ['eat', 'landed', 'jump', 'wave', 'dance', 'cheer', 'sit', 'surprised', 'huh', 'annoyed', 'giveup', 'angry', 'scared', 'wake', 'clicked', 'bounce'] }],
  ['sleepy-cat', 'cat', ['Sleepy Cat', 'Uykucu Kedi'], 'animals', ['cat', 'kedi', 'sleep', 'uyku', 'animal'], { body: '#f4a259', belly: '#fde2c4', back: E.cat('#f4a259'), front: F.whiskers() }, { featured: true, starter: true, min: '0.2.0', poses: ['eat', 'landed', 'jump', 'wave', 'sit', 'wake'] }],
  ['tiny-robot', 'robot', ['Tiny Robot', 'Minik Robot'], 'sci-fi', ['robot', 'sci-fi', 'bilim', 'metal'], { body: '#9aa7b8', belly: '#dfe6ee', shape: 'square', tuft: T.antenna('#667'), front: join(F.visor(), F.chip()), blush: false }, { featured: true, starter: true, min: '0.2.0', poses: ['jump', 'wave', 'dance', 'huh', 'giveup'] }],
  ['happy-dog', 'dog', ['Happy Dog', 'Mutlu Köpek'], 'animals', ['dog', 'köpek', 'animal', 'hayvan'], { body: '#c68b59', belly: '#f2dcc4', back: join(E.dog('#8b5a2b'), E.tail('#c68b59')), front: F.nose() }, { featured: true, starter: true, min: '0.2.0', poses: ['jump', 'wave', 'sit', 'eat'] }],
  ['little-bunny', 'bunny', ['Little Bunny', 'Küçük Tavşan'], 'cute', ['bunny', 'tavşan', 'cute', 'sevimli'], { body: '#f3eef4', belly: '#ffd6e6', back: E.bunny('#f3eef4'), tuft: T.bow('#f6a') }, { featured: true, starter: true, min: '0.2.0', poses: ['jump', 'eat', 'wave'] }],
  ['lazy-fox', 'fox', ['Lazy Fox', 'Tembel Tilki'], 'animals', ['fox', 'tilki', 'animal', 'hayvan'], { body: '#e8743b', belly: '#fff1e0', back: join(E.fox('#e8743b'), E.tail('#e8743b')), front: F.nose() }, { featured: true, starter: true, min: '0.3.0', poses: ['sit', 'wave', 'jump'] }],
  ['rubber-duck', 'duck', ['Rubber Duck', 'Lastik Ördek'], 'funny', ['duck', 'ördek', 'funny', 'komik', 'bath'], { body: '#ffd23f', belly: '#fff3a8', back: E.wings('#f5c518'), front: F.bill(), tuft: T.curl('#f5c518') }, { featured: true, starter: true, min: '0.2.0', poses: ['quack', 'jump', 'wave'], click: 'quack' }],
  ['grumpy-potato', 'potato', ['Grumpy Potato', 'Huysuz Patates'], 'funny', ['potato', 'patates', 'funny', 'komik', 'grumpy'], { body: '#c9a66b', belly: '#e3cc9c', shape: 'bean', front: join(F.band(), F.spots('#a8844c')), eyes: 'half' }, { min: '0.3.0', poses: ['angry', 'annoyed', 'wave'], click: 'angry' }],
  ['wobbly-jelly', 'jelly', ['Wobbly Jelly', 'Titrek Jöle'], 'funny', ['jelly', 'jöle', 'funny', 'komik', 'wobble'], { body: '#58d68d', belly: '#a9f0c4', shape: 'drop', front: F.dots('#fff') }, { featured: true, min: '0.3.0', poses: ['bounce', 'jump', 'dance'], click: 'bounce' }],
  ['sock-bandit', 'sock', ['Sock Bandit', 'Çorap Haydudu'], 'funny', ['sock', 'çorap', 'funny', 'komik', 'bandit'], { body: '#5b8def', belly: '#dbe6ff', shape: 'tall', front: join(F.stripe(), F.mask('#2b2340')) }, { min: '0.3.0', poses: ['run', 'huh', 'wave'] }],
  ['cactus-buddy', 'cactus', ['Cactus Buddy', 'Kaktüs Kanka'], 'funny', ['cactus', 'kaktüs', 'plant', 'bitki', 'funny'], { body: '#4caf50', belly: '#9ad69d', shape: 'tall', tuft: T.spikes('#2e7d32'), front: F.dots('#2e7d32') }, { min: '0.3.0', poses: ['wave', 'dance'] }],
  ['footie', 'footie', ['Footie', 'Futbolcu'], 'sports', ['football', 'futbol', 'ball', 'top', 'sports', 'spor'], { body: '#ffffff', belly: '#e7e7ee', front: join('<path d="M48 46l12-8 12 8-4 14h-16z" fill="#2b2340"/>', F.ball()) }, { featured: true, starter: true, min: '0.3.0', poses: ['jump', 'run', 'cheer'] }],
  ['tennis-ace', 'tennis', ['Tennis Ace', 'Tenis Ası'], 'sports', ['tennis', 'tenis', 'ball', 'sports', 'spor'], { body: '#d4e157', belly: '#f0f4c3', tuft: T.cap('#fff'), front: join('<path d="M24 60q36 20 72 0" stroke="#fff" stroke-width="3" fill="none"/>', F.racket()) }, { featured: true, min: '0.3.0', poses: ['jump', 'cheer', 'run'] }],
  ['fishing-frog', 'frog', ['Fishing Frog', 'Balıkçı Kurbağa'], 'hobbies', ['frog', 'kurbağa', 'fishing', 'balık', 'hobby'], { body: '#66bb6a', belly: '#c8e6c9', shape: 'wide', back: '<circle cx="40" cy="48" r="13" fill="#66bb6a"/><circle cx="80" cy="48" r="13" fill="#66bb6a"/>', tuft: T.cap('#8d6e63'), front: F.rod() }, { featured: true, min: '0.3.0', poses: ['sit', 'jump', 'happy'] }],
  ['pixel-blob', 'pixelblob', ['Pixel Blob', 'Piksel Bulut'], 'pixel-art', ['pixel', 'piksel', 'retro', '8bit'], { body: '#b07bff', belly: '#e2d1ff', shape: 'square', front: F.pixels() }, { featured: true, min: '0.3.0', poses: ['jump', 'bounce'] }],
  ['shrug-blob', 'shrug', ['Shrug Blob', 'Omuz Silken'], 'meme', ['meme', 'shrug', 'funny', 'komik'], { body: '#ffb74d', belly: '#ffe0b2', eyes: 'half' }, { featured: true, starter: false, min: '0.3.0', poses: ['huh', 'giveup'], click: 'huh' }],
  ['moon-owl', 'owl', ['Moon Owl', 'Ay Baykuşu'], 'ambient', ['owl', 'baykuş', 'night', 'gece', 'calm'], { body: '#5c6bc0', belly: '#c5cae9', back: join(E.fox('#3949ab', '#c5cae9'), E.wings('#3949ab')), front: F.beak(), eyes: 'wide' }, { featured: true, min: '0.3.0', poses: ['float', 'wave'] }],
  ['calm-turtle', 'turtle', ['Calm Turtle', 'Sakin Kaplumbağa'], 'relaxing', ['turtle', 'kaplumbağa', 'calm', 'sakin', 'slow'], { body: '#8bc34a', belly: '#dcedc8', shape: 'wide', front: F.shell('#6d8f3a'), tuft: T.leaf() }, { featured: true, min: '0.3.0', poses: ['sit'] }],
  ['koi-fish', 'koi', ['Koi', 'Koi Balığı'], 'relaxing', ['koi', 'fish', 'balık', 'calm', 'water', 'su'], { body: '#fff4ec', belly: null, shape: 'egg', back: E.fins('#ff7a45'), front: join(F.spots('#ff7a45'), '<path d="M60 28q10 6 0 14-10-6 0-14z" fill="#ff7a45"/>') }, { featured: true, min: '0.3.2', poses: ['float', 'happy'] }],
  // seasonal: new year
  ['snowy', 'snowy', ['Snowy', 'Kardan Adam'], 'seasonal', ['snow', 'kar', 'winter', 'kış', 'yilbasi', 'dekor'], { body: '#ffffff', belly: '#eef6ff', tuft: T.tophat('#2b2340'), front: join(F.scarf(), '<path d="M60 70l14 4-14 3z" fill="#f08a24"/>', F.buttons()), limb: '#8a5a2b' }, { featured: true, starter: true, min: '0.3.0', poses: ['wave', 'shiver', 'dance'] }],
  ['festive-elf', 'elf', ['Festive Elf', 'Neşeli Cüce'], 'seasonal', ['elf', 'cüce', 'yilbasi', 'new year', 'winter'], { body: '#43a047', belly: '#c8e6c9', tuft: T.pointy('#e53935'), back: '<path d="M22 62l-12-10 16 2zM98 62l12-10-16 2z" fill="#ffd6b0"/>', front: F.bell() }, { featured: true, min: '0.3.0', poses: ['jump', 'dance', 'wave', 'cheer'] }],
  ['ren-geyigi', 'reindeer', ['Little Reindeer', 'Küçük Ren Geyiği'], 'seasonal', ['reindeer', 'ren geyiği', 'yilbasi', 'winter', 'kış'], { body: '#a0683e', belly: '#e9cfb0', back: E.antlers('#6b4330'), front: F.nose('#e5484d') }, { featured: true, min: '0.3.4', poses: ['jump', 'wave', 'run'] }],
  ['buz-penguen', 'penguin', ['Skating Penguin', 'Patenci Penguen'], 'seasonal', ['penguin', 'penguen', 'ice', 'buz', 'yilbasi', 'winter'], { body: '#2b2340', belly: '#ffffff', shape: 'tall', facePatch: '#ffffff', front: join(F.beak(), F.scarf('#3b82f6')), limb: '#2b2340' }, { featured: true, min: '0.3.4', poses: ['dance', 'shiver', 'wave', 'fall'] }],
  ['noel-baba', 'santa', ['Santa', 'Noel Baba'], 'seasonal', ['santa', 'noel baba', 'yilbasi', 'gift', 'hediye'], { body: '#e53935', belly: '#ffd6b0', tuft: T.pointy('#e53935'), front: join(F.beard(), F.moustache(), F.nose('#f08a8a')) }, { featured: true, min: '0.3.4', poses: ['wave', 'cheer', 'dance', 'sit'] }],
  ['zencefilli-kurabiye', 'ginger', ['Gingerbread Pal', 'Zencefilli Kurabiye'], 'seasonal', ['gingerbread', 'kurabiye', 'cookie', 'yilbasi', 'sweet'], { body: '#c47a3a', belly: null, shape: 'square', front: join(F.icing(), F.buttons('#e5484d')) }, { featured: true, min: '0.3.4', poses: ['run', 'dance', 'wave'] }],
  ['kutup-ayisi', 'polarbear', ['Polar Bear', 'Kutup Ayısı'], 'seasonal', ['polar bear', 'kutup ayısı', 'bear', 'ayı', 'yilbasi', 'winter'], { body: '#f4f7fb', belly: '#e1e9f2', back: E.bear('#f4f7fb', '#dde6ef'), front: join(F.nose(), F.scarf('#4fd1c5')) }, { featured: true, min: '0.3.4', poses: ['sit', 'wave', 'shiver'] }],
  ['kar-tavsani', 'snowbunny', ['Snow Bunny', 'Kar Tavşanı'], 'seasonal', ['bunny', 'tavşan', 'snow', 'kar', 'yilbasi'], { body: '#ffffff', belly: '#eef6ff', back: E.bunny('#ffffff', '#cfe3ff'), tuft: T.beanie('#3b82f6') }, { min: '0.3.4', poses: ['jump', 'shiver'] }],
  ['yeti', 'yeti', ['Yeti', 'Yeti'], 'seasonal', ['yeti', 'snow', 'kar', 'mountain', 'yilbasi', 'winter'], { body: '#e6eef8', belly: '#b8d4ef', shape: 'tall', back: E.horns('#b9c6d6'), front: F.teeth(), limb: '#d4e0ee' }, { featured: true, min: '0.3.12', poses: ['wave', 'jump', 'cheer', 'angry'] }],
  ['sicak-kakao', 'cocoa', ['Hot Cocoa', 'Sıcak Kakao'], 'seasonal', ['cocoa', 'kakao', 'drink', 'cozy', 'yilbasi', 'winter'], { body: '#f4efe6', belly: '#8a5a3a', shape: 'square', tuft: '<path d="M46 30q-6-10 2-18M60 30q-6-10 2-18M74 30q-6-10 2-18" stroke="#ccc" stroke-width="3" fill="none"/>', front: F.cup() }, { min: '0.3.4', poses: ['sit', 'happy'] }],
  ['parti-baykusu', 'partyowl', ['Party Owl', 'Parti Baykuşu'], 'seasonal', ['owl', 'baykuş', 'party', 'parti', 'yilbasi', 'new year'], { body: '#8b5cf6', belly: '#ddd0ff', back: E.wings('#6d3fe0'), front: join(F.beak(), F.bowtie('#ffd34d')), tuft: T.crest('#ffd34d'), eyes: 'wide' }, { featured: true, min: '0.3.4', poses: ['dance', 'cheer', 'wave'] }],
  ['kar-tilkisi', 'snowfox', ['Snow Fox', 'Kar Tilkisi'], 'seasonal', ['fox', 'tilki', 'snow', 'kar', 'yilbasi'], { body: '#f6f8fc', belly: '#e4ebf5', back: join(E.fox('#f6f8fc', '#b8c6da'), E.tail('#f6f8fc')), front: F.nose() }, { min: '0.3.4', poses: ['sit', 'jump'] }],
  ['kis-faresi', 'wintermouse', ['Winter Mouse', 'Kış Faresi'], 'seasonal', ['mouse', 'fare', 'winter', 'kış', 'yilbasi'], { body: '#a9a3b8', belly: '#e6e1ef', back: E.mouse('#a9a3b8'), tuft: T.beanie('#e5484d'), front: join(F.whiskers(), F.nose('#ff8fa8')) }, { min: '0.3.4', poses: ['shiver', 'eat'] }],
  ['kizak-kopegi', 'sleddog', ['Sled Dog', 'Kızak Köpeği'], 'seasonal', ['dog', 'köpek', 'sled', 'kızak', 'yilbasi', 'snow'], { body: '#6f7a94', belly: '#f4f7fb', back: E.fox('#6f7a94', '#f4f7fb'), front: join(F.mask('#f4f7fb'), F.nose(), F.scarf('#3fae6a')) }, { min: '0.3.4', poses: ['run', 'jump', 'happy'] }],
  ['susleme-cini', 'ornament', ['Ornament Imp', 'Süsleme Cini'], 'seasonal', ['ornament', 'süs', 'yilbasi', 'tree', 'sparkle'], { body: '#e5484d', belly: null, front: join('<path d="M22 66q38 14 76 0M24 84q36 14 72 0" stroke="#ffd34d" stroke-width="5" fill="none"/>'), tuft: '<rect x="52" y="24" width="16" height="12" rx="2" fill="#c9a227"/><path d="M60 24v-8" stroke="#888" stroke-width="2"/>' }, { min: '0.3.4', poses: ['bounce', 'dance'] }],
  // seasonal: halloween
  ['pumpkin-pal', 'pumpkin', ['Pumpkin Pal', 'Balkabağı'], 'seasonal', ['pumpkin', 'balkabağı', 'halloween', 'cadılar', 'spooky'], { body: '#f7931e', belly: null, shape: 'wide', front: '<path d="M40 48q-6 30 0 56M80 48q6 30 0 56M60 46v60" stroke="#d9770f" stroke-width="3" fill="none"/>', tuft: T.stem() }, { featured: true, min: '0.3.0', poses: ['bounce', 'dance', 'surprised'] }],
  ['little-ghost', 'ghost', ['Little Ghost', 'Küçük Hayalet'], 'seasonal', ['ghost', 'hayalet', 'halloween', 'spooky', 'korku'], { body: '#f5f5ff', belly: null, shape: 'ghost', eyes: 'wide' }, { featured: true, min: '0.3.0', poses: ['float', 'scared', 'surprised'] }],
  ['yarasa', 'bat', ['Bat Buddy', 'Yarasa'], 'seasonal', ['bat', 'yarasa', 'halloween', 'night', 'gece'], { body: '#4a3b6b', belly: '#8a7bb0', back: join(E.cat('#4a3b6b', '#8a7bb0'), '<path d="M22 70q-24-10-20-30 6 10 14 8 0 10 10 12zM98 70q24-10 20-30-6 10-14 8 0 10-10 12z" fill="#4a3b6b"/>'), front: F.teeth() }, { featured: true, min: '0.3.8', poses: ['float', 'scared'] }],
  ['cadi-kedi', 'witchcat', ['Witch Cat', 'Cadı Kedi'], 'seasonal', ['cat', 'kedi', 'witch', 'cadı', 'halloween'], { body: '#2b2340', belly: '#4a3b6b', back: E.cat('#2b2340', '#8b5cf6'), tuft: T.witch('#1c1630'), front: F.whiskers(), limb: '#2b2340', eyeColor: '#ffd34d' }, { featured: true, min: '0.3.8', poses: ['sit', 'angry', 'wave'] }],
  ['mumya', 'mummy', ['Mummy', 'Mumya'], 'seasonal', ['mummy', 'mumya', 'halloween', 'spooky'], { body: '#efe7d2', belly: null, shape: 'tall', front: F.wraps(), eyes: 'wide' }, { min: '0.3.8', poses: ['scared', 'dance'] }],
  ['iskelet', 'skeleton', ['Bony', 'Kemikçik'], 'seasonal', ['skeleton', 'iskelet', 'halloween', 'bones', 'dance'], { body: '#f4f4f4', belly: null, front: F.ribs(), limb: '#e6e6e6', eyes: 'wide' }, { min: '0.3.8', poses: ['dance', 'scared', 'cheer'] }],
  ['misir-sekeri', 'candycorn', ['Candy Corn', 'Mısır Şekeri'], 'seasonal', ['candy', 'şeker', 'halloween', 'sweet'], { body: '#ffd34d', belly: null, shape: 'drop', front: '<path d="M34 90h52v14a26 10 0 0 1-52 0z" fill="#f7931e"/><path d="M48 44h24l-4-10h-16z" fill="#fff"/>' }, { min: '0.3.8', poses: ['bounce', 'dance'] }],
  ['frankenblob', 'franken', ['Franken Blob', 'Franken Bulut'], 'seasonal', ['monster', 'canavar', 'halloween', 'spooky'], { body: '#8bc37a', belly: null, shape: 'square', tuft: T.bolt(), front: join(F.stitches(), '<rect x="22" y="34" width="76" height="10" fill="#2b2340"/>') }, { min: '0.3.8', poses: ['angry', 'scared', 'dance'] }],
  // seasonal: republic day
  ['flag-bearer', 'flagger', ['Flag Bearer', 'Bayraktar'], 'seasonal', ['cumhuriyet', 'bayram', 'flag', 'bayrak', 'celebration'], { body: '#e53935', belly: '#ffffff', front: F.flag() }, { featured: true, min: '0.3.15', poses: ['wave', 'cheer'] }],
  // funny
  ['tost-kanka', 'toast', ['Toast Buddy', 'Tost Kanka'], 'funny', ['toast', 'tost', 'bread', 'ekmek', 'funny', 'breakfast'], { body: '#e3b26a', belly: '#f7e2b8', shape: 'square', tuft: '<path d="M22 44q0-24 38-22t38 22z" fill="#c98a3e"/>' }, { featured: true, min: '0.3.2', poses: ['jump', 'surprised'] }],
  ['dansci-muz', 'banana', ['Dancing Banana', 'Dansçı Muz'], 'funny', ['banana', 'muz', 'dance', 'dans', 'funny', 'fruit'], { body: '#ffe135', belly: '#fff6a8', shape: 'bean', tuft: T.stem() }, { featured: true, min: '0.3.2', poses: ['dance', 'cheer'], click: 'dance' }],
  ['kahve-kanka', 'coffee', ['Coffee Buddy', 'Kahve Kanka'], 'funny', ['coffee', 'kahve', 'mug', 'morning', 'funny'], { body: '#ffffff', belly: null, shape: 'square', tuft: '<path d="M48 30q-6-10 2-18M66 30q-6-10 2-18" stroke="#bbb" stroke-width="3" fill="none"/>', front: join('<rect x="22" y="34" width="76" height="12" rx="6" fill="#6b3e1e"/>', F.cup(), '<path d="M30 96h60" stroke="#e5484d" stroke-width="6"/>'), eyes: 'half' }, { featured: true, min: '0.3.2', poses: ['wake', 'surprised', 'run'] }],
  ['kizgin-yumurta', 'egg', ['Angry Egg', 'Kızgın Yumurta'], 'funny', ['egg', 'yumurta', 'angry', 'funny', 'breakfast'], { body: '#fffaf0', belly: null, shape: 'egg', front: '<circle cx="60" cy="88" r="12" fill="#ffc52e"/>', eyes: 'angry' }, { featured: true, min: '0.3.2', poses: ['angry', 'annoyed'], click: 'angry' }],
  ['tursu', 'pickle', ['Pickle Pal', 'Turşu'], 'funny', ['pickle', 'turşu', 'funny', 'komik', 'green'], { body: '#7cb342', belly: '#aed581', shape: 'tall', front: F.dots('#558b2f') }, { min: '0.3.2', poses: ['huh', 'dance'] }],
  ['simit-donut', 'donut', ['Donut Dash', 'Halka Tatlı'], 'funny', ['donut', 'tatlı', 'sweet', 'funny', 'run'], { body: '#e8b071', belly: null, front: join('<path d="M24 60q36-40 72 0 0 14-36 14t-36-14z" fill="#ff8fb8"/>', F.sprinkles()) }, { min: '0.3.2', poses: ['run', 'jump'] }],
  ['hamburger', 'burger', ['Burger Bob', 'Hamburger'], 'funny', ['burger', 'hamburger', 'food', 'yemek', 'funny'], { body: '#e0a24e', belly: null, shape: 'wide', front: '<path d="M16 84h88v8H16z" fill="#6b3e1e"/><path d="M14 80q10 8 20 0t20 0 20 0 20 0 12 0" stroke="#4caf50" stroke-width="5" fill="none"/><path d="M18 96h84q-4 12-42 12t-42-12z" fill="#e0a24e"/>' + F.seeds() }, { featured: true, min: '0.3.2', poses: ['jump', 'eat'] }],
  ['taco', 'taco', ['Taco Tim', 'Tako'], 'funny', ['taco', 'food', 'yemek', 'funny', 'mexican'], { body: '#f2c14e', belly: null, shape: 'wide', tuft: '<path d="M20 62q10-20 20-10 10-16 20-6 10-14 20-4 10-10 20 8" stroke="#4caf50" stroke-width="6" fill="none" stroke-linecap="round"/>' }, { min: '0.3.2', poses: ['dance', 'cheer'] }],
  ['brokoli-patron', 'broccoli', ['Broccoli Boss', 'Brokoli Patron'], 'funny', ['broccoli', 'brokoli', 'vegetable', 'sebze', 'funny'], { body: '#6aa84f', belly: '#b6d7a8', back: '<circle cx="32" cy="40" r="18" fill="#4e8a35"/><circle cx="60" cy="28" r="20" fill="#4e8a35"/><circle cx="88" cy="40" r="18" fill="#4e8a35"/>', front: F.glasses() }, { min: '0.3.2', poses: ['annoyed', 'wave'] }],
  ['peynir-dilimi', 'cheese', ['Cheese Wedge', 'Peynir Dilimi'], 'funny', ['cheese', 'peynir', 'food', 'funny', 'yellow'], { body: '#ffd54f', belly: null, shape: 'square', front: F.cheese() }, { min: '0.3.2', poses: ['jump', 'surprised'] }],
  ['tofu-kup', 'tofu', ['Tofu Cube', 'Tofu Küp'], 'funny', ['tofu', 'cube', 'küp', 'funny', 'soft'], { body: '#fbf6ea', belly: null, shape: 'square', eyes: 'half' }, { min: '0.3.2', poses: ['bounce', 'giveup'] }],
  ['gergin-sogan', 'onion', ['Nervous Onion', 'Gergin Soğan'], 'funny', ['onion', 'soğan', 'nervous', 'funny', 'vegetable'], { body: '#d9a7c7', belly: '#f2d7e6', shape: 'drop', tuft: T.sprout(), front: '<path d="M40 50q-6 30 4 54M80 50q6 30-4 54" stroke="#b57fa4" stroke-width="2.5" fill="none"/>' }, { min: '0.3.2', poses: ['scared', 'surprised'], click: 'scared' }],
  ['pizza-dilimi', 'pizza', ['Pizza Slice', 'Pizza Dilimi'], 'funny', ['pizza', 'food', 'yemek', 'funny', 'cheese'], { body: '#ffcc4d', belly: null, shape: 'drop', front: '<circle cx="44" cy="84" r="7" fill="#d94040"/><circle cx="76" cy="88" r="7" fill="#d94040"/><circle cx="62" cy="98" r="6" fill="#d94040"/><path d="M24 100q36 16 72 0" stroke="#d9923e" stroke-width="8" fill="none"/>' }, { min: '0.3.2', poses: ['eat', 'jump'] }],
  // sports
  ['pota-yildizi', 'hoop', ['Hoop Star', 'Pota Yıldızı'], 'sports', ['basketball', 'basketbol', 'ball', 'sports', 'spor'], { body: '#f7931e', belly: '#ffd3a1', tuft: T.cap('#6c7bff'), front: F.hoop() }, { featured: true, min: '0.3.6', poses: ['jump', 'cheer', 'run'] }],
  ['kosucu-tavsan', 'runner', ['Runner Rabbit', 'Koşucu Tavşan'], 'sports', ['running', 'koşu', 'bunny', 'tavşan', 'sports'], { body: '#c7b8a3', belly: '#efe6da', back: E.bunny('#c7b8a3'), front: F.band('#e5484d') }, { featured: true, min: '0.3.6', poses: ['run', 'cheer', 'jump'] }],
  ['yuzucu-fok', 'seal', ['Swimming Seal', 'Yüzücü Fok'], 'sports', ['seal', 'fok', 'swimming', 'yüzme', 'sports'], { body: '#8aa0b4', belly: '#cfdbe6', shape: 'egg', back: E.fins('#6f859a'), tuft: T.sailor(), front: join(F.nose(), F.whiskers()) }, { min: '0.3.6', poses: ['float', 'cheer'] }],
  // animals
  ['tembel-hayvan', 'sloth', ['Sloth', 'Tembel Hayvan'], 'animals', ['sloth', 'tembel hayvan', 'slow', 'animal', 'hayvan'], { body: '#a58a6e', belly: '#d9c6ae', front: join(F.patches('#6b5443'), F.nose()), eyes: 'half' }, { featured: true, min: '0.3.2', poses: ['sit', 'wave'] }],
  ['panda', 'panda', ['Panda', 'Panda'], 'animals', ['panda', 'bear', 'ayı', 'animal', 'bamboo'], { body: '#ffffff', belly: '#f1f1f1', back: E.bear('#2b2340', '#2b2340'), front: join(F.patches('#2b2340'), F.nose()), limb: '#2b2340' }, { featured: true, min: '0.3.2', poses: ['sit', 'eat', 'wave'] }],
  ['kirpi', 'hedgehog', ['Hedgehog', 'Kirpi'], 'animals', ['hedgehog', 'kirpi', 'animal', 'hayvan', 'cute'], { body: '#e7c9a4', belly: '#f7e6cf', back: '<path d="M20 70l-14-10 12-4-8-14 14 2-2-16 14 8 4-16 10 12 10-14 6 14 12-10 2 16 14-4-6 14 12 4-12 10" fill="#7a5a3c"/>', front: F.nose() }, { min: '0.3.2', poses: ['sit', 'scared'] }],
  ['koala', 'koala', ['Koala', 'Koala'], 'animals', ['koala', 'animal', 'hayvan', 'tree', 'eucalyptus'], { body: '#a9abb3', belly: '#dcdde2', back: E.mouse('#a9abb3', '#f2f2f5'), front: '<ellipse cx="60" cy="70" rx="8" ry="10" fill="#3b3b44"/>' }, { min: '0.3.2', poses: ['sit', 'wake'] }],
  ['kizil-panda', 'redpanda', ['Red Panda', 'Kızıl Panda'], 'animals', ['red panda', 'kızıl panda', 'animal', 'hayvan', 'cute'], { body: '#c8553d', belly: null, back: join(E.cat('#c8553d', '#fff'), E.tail('#c8553d')), front: join(F.mask('#fff'), F.nose()), limb: '#3b2c26' }, { featured: true, min: '0.3.2', poses: ['wave', 'jump'] }],
  ['domuzcuk', 'piglet', ['Piglet', 'Domuzcuk'], 'animals', ['pig', 'domuz', 'animal', 'farm', 'çiftlik'], { body: '#ffb3c1', belly: '#ffd6de', back: E.cat('#ff9aad', '#ff8098'), front: F.snout() }, { min: '0.3.2', poses: ['bounce', 'eat'] }],
  // cute
  ['minik-civciv', 'chick', ['Tiny Chick', 'Minik Civciv'], 'cute', ['chick', 'civciv', 'bird', 'kuş', 'cute', 'spring'], { body: '#ffe066', belly: '#fff3b0', back: E.wings('#ffd23f'), front: F.beak(), tuft: T.curl('#ffd23f') }, { featured: true, starter: true, min: '0.3.2', poses: ['jump', 'eat'] }],
  ['bulut-ponpon', 'cloud', ['Cloud Puff', 'Bulut Ponpon'], 'cute', ['cloud', 'bulut', 'sky', 'gökyüzü', 'cute', 'soft'], { body: '#ffffff', belly: null, shape: 'wide', back: '<circle cx="36" cy="52" r="20" fill="#ffffff"/><circle cx="62" cy="42" r="24" fill="#ffffff"/><circle cx="88" cy="54" r="18" fill="#ffffff"/>' }, { min: '0.3.2', poses: ['float', 'sleep'] }],
  ['mochi', 'mochi', ['Mochi', 'Moçi'], 'cute', ['mochi', 'sweet', 'tatlı', 'cute', 'soft'], { body: '#ffd6e6', belly: null, shape: 'wide', front: '<path d="M40 46q20-10 40 0" stroke="#fff" stroke-width="4" fill="none" opacity="0.7"/>' }, { featured: true, min: '0.3.2', poses: ['bounce', 'jump'] }],
  ['bebek-dino', 'dino', ['Baby Dino', 'Bebek Dino'], 'cute', ['dinosaur', 'dinozor', 'dino', 'cute', 'sevimli'], { body: '#7ed6a5', belly: '#d6f5e3', back: join(E.tail('#7ed6a5'), '<path d="M40 38l6-12 6 10 8-12 6 12 8-10 4 12" fill="#4fb383"/>') }, { min: '0.3.2', poses: ['jump', 'angry', 'eat'] }],
  // hobbies
  ['ressam-kopek', 'painter', ['Painter Pup', 'Ressam Köpek'], 'hobbies', ['painting', 'resim', 'dog', 'köpek', 'art', 'hobby'], { body: '#f0d9b5', belly: '#fff4e0', back: E.floppy('#b8895a'), tuft: '<ellipse cx="60" cy="34" rx="26" ry="8" fill="#e5484d"/><circle cx="60" cy="26" r="4" fill="#e5484d"/>', front: join(F.brush(), F.nose()) }, { featured: true, min: '0.3.6', poses: ['happy', 'sit'] }],
  ['bahcivan-cuce', 'gnome', ['Garden Gnome', 'Bahçıvan Cüce'], 'hobbies', ['garden', 'bahçe', 'gnome', 'cüce', 'plants', 'hobby'], { body: '#3b82f6', belly: '#ffd6b0', tuft: T.pointy('#e5484d', '#e5484d'), front: join(F.beard(), F.nose('#f08a8a')) }, { featured: true, min: '0.3.6', poses: ['wave', 'sit'] }],
  ['kitap-kurdu', 'bookworm', ['Bookworm', 'Kitap Kurdu'], 'hobbies', ['books', 'kitap', 'reading', 'okuma', 'worm', 'hobby'], { body: '#9ccc65', belly: '#dcedc8', shape: 'tall', front: join(F.glasses(), F.book()) }, { min: '0.3.6', poses: ['sit', 'surprised'] }],
  ['gitarci-keci', 'goat', ['Guitar Goat', 'Gitarcı Keçi'], 'hobbies', ['guitar', 'gitar', 'music', 'müzik', 'goat', 'keçi'], { body: '#efe9df', belly: '#fff', back: join(E.horns('#a89f90'), E.floppy('#d8cfc0')), front: join(F.guitar(), '<path d="M56 82q4 12 8 0" fill="#d8cfc0"/>') }, { min: '0.3.6', poses: ['dance', 'cheer'] }],
  ['kampci-ayi', 'camper', ['Camper Bear', 'Kampçı Ayı'], 'hobbies', ['camping', 'kamp', 'bear', 'ayı', 'outdoors', 'hobby'], { body: '#8d6e63', belly: '#d7ccc8', back: E.bear('#8d6e63'), tuft: T.beanie('#3fae6a', '#ffd34d'), front: join(F.nose(), F.lantern()) }, { featured: true, min: '0.3.6', poses: ['sit', 'wave'] }],
];

// Decorations: slug, [name, Turkish name], tags, options. They stand where they are put.
export const DECORATION_ENTRIES = [
  ['yilbasi-agaci-buyuk', ['Big New Year Tree', 'Büyük Yılbaşı Ağacı'], ['tree', 'ağaç', 'yilbasi', 'new year', 'dekor', 'lights'], { featured: true }],
  ['kardan-adam-buyuk', ['Big Snowman', 'Büyük Kardan Adam'], ['snowman', 'kardan adam', 'yilbasi', 'snow', 'dekor'], { featured: true }],
  ['kis-feneri', ['Winter Lantern', 'Kış Feneri'], ['lantern', 'fener', 'yilbasi', 'winter', 'dekor', 'light'], { featured: true }],
  ['hediye-kutulari', ['Pile of Presents', 'Hediye Kutuları'], ['gifts', 'hediye', 'yilbasi', 'presents', 'dekor'], { featured: true }],
  ['kiraz-agaci', ['Cherry Tree', 'Kiraz Ağacı'], ['tree', 'ağaç', 'cherry', 'kiraz', 'spring', 'bahar', 'dekor'], {}],
  ['bonsai', ['Bonsai', 'Bonsai'], ['bonsai', 'plant', 'bitki', 'calm', 'dekor', 'spring'], {}],
  ['torii', ['Torii Gate', 'Torii Kapısı'], ['gate', 'kapı', 'torii', 'spring', 'dekor'], {}],
  ['tas-fener', ['Stone Lantern', 'Taş Fener'], ['lantern', 'fener', 'stone', 'taş', 'garden', 'dekor'], {}],
  ['koinobori', ['Carp Streamers', 'Sazan Flamaları'], ['koinobori', 'streamer', 'flama', 'spring', 'wind', 'dekor'], {}],
];

// Stick fighters: slug, [name, Turkish name], colour, reach (x, y) in their design frame, options.
export const FIGHTER_ENTRIES = [
  ['ninja-cit', ['Snap the Ninja', 'Ninja Çıt'], '#6f7a94', 42.4, -53.2, { featured: true }],
  ['sir-cubuk', ['Sir Stick', 'Sir Çubuk'], '#7d8ba1', 69.2, -36.4, {}],
  ['buyucu-cirpi', ['Twig the Wizard', 'Büyücü Çırpı'], '#8b5cf6', 63.8, -78.9, { featured: true }],
  ['boksor-kibrit', ['Match the Boxer', 'Boksör Kibrit'], '#f2994a', 36.2, -82.1, {}],
  ['okcu-kurdan', ['Toothpick the Archer', 'Okçu Kürdan'], '#3fae6a', 35.5, -63, {}],
  ['kovboy-cali', ['Bramble the Cowboy', 'Kovboy Çalı'], '#d9a441', 41.2, -63, {}],
];

// Cars: slug, sprite group, [name, Turkish name], model, colour, tags, options.
export const VEHICLE_ENTRIES = [
  ['red-racer', 'racer', ['Red Racer', 'Kırmızı Yarışçı'], 'racer', '#e53935', ['car', 'araba', 'race', 'yarış', 'fast'], { featured: true, min: '0.3.0' }],
  ['mavi-otobus', 'bus', ['Blue Bus', 'Mavi Otobüs'], 'bus', '#3b82f6', ['bus', 'otobüs', 'city', 'şehir', 'car'], { featured: true, min: '0.3.6' }],
  ['taksi', 'taxi', ['Taxi', 'Taksi'], 'taxi', '#ffc107', ['taxi', 'taksi', 'city', 'car', 'araba'], { featured: true, min: '0.3.6' }],
  ['canavar-kamyon', 'truck', ['Monster Truck', 'Canavar Kamyon'], 'truck', '#8b5cf6', ['truck', 'kamyon', 'monster', 'car', 'araba'], { featured: true, min: '0.3.6' }],
  ['eski-minibus', 'van', ['Vintage Van', 'Eski Minibüs'], 'van', '#4fd1c5', ['van', 'minibüs', 'retro', 'car', 'travel'], { min: '0.3.6' }],
  ['minik-traktor', 'tractor', ['Tiny Tractor', 'Minik Traktör'], 'tractor', '#3fae6a', ['tractor', 'traktör', 'farm', 'çiftlik', 'car'], { min: '0.3.6' }],
];

// Characters drawn as animated WebP: slug, set folder, [name, Turkish name], category, tags,
// look, drawn states (state -> [pose, motion]: one file each), options. Every other state the
// stage asks of a character reuses one of those files under a motion preset (SET_REACTIONS), so
// the sets react like the others without a file per state.
export const ANIMATED_CHARACTERS = [
  ['lulu', 'lulu', ['Lulu', 'Lulu'], 'cute', ['lulu', 'sheep', 'kuzu', 'fluffy', 'cute', 'sevimli'], { body: '#fdf6ff', belly: null, back: '<circle cx="30" cy="50" r="16" fill="#f3e8fb"/><circle cx="60" cy="38" r="20" fill="#f3e8fb"/><circle cx="90" cy="50" r="16" fill="#f3e8fb"/><ellipse cx="26" cy="70" rx="8" ry="12" fill="#6a5a7a"/><ellipse cx="94" cy="70" rx="8" ry="12" fill="#6a5a7a"/>', limb: '#6a5a7a' },
    { idle: ['idle', 'breathe'], walk: ['walk', 'bob'], sleep: ['sleep', 'breathe'], happy: ['happy', 'hop'], dragged: ['dragged', 'wiggle'] }, { featured: true }],
  ['atlas', 'studio', ['Atlas', 'Atlas'], 'funny', ['atlas', 'studio', 'strong', 'güçlü', 'funny'], { body: '#ff8a5b', belly: '#ffd1bd', shape: 'square', back: '<rect x="4" y="58" width="20" height="10" rx="4" fill="#555"/><rect x="96" y="58" width="20" height="10" rx="4" fill="#555"/>', front: F.band('#2b2340') },
    { idle: ['idle', 'breathe'], walk: ['walk', 'bob'], happy: ['cheer', 'hop'] }, { featured: true, min: '0.3.10' }],
  ['nova', 'studio', ['Nova', 'Nova'], 'funny', ['nova', 'studio', 'star', 'yıldız', 'funny'], { body: '#ffd34d', belly: '#fff2b0', tuft: '<path d="M60 4l6 14 15 1-12 9 4 15-13-8-13 8 4-15-12-9 15-1z" fill="#ffb020"/>' },
    { idle: ['idle', 'bob'], walk: ['walk', 'bob'], happy: ['dance', 'wiggle'] }, { featured: true, min: '0.3.10' }],
  ['pip', 'studio', ['Pip', 'Pip'], 'funny', ['pip', 'studio', 'bird', 'kuş', 'funny'], { body: '#4fc3f7', belly: '#d5f1fd', back: E.wings('#29a3db'), front: F.beak(), tuft: T.crest('#29a3db') },
    { idle: ['idle', 'bob'], happy: ['happy', 'hop'] }, { featured: true, min: '0.3.10' }],
];

// The reactions of the animated sets: state -> [drawn state whose file it shows, motion preset
// laid over it, or none]. Walk, the duel's four ends, a greeting, a landing and the joys that
// decorations, reminders and parties ask for.
const STUDIO_REACTIONS = {
  dragged: ['idle', 'dangle'], fall: ['idle', 'flail'], landed: ['idle', 'jelly'], jump: ['happy', 'hop'], wave: ['happy', 'sway'],
  cheer: ['happy', 'bounce'], dance: ['happy', 'boogie'], surprised: ['idle', 'tremble'], huh: ['idle', 'tilt'], giveup: ['idle', 'swoon'],
};
export const SET_REACTIONS = {
  lulu: {
    fall: ['dragged', 'flail'], landed: ['idle', 'jelly'], jump: ['happy', 'bounce'], wave: ['happy', 'sway'], cheer: ['happy', 'boogie'],
    dance: ['walk', 'boogie'], eat: ['idle', 'sip'], surprised: ['dragged', 'tremble'], huh: ['idle', 'tilt'], giveup: ['sleep', 'swoon'],
  },
  atlas: STUDIO_REACTIONS,
  nova: STUDIO_REACTIONS,
  pip: { walk: ['idle', 'waddle'], ...STUDIO_REACTIONS },
};

// Overlays and effects drawn as one SVG: slug, [name, Turkish name], category, kind, tags,
// options.
export const THING_ENTRIES = [
  ['campfire', ['Campfire', 'Kamp Ateşi'], 'relaxing', 'overlay', ['fire', 'ateş', 'camp', 'kamp', 'cozy', 'dekor'], { featured: true }],
  ['tea-cup', ['Cup of Tea', 'Bir Fincan Çay'], 'relaxing', 'overlay', ['tea', 'çay', 'cozy', 'calm', 'dekor'], {}],
  ['potted-fern', ['Potted Fern', 'Saksıda Eğrelti'], 'relaxing', 'overlay', ['plant', 'bitki', 'fern', 'calm', 'dekor'], {}],
  ['rain-cloud', ['Rain Cloud', 'Yağmur Bulutu'], 'relaxing', 'effect', ['rain', 'yağmur', 'cloud', 'bulut', 'weather'], {}],
  ['sparkles', ['Sparkles', 'Pırıltı'], 'effects', 'effect', ['sparkle', 'pırıltı', 'shine', 'magic'], { featured: true }],
  ['confetti', ['Confetti', 'Konfeti'], 'effects', 'effect', ['confetti', 'konfeti', 'party', 'parti', 'celebration'], {}],
  ['star-bunting', ['Bunting', 'Bayrak Süsü'], 'seasonal', 'overlay', ['cumhuriyet', 'bayram', 'bunting', 'süs', 'dekor'], { featured: true }],
  ['red-balloon', ['Red Balloon', 'Kırmızı Balon'], 'seasonal', 'overlay', ['cumhuriyet', 'balloon', 'balon', 'celebration', 'dekor'], {}],
  ['black-ribbon', ['Black Ribbon', 'Siyah Kurdele'], 'seasonal', 'overlay', ['10-kasim', 'anma', 'remembrance', 'ribbon', 'kurdele'], {}],
  ['red-carnation', ['Red Carnation', 'Kırmızı Karanfil'], 'seasonal', 'overlay', ['10-kasim', 'anma', 'remembrance', 'flower', 'karanfil'], {}],
  ['jack-lantern', ['Carved Pumpkin', 'Oyma Balkabağı'], 'seasonal', 'overlay', ['halloween', 'pumpkin', 'balkabağı', 'spooky', 'dekor'], { featured: true }],
  ['spider-web', ['Spider Web', 'Örümcek Ağı'], 'seasonal', 'overlay', ['halloween', 'spider', 'örümcek', 'spooky', 'dekor'], {}],
  ['candy-bucket', ['Candy Bucket', 'Şeker Kovası'], 'seasonal', 'overlay', ['halloween', 'candy', 'şeker', 'trick or treat', 'dekor'], {}],
  ['bat-bunting', ['Bat Bunting', 'Yarasa Süsü'], 'seasonal', 'overlay', ['halloween', 'bat', 'yarasa', 'bunting', 'dekor'], {}],
  ['snow-globe', ['Snow Globe', 'Kar Küresi'], 'seasonal', 'overlay', ['yilbasi', 'snow', 'kar', 'winter', 'dekor'], { featured: true }],
  ['gift-box', ['Gift Box', 'Hediye Kutusu'], 'seasonal', 'overlay', ['yilbasi', 'gift', 'hediye', 'party', 'dekor'], {}],
  ['string-lights', ['String Lights', 'Işık Zinciri'], 'seasonal', 'overlay', ['yilbasi', 'lights', 'ışık', 'new year', 'dekor'], { featured: true }],
  ['wreath', ['Wreath', 'Çelenk'], 'seasonal', 'overlay', ['yilbasi', 'wreath', 'çelenk', 'winter', 'dekor'], {}],
  ['candy-cane', ['Candy Cane', 'Baston Şeker'], 'seasonal', 'overlay', ['yilbasi', 'candy', 'şeker', 'sweet', 'dekor'], {}],
  ['ornament-ball', ['Tree Ornament', 'Ağaç Süsü'], 'seasonal', 'overlay', ['yilbasi', 'ornament', 'süs', 'tree', 'dekor'], {}],
  ['snowfall', ['Snowfall', 'Kar Yağışı'], 'seasonal', 'effect', ['yilbasi', 'snow', 'kar', 'winter', 'weather'], { featured: true }],
  ['fireworks', ['Fireworks', 'Havai Fişek'], 'seasonal', 'effect', ['yilbasi', 'fireworks', 'havai fişek', 'new year', 'party'], {}],
  ['rainbow', ['Rainbow', 'Gökkuşağı'], 'cute', 'overlay', ['rainbow', 'gökkuşağı', 'cute', 'colour', 'dekor'], { featured: true }],
  ['star-pillow', ['Star Pillow', 'Yıldız Yastık'], 'cute', 'overlay', ['star', 'yıldız', 'pillow', 'yastık', 'cute'], {}],
  ['ufo', ['UFO', 'UFO'], 'sci-fi', 'overlay', ['ufo', 'space', 'uzay', 'sci-fi', 'alien'], {}],
  ['firefly-jar', ['Firefly Jar', 'Ateş Böceği Kavanozu'], 'ambient', 'overlay', ['firefly', 'ateşböceği', 'night', 'gece', 'calm'], {}],
  ['pixel-heart', ['Pixel Heart', 'Piksel Kalp'], 'pixel-art', 'overlay', ['pixel', 'piksel', 'heart', 'kalp', 'retro'], {}],
  ['shrug-sign', ['Blank Sign', 'Boş Tabela'], 'meme', 'overlay', ['meme', 'sign', 'tabela', 'funny'], {}],
  ['dragon-egg', ['Dragon Egg', 'Ejderha Yumurtası'], 'fantasy', 'overlay', ['dragon', 'ejderha', 'egg', 'fantasy', 'magic'], {}],
  ['cassette', ['Cassette', 'Kaset'], 'retro', 'overlay', ['cassette', 'kaset', 'music', 'retro', '80s'], {}],
  ['haunted-mirror', ['Haunted Mirror', 'Perili Ayna'], 'horror', 'overlay', ['mirror', 'ayna', 'ghost', 'horror', 'korku'], {}],
  ['game-controller', ['Game Controller', 'Oyun Kolu'], 'gaming', 'overlay', ['game', 'oyun', 'controller', 'gaming', 'play'], {}],
  ['sakura-branch', ['Sakura Branch', 'Sakura Dalı'], 'anime-inspired', 'overlay', ['sakura', 'blossom', 'çiçek', 'spring', 'anime'], {}],
];

// Animated national-day images (bayram/): slug, [name, Turkish name], tags, size.
export const NATIONAL_DAY_ENTRIES = [
  ['cumhuriyet-flag', ['Waving Flag', 'Dalgalanan Bayrak'], ['cumhuriyet', 'bayram', 'flag', 'bayrak', 'national day'], [160, 120]],
  ['ucurtma-senligi', ['Kite Festival', 'Uçurtma Şenliği'], ['23-nisan', 'bayram', 'children', 'çocuk', 'kite', 'uçurtma'], [160, 120]],
  ['genclik-mesalesi', ['Youth Torch', 'Gençlik Meşalesi'], ['19-mayis', 'bayram', 'youth', 'gençlik', 'torch', 'sports'], [120, 140]],
  ['zafer-defnesi', ['Victory Laurel', 'Zafer Defnesi'], ['30-agustos', 'bayram', 'victory', 'zafer', 'laurel'], [140, 120]],
  ['anma-mumu', ['Remembrance Candle', 'Anma Mumu'], ['10-kasim', 'anma', 'remembrance', 'candle', 'mum'], [100, 140]],
];

// Motion studies (motion/): slug, [name, Turkish name], tags.
export const MOTION_ENTRIES = [
  ['galloping-horse', ['Galloping Horse', 'Dört Nala At'], ['horse', 'at', 'motion', 'study', 'vintage']],
  ['runner-stride', ['Runner', 'Koşucu'], ['runner', 'koşu', 'motion', 'study', 'vintage']],
  ['walking-figure', ['Walking Figure', 'Yürüyen Adam'], ['walk', 'yürüyüş', 'motion', 'study', 'vintage']],
  ['bird-in-flight', ['Bird in Flight', 'Uçan Kuş'], ['bird', 'kuş', 'flight', 'motion', 'study']],
  ['bouncing-ball', ['Bouncing Ball', 'Zıplayan Top'], ['ball', 'top', 'bounce', 'motion', 'study']],
  ['leaping-cat', ['Leaping Cat', 'Sıçrayan Kedi'], ['cat', 'kedi', 'leap', 'motion', 'study']],
  ['swinging-pendulum', ['Pendulum', 'Sarkaç'], ['pendulum', 'sarkaç', 'swing', 'motion', 'study']],
  ['rowing-stroke', ['Rower', 'Kürekçi'], ['rowing', 'kürek', 'boat', 'motion', 'study']],
];
