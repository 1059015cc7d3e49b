// What each season looks like on the top stage, what the characters say about it, and the
// pure rules of the weather: which drifts a desktop gets, the light of the hour, the shapes of
// the falling things.
import type { Season } from '../../shared/weather';
import type { Platform } from '../engine/types';

export type Kind = 'petal' | 'leaf' | 'bf' | 'seed' | 'ff';
export type Lang = 'en' | 'tr';
type Lines = Record<Lang, readonly string[]>;

export interface FallingKind {
  kind: Kind;
  share: number;
  size: [number, number];
  /** Crossing time range in seconds, for falling kinds. */
  crossing?: [number, number];
  /** Hovering kinds bob instead of falling. */
  bob?: [number, number];
  sway?: [number, number];
  drift?: [number, number];
  /** Drift to either side (each flake draws its own) rather than one side for all. */
  either?: boolean;
  spin?: boolean;
  flip?: { axis: 'x' | 'y'; speed: [number, number] };
  blink?: boolean;
  flat?: boolean;
  colours?: readonly string[];
}

export interface SeasonLook {
  hat: string;
  windowMax: number;
  floorMax: number;
  newDepth: (random: () => number) => number;
  build: { art: string; aspect: number; scale: number; minDepth: number; userWidth: number; floorOnly: boolean };
  button: { emoji: string; label: Record<Lang, string> } | null;
  falling: readonly FallingKind[];
  evening?: readonly FallingKind[];
  tool: string | null;
}

export const SEASON_LOOKS: Record<Season, SeasonLook> = {
  winter: {
    hat: 'snow-beanie',
    windowMax: 15,
    floorMax: 20,
    newDepth: (r) => 3 + 3 * r(),
    build: { art: 'snowman', aspect: 96 / 72, scale: 0.42, minDepth: 6, userWidth: 60, floorOnly: false },
    button: { emoji: '☃️', label: { en: 'Build a snowman here', tr: 'Buraya kardan adam yap' } },
    falling: [],
    tool: '❄️',
  },
  spring: {
    hat: 'sakura-crown',
    windowMax: 6,
    floorMax: 9,
    newDepth: (r) => 1.5 + 2 * r(),
    build: { art: 'picnic', aspect: 40 / 80, scale: 0.62, minDepth: 2, userWidth: 74, floorOnly: false },
    button: { emoji: '🍡', label: { en: 'Set up a picnic here', tr: 'Buraya piknik kur' } },
    falling: [{ kind: 'petal', share: 1, size: [7, 12], crossing: [16, 26], sway: [20, 55], spin: true }],
    tool: '🧹',
  },
  summer: {
    hat: 'straw-hat',
    windowMax: 0,
    floorMax: 0,
    newDepth: () => 0,
    build: { art: 'sandcastle', aspect: 54 / 64, scale: 0.42, minDepth: 0, userWidth: 58, floorOnly: true },
    button: null,
    falling: [
      {
        kind: 'bf', share: 0.12, size: [11, 15], bob: [30, 70], drift: [6, 18], either: true,
        flip: { axis: 'x', speed: [7, 10] }, colours: ['#ffd23f', '#ff9f43', '#7ec8f2', '#ffffff', '#f78fb3'],
      },
      { kind: 'seed', share: 0.16, size: [9, 13], bob: [20, 50], drift: [10, 24], sway: [10, 30] },
    ],
    evening: [{ kind: 'ff', share: 0.7, size: [12, 18], bob: [10, 32], drift: [2, 7], either: true, blink: true }],
    tool: null,
  },
  autumn: {
    hat: 'autumn-beret',
    windowMax: 9,
    floorMax: 13,
    newDepth: (r) => 2 + 2.5 * r(),
    build: { art: 'pumpkin', aspect: 48 / 60, scale: 0.42, minDepth: 4, userWidth: 54, floorOnly: false },
    button: { emoji: '🎃', label: { en: 'Put a pumpkin here', tr: 'Buraya balkabağı koy' } },
    falling: [
      {
        kind: 'leaf', share: 0.7, size: [8, 13], crossing: [14, 24], sway: [30, 80], spin: true, drift: [6, 20],
        flip: { axis: 'y', speed: [1.2, 2.6] }, colours: ['#e07a2c', '#c2452d', '#e9a23b', '#b8341f', '#a8642a', '#f2b13a'],
      },
    ],
    tool: '🍂',
  },
};

