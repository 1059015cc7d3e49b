// @vitest-environment happy-dom
/// <reference types="node" />
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { filterStyleSheet, isUnsafeCss, sanitizeSvg } from '../../src/stage/render/sanitize_svg';

const NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"';
const svg = (inner: string, rootAttributes = '') => `<svg ${NS} viewBox="0 0 10 10" ${rootAttributes}>${inner}</svg>`;

const FORBIDDEN = ['script', 'foreignobject', 'iframe', 'object', 'embed', 'audio', 'video', 'link', 'meta', 'a', 'feimage', 'handler', 'listener'];

/** Whatever the input, nothing in the result may run script or reach outside the document. */
function expectHarmless(root: Element): void {
  for (const element of [root, ...Array.from(root.querySelectorAll('*'))]) {
    const name = element.localName.toLowerCase();
    expect(element.namespaceURI, name).toBe('http://www.w3.org/2000/svg');
    expect(FORBIDDEN).not.toContain(name);
    for (const attribute of Array.from(element.attributes)) {
      const bare = attribute.name.toLowerCase().split(':').pop()!;
      expect(bare.startsWith('on'), `${name} ${attribute.name}`).toBe(false);
      if (bare === 'href') {
        expect(name).toBe('use');
        expect(attribute.value.startsWith('#')).toBe(true);
      }
      expect(attribute.value.replace(/[\u0000-\u0020]/g, '').toLowerCase()).not.toContain('javascript:');
      if (/[(\\@]/.test(attribute.value)) expect(isUnsafeCss(attribute.value), attribute.value).toBe(false);
    }
    if (name === 'style') expect(isUnsafeCss(element.textContent ?? '')).toBe(false);
    if (['set', 'animate', 'animatetransform', 'animatemotion', 'animatecolor', 'discard'].includes(name)) {
      const target = (element.getAttribute('attributeName') ?? '').trim().toLowerCase();
      expect(target.includes(':') || target === 'href' || target.startsWith('on')).toBe(false);
    }
  }
}

describe('hostile SVG', () => {
  // `mayRefuse`: a parser without internal entities refuses the text instead, which is as safe.
  const cases: { name: string; input: string; keeps?: string[]; mayRefuse?: boolean }[] = [
    { name: 'script element', input: svg('<script>alert(1)</script><circle r="1"/>'), keeps: ['circle'] },
    { name: 'upper-case script in another namespace', input: svg('<html:SCRIPT xmlns:html="http://www.w3.org/1999/xhtml">alert(1)</html:SCRIPT>') },
    { name: 'event handler on the root', input: svg('<g/>', 'onload="alert(1)"'), keeps: ['g'] },
    { name: 'event handler in odd case', input: svg('<rect OnClick="alert(1)" onMouseOver="x()" width="1"/>'), keeps: ['rect[width]'] },
    { name: 'foreignObject with HTML', input: svg('<foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><img src="https://evil.test/x.png" onerror="alert(1)"/></div></foreignObject><iframe/>') },
    { name: 'link element', input: svg('<a href="https://evil.test"><circle r="2"/></a><link href="https://evil.test/x.css"/>') },
    { name: 'external image', input: svg('<image href="https://evil.test/p.png" width="5"/>'), keeps: ['image[width]'] },
    { name: 'external use', input: svg('<use href="https://evil.test/s.svg#a"/><use xlink:href="data:image/svg+xml,&lt;svg/&gt;"/>') },
    { name: 'javascript href on use', input: svg('<use xlink:href="  java&#x09;script:alert(1)"/>') },
    { name: 'filter image', input: svg('<filter id="f"><feImage href="https://evil.test/t.png"/></filter>'), keeps: ['filter#f'] },
    { name: 'animation of href', input: svg('<use href="#a"><set attributeName="href" to="javascript:alert(1)"/></use>'), keeps: ['use[href="#a"]'] },
    { name: 'animation of a namespaced href', input: svg('<use href="#a"><animate attributeName=" xlink:href " values="https://evil.test"/></use>') },
    { name: 'animation of an event handler', input: svg('<rect><set attributeName="ONCLICK" to="alert(1)"/></rect>') },
    { name: 'animation values with script', input: svg('<rect><animate attributeName="fill" values="javascript:alert(1)" dur="1s"/></rect>'), keeps: ['animate[dur]'] },
    { name: 'style element importing', input: svg('<style>@import url(https://evil.test/x.css); .a{fill:red}</style>'), keeps: ['style'] },
    { name: 'style element with outside url', input: svg('<style>.a{background:url(https://evil.test/t.png)} .b{fill:url(#g)}</style>') },
    { name: 'style element with escaped scheme', input: svg('<style>.a{background:url(\\6a\\61vascript:alert(1))}</style>') },
    { name: 'style element with an escaped at-import', input: svg('<style>\\40 import "https://evil.test/x.css";</style>') },
    { name: 'style element hiding url in a comment split', input: svg('<style>.a{background:u/**/rl(https://evil.test/p.png)}</style>') },
    { name: 'style attribute with expression', input: svg('<rect style="width: expression(alert(1)); fill: red"/>'), keeps: ['rect[style]'] },
    { name: 'style attribute with binding', input: svg('<rect style="-moz-binding: url(https://evil.test/x.xml#b)"/>') },
    { name: 'presentation attribute with outside url', input: svg('<rect fill="url(https://evil.test/p.svg#g)" stroke="url(#ok)"/>'), keeps: ['rect[stroke]'] },
    { name: 'image-set in a filter attribute', input: svg('<rect filter="image-set(&quot;https://evil.test/a.png&quot; 1x)"/>') },
    { name: 'entity expanding to a script', input: `<!DOCTYPE svg [<!ENTITY x "<script>alert(1)</script>">]>${svg('<g>&x;</g>')}`, mayRefuse: true },
    { name: 'html image right in the drawing', input: svg('<img xmlns="http://www.w3.org/1999/xhtml" src="https://evil.test/x.png"/><circle r="1"/>'), keeps: ['circle'] },
    { name: 'html elements that load through other attributes', input: svg('<g><input xmlns="http://www.w3.org/1999/xhtml" type="image" src="https://evil.test/x.png"/><table xmlns="http://www.w3.org/1999/xhtml" background="https://evil.test/t.png"/><picture xmlns="http://www.w3.org/1999/xhtml"><source srcset="https://evil.test/s.png"/></picture></g>'), keeps: ['g'] },
    { name: 'attributes nobody draws with', input: svg('<rect width="1" src="https://evil.test/a.png" srcset="https://evil.test/b.png 1x" background="https://evil.test/c.png" xml:base="https://evil.test/"/>'), keeps: ['rect[width]'] },
    { name: 'an svg root of no namespace', input: '<svg viewBox="0 0 1 1"><rect width="1"/></svg>', mayRefuse: true },
    { name: 'deeply nested handlers', input: svg('<g><g><g><g><circle onfocus="x()" r="1"/></g></g></g></g>'), keeps: ['circle[r]'] },
  ];

  it.each(cases)('$name', ({ input, keeps, mayRefuse }) => {
    let root: Element;
    try {
      root = sanitizeSvg(input);
    } catch (error) {
      expect(mayRefuse && (error as Error).message === 'invalid svg').toBe(true);
      return;
    }
    expectHarmless(root);
    for (const selector of keeps ?? []) expect(root.querySelector(selector), selector).not.toBeNull();
  });

  it.each([
    { name: 'not SVG', input: '<html><body/></html>' },
    { name: 'broken XML', input: `<svg ${NS}><g></svg` },
    { name: 'plain text', input: 'hello' },
  ])('refuses $name', ({ input }) => {
    expect(() => sanitizeSvg(input)).toThrow('invalid svg');
  });
});

describe('what stays', () => {
  const seed = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../seed');
  const attributesOf = (root: Element): string[] =>
    [root, ...Array.from(root.querySelectorAll('*'))].flatMap((element) =>
      Array.from(element.attributes).map((attribute) => `${element.localName} ${attribute.name}`),
    );

  // One case a sprite: the catalogue holds about a thousand, and a failure names its file.
  it.each(readdirSync(seed).filter((name) => name.endsWith('.svg')))('the built-in sprite %s keeps all its elements and attributes', (file) => {
    const text = readFileSync(path.join(seed, file), 'utf8');
    const original = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    const root = sanitizeSvg(text);
    const outer = new Set(['svg width', 'svg height', 'svg preserveAspectRatio']);
    expect(attributesOf(root).filter((entry) => !outer.has(entry))).toEqual(attributesOf(original).filter((entry) => !outer.has(entry)));
  });

  it('a drawing with a script, an onload, an outside style image, a link and a local use keeps only the use reference', () => {
    const root = sanitizeSvg(
      svg(
        '<defs><circle id="dot" r="1"/></defs><script>x()</script><rect style="background:url(https://evil.test/a.png)"/>' +
          '<a href="https://evil.test"><text>hi</text></a><use xlink:href="#dot"/>',
        'onload="x()" width="50" height="60"',
      ),
    );
    const references = Array.from(root.querySelectorAll('*')).flatMap((element) =>
      Array.from(element.attributes)
        .filter((attribute) => attribute.name.endsWith('href'))
        .map((attribute) => attribute.value),
    );
    expect(references).toEqual(['#dot']);
    expect(root.querySelector('rect')!.hasAttribute('style')).toBe(false);
    expect(root.hasAttribute('width')).toBe(false);
    expect(root.hasAttribute('height')).toBe(false);
    expect(root.getAttribute('preserveAspectRatio')).toBe('xMidYMid meet');
  });

  it('a style attribute keeps its safe declarations', () => {
    const root = sanitizeSvg(svg('<rect style="fill: #f00; background: url(https://evil.test/b.png)"/>'));
    expect(root.querySelector('rect')!.getAttribute('style')).toBe('fill: #f00');
  });

  it('animations, gradients and local url references survive', () => {
    const root = sanitizeSvg(
      svg(
        '<defs><linearGradient id="g"/></defs><style>@keyframes s{to{transform:rotate(1turn)}} .a{animation:s 1s infinite;fill:url(#g)}</style>' +
          '<rect class="a" fill="url(\'#g\')"><animate attributeName="opacity" values="0;1" dur="1s"/></rect>',
      ),
    );
    expect(root.querySelector('style')!.textContent).toContain('@keyframes s');
    expect(root.querySelector('style')!.textContent).toContain('fill:url(#g)');
    expect(root.querySelector('rect')!.getAttribute('fill')).toBe("url('#g')");
    expect(root.querySelector('animate')).not.toBeNull();
  });

  it.each([
    { css: 'fill: red', unsafe: false },
    { css: 'fill: url(#grad)', unsafe: false },
    { css: 'fill: url( "#grad" )', unsafe: false },
    { css: 'background: URL(https://x.test)', unsafe: true },
    { css: 'background: \\75 rl(https://x.test)', unsafe: true },
    { css: 'background: u\\\nrl(https://x.test)', unsafe: true },
    { css: 'x: \\0 url(a)', unsafe: true },
    { css: 'behavior: url(x.htc)', unsafe: true },
    { css: 'a: src(x)', unsafe: true },
  ])('css "$css" unsafe: $unsafe', ({ css, unsafe }) => {
    expect(isUnsafeCss(css)).toBe(unsafe);
  });

  it('a style sheet keeps its safe rules in order', () => {
    expect(filterStyleSheet('.a{fill:red}@import "x.css";.b{fill:url(http://x)}.c{stroke:blue}')).toBe('.a{fill:red}.c{stroke:blue}');
  });
});
