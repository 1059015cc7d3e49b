// Hats drawn into a built-in SVG character's own artwork, at the head anchor of its sprite.
import headAnchors from '../../../seed/head-anchors.json';

export interface HeadAnchor {
  /** Class of the group that holds the head. */
  t: string;
  x: number;
  y: number;
  r: number;
  s: number;
  /** Classes of groups a hat hides (a stem, a tuft). */
  hide?: string[];
}

/** Each hat in its own frame: brim on the origin line, rising about 45 units, 24 to each side. */
export const HAT_ART: Record<string, string> = {
  'santa-hat':
    '<g class="acc-santa"><path d="M-22 0 C-18 -30 8 -46 20 -38 L14 -30 C6 -34 -6 -22 -4 0 Z" fill="#d62b35"/>' +
    '<rect x="-24" y="-6" width="48" height="9" rx="4.5" fill="#fff"/><circle cx="18" cy="-38" r="6" fill="#fff"/></g>',
  'snow-beanie':
    '<g class="acc-beanie"><path d="M-22 0 C-22 -30 22 -30 22 0 Z" fill="url(#acc-beanie-knit)"/>' +
    '<defs><linearGradient id="acc-beanie-knit" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5b9bf0"/><stop offset="1" stop-color="#2f6fd0"/></linearGradient></defs>' +
    '<rect x="-24" y="-7" width="48" height="9" rx="3" fill="#fff"/><circle cx="0" cy="-30" r="7" fill="#fff"/></g>',
  'party-cone':
    '<g class="acc-cone"><path d="M-16 0 L0 -44 L16 0 Z" fill="#2a2350"/><circle cx="-6" cy="-12" r="2.5" fill="#ff5c8a"/>' +
    '<circle cx="5" cy="-22" r="2.5" fill="#4fd1c5"/><circle cx="-2" cy="-32" r="2" fill="#ffc93c"/><circle cx="0" cy="-45" r="4" fill="#ffd60a"/></g>',
  'reindeer-antlers':
    '<g class="acc-antlers" fill="none" stroke="#8a5a2b" stroke-width="4" stroke-linecap="round">' +
    '<path d="M-10 0 L-18 -36 M-15 -22 L-26 -28 M-17 -32 L-10 -42"/><path d="M10 0 L18 -36 M15 -22 L26 -28 M17 -32 L10 -42"/>' +
    '<path d="M-6 -4 l8 -6 l-2 8 z" fill="#2f9e44" stroke="none"/><circle cx="4" cy="-4" r="3" fill="#d62b35" stroke="none"/></g>',
  'sakura-crown':
    '<g class="acc-sakura"><path d="M-24 0 C-12 -10 12 -10 24 0" fill="none" stroke="#5c9e4a" stroke-width="3"/>' +
    '<circle cx="-16" cy="-6" r="6" fill="#ffb7d0"/><circle cx="0" cy="-9" r="7" fill="#ff9cc2"/><circle cx="16" cy="-6" r="6" fill="#ffb7d0"/>' +
    '<circle cx="0" cy="-9" r="2" fill="#fff2a8"/></g>',
  'straw-hat':
    '<g class="acc-straw"><ellipse cx="0" cy="-3" rx="26" ry="6" fill="#e8c872"/><path d="M-14 -4 C-14 -30 14 -30 14 -4 Z" fill="#f0d488"/>' +
    '<rect x="-14" y="-12" width="28" height="5" fill="#d62b35"/></g>',
  'autumn-beret':
    '<g class="acc-beret"><ellipse cx="0" cy="-10" rx="24" ry="12" fill="#a0442a"/><rect x="-16" y="-4" width="32" height="5" rx="2.5" fill="#7a3220"/>' +
    '<path d="M8 -20 l8 -6 l-1 9 z" fill="#e8890c"/><path d="M14 -16 l9 -1 l-6 7 z" fill="#c2410c"/><circle cx="0" cy="-22" r="2.5" fill="#7a3220"/></g>',
  crown:
    '<g class="acc-crown"><path d="M-20 0 L-22 -30 L-10 -18 L0 -40 L10 -18 L22 -30 L20 0 Z" fill="#f5c518" stroke="#c99700" stroke-width="2"/>' +
    '<circle cx="-10" cy="-8" r="3" fill="#d62b35"/><circle cx="0" cy="-10" r="3.5" fill="#2f6fd0"/><circle cx="10" cy="-8" r="3" fill="#2f9e44"/></g>',
};

/** Head anchors by sprite file name. The rows ship with the built-in sprites (the generator
 *  writes them next to the sprites, where the native side reads the same document); sprites
 *  without a row wear no hat. */
export const ACCESSORY_ANCHORS: Readonly<Record<string, HeadAnchor>> = headAnchors.head;

/** The file name a sprite is known by: the last path component, without query or fragment. */
export function spriteFileName(src: string): string {
  const path = src.split(/[?#]/)[0] ?? '';
  return path.slice(path.lastIndexOf('/') + 1);
}

let copies = 0;

/** The hat's fragment with every id, and every url(#…) and href pointing at it, made unique. */
export function hatFragment(hat: string): string | null {
  const art = HAT_ART[hat];
  if (!art) return null;
  copies += 1;
  const suffix = `-${copies}`;
  const ids = [...art.matchAll(/\bid="([^"]+)"/g)].map((match) => match[1]!);
  let text = art;
  for (const id of ids) {
    text = text
      .replaceAll(`id="${id}"`, `id="${id}${suffix}"`)
      .replaceAll(`url(#${id})`, `url(#${id}${suffix})`)
      .replaceAll(`href="#${id}"`, `href="#${id}${suffix}"`);
  }
  return text;
}

const SVG_NS = 'http://www.w3.org/2000/svg';

/** Puts the hat on (or takes it off with null) in a loaded drawing of the named sprite file. */
export function placeHat(root: SVGSVGElement, file: string, hat: string | null, anchors: Readonly<Record<string, HeadAnchor>> = ACCESSORY_ANCHORS): void {
  root.querySelector('g[data-acc]')?.remove();
  for (const hidden of Array.from(root.querySelectorAll('[data-acc-hidden]'))) {
    hidden.removeAttribute('data-acc-hidden');
    (hidden as SVGElement).style.removeProperty('display');
  }
  if (!hat) return;
  const anchor = anchors[file];
  if (!anchor) return;
  const head = root.querySelector(`g.${CSS.escape(anchor.t)}`);
  if (!head) return;
  for (const name of anchor.hide ?? []) {
    const part = root.querySelector(`g.${CSS.escape(name)}`) as SVGElement | null;
    if (!part) continue;
    part.setAttribute('data-acc-hidden', '');
    part.style.display = 'none';
  }
  const fragment = hatFragment(hat);
  if (!fragment) return;
  const parsed = new DOMParser().parseFromString(`<svg xmlns="${SVG_NS}">${fragment}</svg>`, 'image/svg+xml');
  if (parsed.getElementsByTagName('parsererror').length > 0) return;
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute('data-acc', hat);
  group.setAttribute('transform', `translate(${anchor.x} ${anchor.y}) rotate(${anchor.r}) scale(${anchor.s})`);
  for (const child of Array.from(parsed.documentElement.childNodes)) group.append(document.importNode(child, true));
  head.append(group);
  root.style.overflow = 'visible';
}
