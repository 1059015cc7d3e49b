// The box the extent marks span: pure rules, tested without a page.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Room around an element's box for what the box leaves out: shadows (a bubble's reaches 24 px
 *  below it), a bubble's tail, outlines. */
export const ELEMENT_MARGIN = 32;

/** The whole-pixel box around `boxes` inside the stage; null when nothing shows. */
export function contentBox(boxes: Iterable<Box>, bounds: { width: number; height: number }): Box | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const box of boxes) {
    if (![box.x, box.y, box.width, box.height].every(Number.isFinite) || box.width < 0 || box.height < 0) continue;
    left = Math.min(left, box.x);
    top = Math.min(top, box.y);
    right = Math.max(right, box.x + box.width);
    bottom = Math.max(bottom, box.y + box.height);
  }
  left = Math.max(0, Math.floor(left));
  top = Math.max(0, Math.floor(top));
  right = Math.min(Math.floor(bounds.width), Math.ceil(right));
  bottom = Math.min(Math.floor(bounds.height), Math.ceil(bottom));
  if (!(right > left && bottom > top)) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** `box` grown by `margin` on every side. */
export function grown(box: Box, margin: number): Box {
  return { x: box.x - margin, y: box.y - margin, width: box.width + 2 * margin, height: box.height + 2 * margin };
}