export const FLOOR_START_SHARE = 0.45;
export const ELEMENT_COUNTS = { light: 16, normal: 28, heavy: 46 } as const;
export const GROWTH_PER_SECOND = { light: 0.035, normal: 0.06, heavy: 0.1 } as const;
export const WEATHER_TICK_MS = 3000;
export const HOVER_DELAY_MS = 600;
export const HOVER_TOLERANCE = 6;

export type Intensity = keyof typeof ELEMENT_COUNTS;

export function intensityOf(setting: unknown): Intensity {
  return setting === 'light' || setting === 'heavy' ? setting : 'normal';
}

// ---- lines -----------------------------------------------------------------------------------

export type LineGroup = 'ambient' | 'night' | 'hit' | 'throw' | 'build' | 'clearing' | 'click';

export const SEASON_LINES: Record<Season, Partial<Record<LineGroup, Lines>>> = {
  winter: {
    ambient: {
      en: ['Brr, my nose is frozen! 🥶', 'Look, it is snowing! ❄️', 'I love the sound of snow.', 'Hot cocoa time? ☕', 'Every flake is different!'],
      tr: ['Brr, burnum dondu! 🥶', 'Bak, kar yağıyor! ❄️', 'Karın sesini seviyorum.', 'Sıcak kakao zamanı mı? ☕', 'Her kar tanesi farklı!'],
    },
    hit: {
      en: ['Hey! Cold! 🥶', 'Got me! ❄️', 'Snow down my neck!', 'You will pay for that!'],
      tr: ['Hey! Soğuk! 🥶', 'Vurdun beni! ❄️', 'Kar enseme kaçtı!', 'Bunun hesabını soracağım!'],
    },
    throw: { en: ['Snowball! ❄️', 'Catch! ❄️'], tr: ['Kartopu! ❄️', 'Yakala! ❄️'] },
    build: { en: ['I built a snowman! ☃️', 'Meet my new friend! ☃️'], tr: ['Kardan adam yaptım! ☃️', 'Yeni arkadaşımla tanış! ☃️'] },
    clearing: {
      en: ['Shovelled the snow! ❄️', 'Path cleared!', 'Phew, that was heavy.'],
      tr: ['Karı kürüdüm! ❄️', 'Yol açıldı!', 'Of, çok ağırdı.'],
    },
  },
  spring: {
    ambient: {
      en: ['The blossoms are out! 🌸', 'Smell that spring air!', 'Petals everywhere!', 'Time for a picnic? 🧺', 'Everything is blooming!'],
      tr: ['Çiçekler açtı! 🌸', 'Bahar havasını kokla!', 'Her yer yaprak dolu!', 'Piknik zamanı mı? 🧺', 'Her şey çiçek açıyor!'],
    },
    hit: { en: ['Petals in my face! 🌸', 'Hey, that tickles!', 'So pink!'], tr: ['Yüzüme yaprak geldi! 🌸', 'Hey, gıdıklıyor!', 'Ne kadar pembe!'] },
    throw: { en: ['Petal shower! 🌸', 'Catch these!'], tr: ['Yaprak yağmuru! 🌸', 'Bunları yakala!'] },
    build: { en: ['Picnic is ready! 🧺', 'Snacks for everyone!'], tr: ['Piknik hazır! 🧺', 'Herkese atıştırmalık!'] },
    clearing: { en: ['Swept the petals! 🧹', 'All tidy now!'], tr: ['Yaprakları süpürdüm! 🧹', 'Artık tertemiz!'] },
  },
  summer: {
    ambient: {
      en: ["It's so hot! 🥵", 'Sunshine! ☀️', 'Ice cream, anyone? 🍦', 'Beach day!', 'Look at the butterflies! 🦋'],
      tr: ['Çok sıcak! 🥵', 'Güneş! ☀️', 'Dondurma isteyen? 🍦', 'Plaj günü!', 'Kelebeklere bak! 🦋'],
    },
    night: {
      en: ['Fireflies! ✨', 'What a warm night.', 'Listen to the crickets.', 'The stars are out! ⭐'],
      tr: ['Ateş böcekleri! ✨', 'Ne sıcak bir gece.', 'Cırcır böceklerini dinle.', 'Yıldızlar çıktı! ⭐'],
    },
    hit: { en: ['Splash! 💦', 'So refreshing!', 'I am soaked!', 'Water fight!'], tr: ['Şap! 💦', 'Çok ferahlatıcı!', 'Sırılsıklam oldum!', 'Su savaşı!'] },
    throw: { en: ['Water balloon! 💦', 'Cool off!'], tr: ['Su balonu! 💦', 'Serinle!'] },
    build: { en: ['I built a sandcastle! 🏰', 'My castle is done!'], tr: ['Kumdan kale yaptım! 🏰', 'Kalem bitti!'] },
    click: {
      en: ['Too hot to move… 🥵', 'I need some shade.', 'Phew, so sweaty!', 'Is there a fan?'],
      tr: ['Kıpırdamak için çok sıcak… 🥵', 'Biraz gölgeye ihtiyacım var.', 'Of, ter içindeyim!', 'Vantilatör var mı?'],
    },
  },
  autumn: {
    ambient: {
      en: ['Leaves are falling! 🍂', 'Crunchy leaves!', 'Sweater weather.', 'Pumpkin season! 🎃', 'The wind is picking up.'],
      tr: ['Yapraklar düşüyor! 🍂', 'Hışır hışır yapraklar!', 'Kazak havası.', 'Balkabağı mevsimi! 🎃', 'Rüzgar çıkıyor.'],
    },
    hit: { en: ['Leaves in my hair! 🍂', 'Hey!', 'Crunch!', 'You got me!'], tr: ['Saçıma yaprak doldu! 🍂', 'Hey!', 'Hışır!', 'Yakaladın beni!'] },
    throw: { en: ['Leaf pile attack! 🍂', 'Catch!'], tr: ['Yaprak saldırısı! 🍂', 'Yakala!'] },
    build: { en: ['Look at my pumpkin! 🎃', 'Pumpkin placed!'], tr: ['Balkabağıma bak! 🎃', 'Balkabağı yerinde!'] },
    clearing: {
      en: ['Raked the leaves! 🍂', 'A neat pile!', 'All swept up.'],
      tr: ['Yaprakları tırmıkladım! 🍂', 'Düzgün bir yığın!', 'Hepsi süpürüldü.'],
    },
  },
};

