// Every SVG text passes here before it enters the page. What comes out cannot run script, load
// anything from outside the document or carry event handlers; local references (use of "#id",
// url(#gradient)) and CSS and SMIL animations stay. The allow-list goes first; the checks after
// it are kept as a second line for what an allowed element or attribute could still carry.
import { isAllowedAttribute, isAllowedElement } from './svg_allow_list';

const REMOVED_ELEMENTS = new Set([
  'script',
  'foreignobject',
  'iframe',
  'object',
  'embed',
  'audio',
  'video',
  'link',
  'meta',
  'a',
  'feimage',
  'handler',
  'listener',
]);

const ANIMATION_ELEMENTS = new Set(['set', 'animate', 'animatetransform', 'animatemotion', 'animatecolor', 'discard']);

const SCRIPT_SCHEME = 'javascript:';
const LOCAL_FRAGMENT = /^#[A-Za-z_][A-Za-z0-9_.:-]*$/;
const CONTROL_AND_SPACE = /[\u0000-\u0020]/g;
const CSS_COMMENT = /\/\*[\s\S]*?\*\//g;
const CSS_ESCAPE = /\\(?:([0-9a-fA-F]{1,6})[ \t\n\r\f]?|(\r\n|\n|\r|\f)|([\s\S]))/g;
const LOCAL_URL = /url\((['"]?)#[A-Za-z0-9_.:-]*\1\)/g;

function squeeze(value: string): string {
  return value.replace(CONTROL_AND_SPACE, '').toLowerCase();
}

function bareName(name: string): string {
  const lower = name.toLowerCase();
  const colon = lower.lastIndexOf(':');
  return colon < 0 ? lower : lower.slice(colon + 1);
}

function decodeCssEscapes(text: string): string {
  return text.replace(CSS_ESCAPE, (_match, hex: string | undefined, lineBreak: string | undefined, other: string | undefined) => {
    if (hex !== undefined) {
      const code = parseInt(hex, 16);
      const bad = code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff);
      return String.fromCodePoint(bad ? 0xfffd : code);
    }
    if (lineBreak !== undefined) return '';
    return other ?? '';
  });
}

/** Whether CSS text could run script or load something from outside the document. */
export function isUnsafeCss(text: string): boolean {
  const flat = squeeze(decodeCssEscapes(text.replace(CSS_COMMENT, '')));
  if (
    flat.includes('@import') ||
    flat.includes('image-set(') ||
    flat.includes('expression(') ||
    flat.includes(SCRIPT_SCHEME) ||
    flat.includes('-moz-binding') ||
    flat.includes('behavior:')
  ) {
    return true;
  }
  const withoutLocal = flat.replace(LOCAL_URL, '');
  return withoutLocal.includes('url(') || withoutLocal.includes('src(');
}

function filterDeclarations(style: string): string {
  return style
    .split(';')
    .filter((declaration) => !isUnsafeCss(declaration))
    .join(';');
}

/** Keeps the statements and blocks of a style sheet that are safe. */
export function filterStyleSheet(text: string): string {
  const source = text.replace(CSS_COMMENT, '');
  const kept: string[] = [];
  let current = '';
  let depth = 0;
  const keepStatement = (statement: string): void => {
    const trimmed = statement.trim();
    if (trimmed === '' || (!isUnsafeCss(statement) && !trimmed.startsWith('@') && !trimmed.startsWith('\\'))) {
      kept.push(`${statement};`);
    }
  };
  for (const char of source) {
    current += char;
    if (char === '{') depth += 1;
    else if (char === '}' && depth > 0) {
      depth -= 1;
      if (depth === 0) {
        if (!isUnsafeCss(current)) kept.push(current);
        current = '';
      }
    } else if (char === ';' && depth === 0) {
      keepStatement(current.slice(0, -1));
      current = '';
    }
  }
  if (depth > 0) {
    if (!isUnsafeCss(current)) kept.push(current);
  } else if (current.trim() !== '') {
    keepStatement(current);
  }
  const joined = kept.join('');
  return isUnsafeCss(joined) ? '' : joined;
}

function unsafeAnimation(element: Element): boolean {
  const target = (element.getAttribute('attributeName') ?? '').trim().toLowerCase();
  return target.includes(':') || target === 'href' || target.startsWith('on');
}

function cleanAttributes(element: Element): void {
  const isUse = element.localName.toLowerCase() === 'use';
  for (const attribute of Array.from(element.attributes)) {
    const name = bareName(attribute.name);
    const value = attribute.value;
    const remove = (): void => element.removeAttributeNode(attribute) as unknown as void;
    if (!isAllowedAttribute(attribute) || name.startsWith('on')) {
      remove();
      continue;
    }
    if (name === 'href') {
      if (!isUse || !LOCAL_FRAGMENT.test(value.trim())) remove();
      continue;
    }
    if (squeeze(value).includes(SCRIPT_SCHEME)) {
      remove();
      continue;
    }
    if (name === 'style') {
      const filtered = filterDeclarations(value);
      if (filtered.trim() === '' || isUnsafeCss(filtered)) remove();
      else if (filtered !== value) attribute.value = filtered;
      continue;
    }
    if (/[(\\@]/.test(value) && isUnsafeCss(value)) remove();
  }
}

function clean(element: Element): void {
  for (const child of Array.from(element.children)) {
    const name = child.localName.toLowerCase();
    if (!isAllowedElement(child) || REMOVED_ELEMENTS.has(name) || (ANIMATION_ELEMENTS.has(name) && unsafeAnimation(child))) {
      child.remove();
      continue;
    }
    clean(child);
  }
  if (element.localName.toLowerCase() === 'style') {
    const text = element.textContent ?? '';
    const filtered = filterStyleSheet(text);
    if (filtered !== text) element.textContent = filtered;
  }
  cleanAttributes(element);
}

/** Parses and sanitises SVG text; answers the root imported into `into`, or throws "invalid svg". */
export function sanitizeSvg(text: string, into: Document = document): SVGSVGElement {
  const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = parsed.documentElement;
  if (!root || !isAllowedElement(root) || root.localName.toLowerCase() !== 'svg' || parsed.getElementsByTagName('parsererror').length > 0) {
    throw new Error('invalid svg');
  }
  clean(root);
  root.removeAttribute('width');
  root.removeAttribute('height');
  root.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  return into.importNode(root, true) as unknown as SVGSVGElement;
}
