// The drawing of one snow pile: a wavy top, an overhanging lip, a highlight, dents, sparkles
// and icicles, every random choice drawn from the pile's own seed, so a pile keeps its look
// while it grows and shrinks.
import { mulberry32 } from './snow_rules';

interface Wave {
  length: number;
  amplitude: number;
  phase: number;
}

type Point = readonly [number, number];

const SURFACE_WAVES: readonly [number, number][] = [
  [420, 0.12],
  [170, 0.16],
  [70, 0.15],
  [28, 0.07],
];

const fixed = (value: number): string => (Math.round(value * 10) / 10).toString();

/** A smooth curve through `points` (Catmull-Rom as cubic Béziers), without the first move. */
function smooth(points: readonly Point[]): string {
  let path = '';
  for (let i = 0; i + 1 < points.length; i++) {
    const p0 = points[Math.max(0, i - 1)]!;
    const p1 = points[i]!;
    const p2 = points[i + 1]!;
    const p3 = points[Math.min(points.length - 1, i + 2)]!;
    const c1: Point = [p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6];
    const c2: Point = [p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6];
    path += `C${fixed(c1[0])} ${fixed(c1[1])} ${fixed(c2[0])} ${fixed(c2[1])} ${fixed(p2[0])} ${fixed(p2[1])}`;
  }
  return path;
}

/** One element of a pile's drawing. */
export interface PilePart {
  tag: 'path' | 'ellipse' | 'circle';
  attrs: Record<string, string>;
}

/** The elements of a pile `w` wide and `d` deep, in drawing order. */
export function pileShape(w: number, d: number, seed: number, icicles: boolean): PilePart[] {
  const draw = mulberry32(seed);
  const waves: Wave[] = SURFACE_WAVES.map(([length, amplitude]) => ({
    length: length * (0.8 + 0.4 * draw()),
    amplitude: amplitude * (0.8 + 0.4 * draw()),
    phase: draw() * 2 * Math.PI,
  }));
  const o = Math.min(1, d / 8);
  const taper = Math.min(18, 0.12 * w);
  const height = (x: number): number => {
    let sum = 1;
    for (const wave of waves) sum += wave.amplitude * o * Math.sin((2 * Math.PI * x) / wave.length + wave.phase);
    const s = taper > 0 ? Math.min(1, Math.min(x, w - x) / taper) : 1;
    return d * Math.min(1.35, Math.max(0.45, sum)) * (0.4 + 0.6 * s * s * (3 - 2 * s));
  };
  const lipDepth = Math.min(3.2, Math.max(0, (d - 3) * 0.32));
  const lip1 = { length: 34 * (0.8 + 0.5 * draw()), phase: draw() * 2 * Math.PI };
  const lip2 = { length: 13 * (0.8 + 0.5 * draw()), phase: draw() * 2 * Math.PI };
  const lip = (x: number): number => {
    if (lipDepth <= 0) return 0;
    const wave = 0.55 + 0.3 * Math.sin((2 * Math.PI * x) / lip1.length + lip1.phase) + 0.15 * Math.sin((2 * Math.PI * x) / lip2.length + lip2.phase);
    return lipDepth * Math.max(0, wave) * Math.min(1, Math.min(x, w - x) / 10);
  };

  const step = w > 900 ? 8 : 6;
  const xs: number[] = [];
  for (let x = 0; x < w; x += step) xs.push(x);
  xs.push(w);
  const top: Point[] = xs.map((x) => [x, d - height(x)]);
  const under: Point[] = xs.map((x) => [x, d + 0.6 + lip(x)] as Point).reverse();

  const first = top[0]!;
  const last = top[top.length - 1]!;
  const underFirst = under[0]!;
  const underLast = under[under.length - 1]!;
  // Both ends close with a quadratic curve bulging 2.2 px outwards.
  const rightEnd = `Q${fixed(last[0] + 2.2)} ${fixed((last[1] + underFirst[1]) / 2)} ${fixed(underFirst[0])} ${fixed(underFirst[1])}`;
  const leftEnd = `Q${fixed(first[0] - 2.2)} ${fixed((underLast[1] + first[1]) / 2)} ${fixed(first[0])} ${fixed(first[1])}`;
  const outline = `M${fixed(first[0])} ${fixed(first[1])}${smooth(top)}${rightEnd}${smooth(under)}${leftEnd}Z`;

  const parts: PilePart[] = [];
  parts.push({ tag: 'path', attrs: { class: 'sh', transform: `translate(0 ${fixed(1.6 + 0.5 * lipDepth)})`, d: outline } });
  parts.push({ tag: 'path', attrs: { class: 'bd', d: outline } });
  if (d >= 2.5 && xs.length > 4) {
    const inner = xs.slice(1, -1);
    const upper: Point[] = inner.map((x) => [x, d - height(x)]);
    const lower: Point[] = inner
      .map((x) => {
        const band = Math.min(5.5, Math.max(1.1, 0.34 * d)) * (0.7 + 0.3 * Math.sin(x / 23 + seed));
        return [x, d - height(x) + band] as Point;
      })
      .reverse();
    const u0 = upper[0]!;
    const l0 = lower[0]!;
    parts.push({ tag: 'path', attrs: { class: 'hl', d: `M${fixed(u0[0])} ${fixed(u0[1])}${smooth(upper)}L${fixed(l0[0])} ${fixed(l0[1])}${smooth(lower)}Z` } });
  }
  if (d >= 6) {
    const dents = Math.max(2, Math.round(w / 70));
    for (let i = 0; i < dents; i++) {
      const x = draw() * w;
      const local = height(x);
      const rx = 7 + 14 * draw();
      const ry = 0.5 + draw() * Math.min(1.1, 0.08 * local);
      parts.push({ tag: 'ellipse', attrs: { class: 'dk', cx: fixed(x), cy: fixed(d - local + 1.5 + ry), rx: fixed(rx), ry: fixed(ry) } });
    }
    const sparkles = Math.max(1, Math.round(w / 120));
    for (let i = 0; i < sparkles; i++) {
      const x = draw() * w;
      const r = 0.45 + 0.45 * draw();
      parts.push({ tag: 'circle', attrs: { class: 'sp', cx: fixed(x), cy: fixed(d - height(x) + 1.2 + draw() * 1.5), r: fixed(r) } });
    }
  }
  if (icicles && d >= 9) {
    const count = Math.max(1, Math.round(w / 70));
    for (let i = 0; i < count; i++) {
      const x = 4 + draw() * Math.max(0, w - 8);
      const length = (3 + 11 * draw()) * Math.min(1, (d - 6) / 9);
      const half = (0.9 + 0.9 * draw()) / 2;
      const base = d + 0.6 + lip(x);
      parts.push({ tag: 'path', attrs: { class: 'ic', d: `M${fixed(x - half)} ${fixed(base)}L${fixed(x + half)} ${fixed(base)}L${fixed(x)} ${fixed(base + length)}Z` } });
    }
  }
  return parts;
}

const SVG_NS = 'http://www.w3.org/2000/svg';

/** Replaces the content of `svg` with a pile's drawing. */
export function drawPile(svg: SVGSVGElement, parts: readonly PilePart[]): void {
  const elements = parts.map((part) => {
    const element = document.createElementNS(SVG_NS, part.tag);
    for (const [name, value] of Object.entries(part.attrs)) element.setAttribute(name, value);
    return element;
  });
  svg.replaceChildren(...elements);
}
