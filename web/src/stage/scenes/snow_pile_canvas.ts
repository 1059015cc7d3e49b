// A snow pile drawn once into a canvas of its own. Where a stage is painted without GL, every step
// of the falling snow repaints the whole window, and with it every pile: drawn as a shape, the
// floor's few hundred curves across the screen were a good part of what each step cost, where
// copying their picture costs little. The picture is drawn again only when the pile's size or
// the light changes.
import type { PilePart } from './snow_pile';

/** The pile's colours in the light of the moment (the weather layer's custom properties). */
export interface PileColours {
  shadow: string;
  top: string;
  bottom: string;
  rim: string;
  dent: string;
  ice: string;
}

const HIGHLIGHT = 'rgba(255,255,255,.75)';
const SPARKLE = '#ffffff';
const RIM_WIDTH = 0.6;
/** Room beside the pile's own box for the rounded ends and the rim. */
const SIDE_ROOM = 6;
/** Room below its depth for the lip, the shadow and the longest icicles. */
const BELOW_ROOM = 24;

/** Where the canvas lies in the pile's element (CSS pixels), for a pile `w` wide and `depth`
 *  deep: the pile's drawing has its origin 2 px right of the element's left edge, and its top
 *  rises up to 35 % of its depth above the element. */
function pileCanvasBox(w: number, depth: number): { left: number; top: number; width: number; height: number } {
  const above = Math.ceil(0.35 * depth + 2);
  return { left: 2 - SIDE_ROOM, top: -above, width: w + 2 * SIDE_ROOM, height: above + Math.ceil(depth) + BELOW_ROOM };
}

/** Draws the parts of `pileShape` on `canvas`, sized to its box at `ratio` device pixels per CSS
 *  pixel. */
export function drawPileCanvas(canvas: HTMLCanvasElement, parts: readonly PilePart[], w: number, depth: number, colours: PileColours, ratio: number): void {
  const box = pileCanvasBox(w, depth);
  canvas.width = Math.max(1, Math.round(box.width * ratio));
  canvas.height = Math.max(1, Math.round(box.height * ratio));
  const style = canvas.style;
  style.left = `${box.left}px`;
  style.top = `${box.top}px`;
  style.width = `${box.width}px`;
  style.height = `${box.height}px`;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, ratio * SIDE_ROOM, ratio * -box.top);
  for (const part of parts) {
    const attrs = part.attrs;
    switch (attrs['class']) {
      case 'sh': {
        ctx.save();
        ctx.translate(0, translateY(attrs['transform']));
        ctx.fillStyle = colours.shadow;
        ctx.fill(new Path2D(attrs['d']));
        ctx.restore();
        break;
      }
      case 'bd': {
        const d = attrs['d'] ?? '';
        const [y0, y1] = verticalExtent(d);
        const gradient = ctx.createLinearGradient(0, y0, 0, y1);
        gradient.addColorStop(0, colours.top);
        gradient.addColorStop(1, colours.bottom);
        const path = new Path2D(d);
        ctx.fillStyle = gradient;
        ctx.fill(path);
        ctx.strokeStyle = colours.rim;
        ctx.lineWidth = RIM_WIDTH;
        ctx.stroke(path);
        break;
      }
      case 'hl':
        ctx.fillStyle = HIGHLIGHT;
        ctx.fill(new Path2D(attrs['d']));
        break;
      case 'ic':
        ctx.fillStyle = colours.ice;
        ctx.fill(new Path2D(attrs['d']));
        break;
      case 'dk':
        ctx.fillStyle = colours.dent;
        ctx.beginPath();
        ctx.ellipse(num(attrs['cx']), num(attrs['cy']), num(attrs['rx']), num(attrs['ry']), 0, 0, 2 * Math.PI);
        ctx.fill();
        break;
      case 'sp':
        ctx.fillStyle = SPARKLE;
        ctx.beginPath();
        ctx.arc(num(attrs['cx']), num(attrs['cy']), num(attrs['r']), 0, 2 * Math.PI);
        ctx.fill();
        break;
    }
  }
}

function num(value: string | undefined): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function translateY(transform: string | undefined): number {
  const match = /translate\(\s*[-\d.]+[\s,]+([-\d.]+)\s*\)/.exec(transform ?? '');
  return match ? num(match[1]) : 0;
}

/** The top and bottom of a path of absolute coordinate pairs (what `pileShape` writes), over
 *  which the body's gradient runs as it runs over the shape's bounding box. Its control points
 *  lie a little beyond the curve, which no eye tells apart in a gradient this soft. */
function verticalExtent(d: string): [number, number] {
  const numbers = d.match(/-?\d+(?:\.\d+)?/g) ?? [];
  let top = Infinity;
  let bottom = -Infinity;
  for (let i = 1; i < numbers.length; i += 2) {
    const y = Number(numbers[i]);
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
  return Number.isFinite(top) && bottom > top ? [top, bottom] : [0, 1];
}
