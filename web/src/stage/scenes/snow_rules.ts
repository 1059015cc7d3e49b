// Sizes and limits of the snow canvas: how many flakes a stage of a given size gets, how big
// the canvas backing may be, and the frame rates it may ask for.

export const FLAKE_BASE = { light: 170, normal: 340, heavy: 580 } as const;
export const MAX_FLAKES = 700;
export const MAX_BITS = 700;
/** How the program draws the stage: with GL (a GPU), painted without GL, or with damage tracking
 *  on software GL. */
export type StageDrawing = 'gl' | 'painted' | 'damage';
/** Frames per second of the snow. The snow spans the whole stage, so without a GPU each of its
 *  frames redraws the whole window in software: painted without GL one such frame a second costs
 *  a few percent of a core, with damage tracking on software GL about 12 %, so the snow steps less
 *  often there, further each step. */
export const SNOW_FPS = {
  gl: { normal: 30, saving: 15, burst: 60 },
  painted: { normal: 15, saving: 10, burst: 30 },
  damage: { normal: 7, saving: 5, burst: 15 },
} as const;
/** The longest step of the canvas: a late frame moves the snow on by at most this much. */
export const MAX_SNOW_STEP_S = 0.25;
const MAX_PIXEL_RATIO = 1.25;

export function flakeCount(width: number, height: number, base: number): { count: number; scale: number } {
  const area = Math.max(0, width) * Math.max(0, height);
  const ratio = Math.min(2, area / (1920 * 1080));
  const count = area === 0 ? 0 : Math.min(MAX_FLAKES, Math.max(0, Math.round(base * Math.max(0.35, ratio))));
  const scale = Math.min(1.15, Math.max(0.55, Math.sqrt(ratio)));
  return { count, scale };
}

/** The canvas backing size for a CSS size: at most 1.25 device pixels per CSS pixel. */
export function backingSize(cssWidth: number, cssHeight: number, devicePixelRatio: number): { width: number; height: number; ratio: number } {
  const ratio = Math.min(devicePixelRatio > 0 ? devicePixelRatio : 1, MAX_PIXEL_RATIO);
  return { width: Math.max(1, Math.round(cssWidth * ratio)), height: Math.max(1, Math.round(cssHeight * ratio)), ratio };
}

/** A flake's size and opacity as its drawing is kept: in steps finer than a flake of a few pixels
 *  shows (a quarter of a device pixel across, 1/64 of opacity), so that the few hundred flakes
 *  of a scene share a few dozen drawings. */
export const LOOK_SIZE_STEP = 0.25;
export const LOOK_OPACITY_STEP = 1 / 64;

export interface FlakeLook {
  key: number;
  /** Across, in device pixels. */
  diameter: number;
  opacity: number;
}

export function flakeLook(soft: boolean, diameter: number, opacity: number): FlakeLook {
  const sizeSteps = Math.max(1, Math.round(diameter / LOOK_SIZE_STEP));
  const opacitySteps = Math.min(64, Math.max(0, Math.round(opacity / LOOK_OPACITY_STEP)));
  return { key: (sizeSteps * 65 + opacitySteps) * 2 + (soft ? 1 : 0), diameter: sizeSteps * LOOK_SIZE_STEP, opacity: opacitySteps * LOOK_OPACITY_STEP };
}

/** How many loose particles of a burst still fit. */
export function bitsRoom(flying: number, wanted: number): number {
  return Math.max(0, Math.min(wanted, MAX_BITS - flying));
}

export function snowFrameInterval(lowPower: boolean, bitsFlying: boolean, drawing: StageDrawing): number {
  const rates = SNOW_FPS[drawing];
  if (bitsFlying) return 1000 / rates.burst;
  return 1000 / (lowPower ? rates.saving : rates.normal);
}

/** The published Mulberry32 generator: piles drawn from one seed keep their look. */
export function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
