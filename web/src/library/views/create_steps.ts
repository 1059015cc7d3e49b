// The rules of turning the user's files into a character: which files are taken, how frames are
// ordered and named, and where the character starts.
import { fileBaseName, fileExtension, IMPORT_EXTENSIONS } from '../bridge/files';

export const MAX_FRAMES = 60;
export const FRAME_PICK_EXTENSIONS = ['png', 'webp', 'apng', 'jpg', 'jpeg'] as const;
export const STEPS = ['upload', 'preview', 'size', 'position', 'done'] as const;
export type Step = (typeof STEPS)[number];

export const SIZE_PRESETS = { small: 96, medium: 180, large: 320 } as const;
export type SizeChoice = keyof typeof SIZE_PRESETS | 'custom';

export const CELLS = ['top-left', 'top', 'top-right', 'left', 'center', 'right', 'bottom-left', 'bottom', 'bottom-right'] as const;
export type Cell = (typeof CELLS)[number];

const MEDIA_EXTENSIONS: readonly string[] = IMPORT_EXTENSIONS;

/** The paths an import takes: media files and in-page blobs. */
export function importablePaths(paths: readonly string[]): string[] {
  return paths.filter((path) => path.startsWith('blob:') || MEDIA_EXTENSIONS.includes(fileExtension(path)));
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

/** File names in natural order: numbers inside names compare by value. */
export function naturalOrder(paths: readonly string[]): string[] {
  const name = (path: string) => path.split(/[/\\]/).pop() ?? path;
  return [...paths].sort((a, b) => collator.compare(name(a), name(b)));
}

/** The name of a frame animation: the first file's base name without its trailing number. */
export function framesName(firstPath: string, fallback: string): string {
  const name = fileBaseName(firstPath).replace(/[-_ ]?\d+$/, '').trim();
  return name || fallback;
}

export interface WorkArea {
  width: number;
  height: number;
}

export type Placement = { position: Cell } | { position: { x: number; y: number }; displayId: string };

const MARGIN = 40;

/** Corners and the centre go by name; the edge middles are worked out on the primary display. */
export function placementFor(cell: Cell, size: number, display: { id: string; workArea?: WorkArea } | null): Placement {
  if (!display) return { position: 'center' };
  if (!['top', 'left', 'right', 'bottom'].includes(cell)) return { position: cell };
  const width = display.workArea?.width || 1920;
  const height = display.workArea?.height || 1080;
  const x = cell === 'left' ? MARGIN : cell === 'right' ? width - size - MARGIN : (width - size) / 2;
  const y = cell === 'top' ? MARGIN : cell === 'bottom' ? height - size - MARGIN : (height - size) / 2;
  return { position: { x: Math.round(x), y: Math.round(y) }, displayId: display.id };
}

/** The character's box on the miniature screen, in miniature pixels. */
export function miniatureBox(size: number, ratio: number | null, scale: number): { width: number; height: number } {
  const r = ratio && ratio > 0 ? ratio : 1;
  return r >= 1 ? { width: size * scale, height: (size / r) * scale } : { width: size * r * scale, height: size * scale };
}