export type Visitor = 'santa' | 'gift' | 'yeti' | 'penguin';

export const VISITOR_LINES: Record<Visitor, Lines> = {
  santa: {
    en: ['Look, a sleigh in the sky! 🛷', 'Ho ho ho! 🎅', 'Did you see the reindeer?'],
    tr: ['Bak, gökyüzünde kızak! 🛷', 'Ho ho ho! 🎅', 'Ren geyiklerini gördün mü?'],
  },
  gift: {
    en: ['A present for me? 🎁', 'Thank you, little elf!', 'I wonder what is inside! 🎁'],
    tr: ['Bana hediye mi? 🎁', 'Teşekkürler küçük elf!', 'İçinde ne var acaba! 🎁'],
  },
  yeti: { en: ['A yeti! 😱', 'Run, snowman, run!', 'Was that a yeti?!'], tr: ['Bir yeti! 😱', 'Koş kardan adam, koş!', 'O bir yeti miydi?!'] },
  penguin: {
    en: ['Wheee, a penguin! 🐧', 'Look at it slide!', 'Go, penguin, go!'],
    tr: ['Vııı, bir penguen! 🐧', 'Kayışına bak!', 'Hadi penguen, hadi!'],
  },
};

export const PLOUGH_LINES: Record<'winter' | 'autumn', Lines> = {
  winter: {
    en: ['Make way, the snowplow is coming! 🚧', 'Here comes the snowplow!', 'Mind the plough!'],
    tr: ['Yol verin, kar küreme aracı geliyor! 🚧', 'Kar küreme aracı geliyor!', 'Araca dikkat!'],
  },
  autumn: {
    en: ['Here comes the leaf sweeper! 🍂', 'Make way for the sweeper!', 'Watch out, sweeper!'],
    tr: ['Yaprak süpürücü geliyor! 🍂', 'Süpürücüye yol verin!', 'Dikkat, süpürücü!'],
  },
};

export const CLEANER_LINES: Record<'winter' | 'autumn', Lines> = {
  winter: { en: ['I called the snowplow! 🚜', 'The snowplow is on its way!'], tr: ['Kar küreme aracını çağırdım! 🚜', 'Kar küreme aracı yolda!'] },
  autumn: { en: ['I called the leaf sweeper! 🍂', 'The sweeper is on its way!'], tr: ['Yaprak süpürücüyü çağırdım! 🍂', 'Süpürücü yolda!'] },
};

// ---- rules -----------------------------------------------------------------------------------

export type Light = 'day' | 'dusk' | 'night';

/** Night from 21:00 to before 06:00, dusk before 08:00 and from 17:00. */
export function lightAt(hour: number): Light {
  if (hour >= 21 || hour < 6) return 'night';
  if (hour < 8 || hour >= 17) return 'dusk';
  return 'day';
}

/** The evening of the summer looks and of the night lines: 17:00 to before 06:00. */
export function isEvening(hour: number): boolean {
  return hour >= 17 || hour < 6;
}

export interface WantedDrift {
  key: string;
  win: string;
  x: number;
  y: number;
  w: number;
  max: number;
}

/** The drifts a desktop gets: wide enough window tops well inside the stage, and the floor. */
export function wantedDrifts(platforms: readonly Platform[], stage: { width: number; height: number }, look: SeasonLook): WantedDrift[] {
  const drifts: WantedDrift[] = [];
  for (const platform of platforms) {
    if (platform.width < 40) continue;
    if (platform.y <= 24 || platform.y >= stage.height - 8) continue;
    drifts.push({ key: platform.id, win: platform.id.split(':')[0]!, x: platform.x, y: platform.y, w: platform.width, max: look.windowMax });
  }
  drifts.push({ key: 'floor', win: 'floor', x: 0, y: stage.height, w: stage.width, max: look.floorMax });
  return drifts;
}

export interface FittedDrift {
  key: string;
  win: string;
  x: number;
  y: number;
  w: number;
}

export interface Refit {
  /** For each wanted drift, the old drift it reuses (by index into the old list), or -1. */
  reused: number[];
  /** Old drifts that nothing reuses. */
  dropped: number[];
}

/**
 * Matches the wanted drifts to the existing ones: the same key at nearly the same place, or
 * else a drift of the same window at the same height whose span overlaps; each old drift is
 * reused at most once.
 */
export function refitDrifts(old: readonly FittedDrift[], wanted: readonly WantedDrift[]): Refit {
  const taken = new Set<number>();
  const near = (a: number, b: number): boolean => Math.abs(a - b) <= 2;
  const reused = wanted.map((want) => {
    let found = old.findIndex(
      (drift, i) => !taken.has(i) && drift.key === want.key && near(drift.x, want.x) && near(drift.y, want.y) && near(drift.w, want.w),
    );
    if (found < 0) {
      found = old.findIndex(
        (drift, i) => !taken.has(i) && drift.win === want.win && near(drift.y, want.y) && drift.x < want.x + want.w && want.x < drift.x + drift.w,
      );
    }
    if (found >= 0) taken.add(found);
    return found;
  });
  const dropped = old.map((_, i) => i).filter((i) => !taken.has(i));
  return { reused, dropped };
}

/** The parts of a reused drift that its new span no longer covers (left, right), if any. */
export function uncoveredParts(before: FittedDrift, after: { x: number; w: number }): { x0: number; x1: number }[] {
  const parts: { x0: number; x1: number }[] = [];
  if (after.x > before.x + 4) parts.push({ x0: before.x, x1: Math.min(after.x, before.x + before.w) });
  const beforeEnd = before.x + before.w;
  const afterEnd = after.x + after.w;
  if (afterEnd < beforeEnd - 4) parts.push({ x0: Math.max(afterEnd, before.x), x1: beforeEnd });
  return parts;
}

/** Which way the snow of a vanished or moved window drifts: with the window, ±1 at most. */
export function dropDirection(oldX: number, newX: number | null): number {
  if (newX === null) return 0;
  return Math.max(-1, Math.min(1, (newX - oldX) / 160));
}
