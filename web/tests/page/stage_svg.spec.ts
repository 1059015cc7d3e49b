/// <reference types="node" />
// The SVG sanitiser in the real browser engine: hostile drawings, put into a live page, run no
// script and fetch nothing.
import { build } from 'esbuild';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from './fixtures';

const here = path.dirname(fileURLToPath(import.meta.url));
const NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"';
const svg = (inner: string, root = '') => `<svg ${NS} viewBox="0 0 50 50" ${root}>${inner}</svg>`;
// The hostile host is a real server on loopback that records every request reaching it, so a
// load the browser starts by any path (not only those a route would see) is counted.
let EVIL = '';
const reached: string[] = [];
const evilHost = createServer((request, response) => {
  reached.push(request.url ?? '');
  response.writeHead(404).end();
});
test.beforeAll(async () => {
  await new Promise<void>((resolve) => evilHost.listen(0, '127.0.0.1', resolve));
  const address = evilHost.address();
  if (address === null || typeof address === 'string') throw new Error('no port');
  EVIL = `http://127.0.0.1:${address.port}`;
});
test.afterAll(() => new Promise<void>((resolve) => evilHost.close(() => resolve())));
const XHTML = 'xmlns="http://www.w3.org/1999/xhtml"';

const hostile = (): { name: string; input: string }[] => [
  { name: 'script', input: svg('<script>window.__ran = "script"</script>') },
  { name: 'onload on the root', input: svg('<rect width="5" height="5"/>', 'onload="window.__ran = \'onload\'"') },
  { name: 'onerror of an image', input: svg(`<image href="${EVIL}/a.png" onerror="window.__ran = 'onerror'" width="5" height="5"/>`) },
  { name: 'onbegin of an animation', input: svg('<rect width="5" height="5"><animate attributeName="x" from="0" to="5" dur="0.01s" onbegin="window.__ran = \'onbegin\'"/></rect>') },
  { name: 'set of an href to script', input: svg('<a><rect width="5" height="5"/></a><use href="#r"><set attributeName="href" to="javascript:window.__ran=1"/></use>') },
  { name: 'external image', input: svg(`<image xlink:href="${EVIL}/b.png" width="5" height="5"/>`) },
  { name: 'external use', input: svg(`<use href="${EVIL}/s.svg#x"/>`) },
  { name: 'feImage', input: svg(`<filter id="f"><feImage href="${EVIL}/c.png"/></filter><rect filter="url(#f)" width="5" height="5"/>`) },
  { name: 'style import', input: svg(`<style>@import url(${EVIL}/x.css);</style><rect width="5" height="5"/>`) },
  { name: 'style background', input: svg(`<style>rect{fill:url(${EVIL}/d.svg#p)} svg{background:url(${EVIL}/e.png)}</style><rect width="5" height="5"/>`) },
  { name: 'escaped url in a style attribute', input: svg(`<rect width="5" height="5" style="fill: \\75 rl(${EVIL}/f.svg#p)"/>`) },
  { name: 'image-set', input: svg(`<rect width="5" height="5" style="fill: red; background-image: image-set('${EVIL}/g.png' 1x)"/>`) },
  { name: 'presentation attribute url', input: svg(`<rect width="5" height="5" fill="url(${EVIL}/h.svg#p)"/>`) },
  { name: 'foreignObject', input: svg(`<foreignObject width="50" height="50"><img xmlns="http://www.w3.org/1999/xhtml" src="${EVIL}/i.png" onerror="window.__ran='fo'"/></foreignObject>`) },
  { name: 'entity hiding a script', input: `<!DOCTYPE svg [<!ENTITY s "<script>window.__ran='entity'</script>">]>${svg('<g>&s;</g>')}` },
  // Elements of the HTML namespace right inside the drawing load like HTML does.
  { name: 'html img src', input: svg(`<img ${XHTML} src="${EVIL}/j.png"/>`) },
  { name: 'html img srcset', input: svg(`<img ${XHTML} srcset="${EVIL}/k.png 1x"/>`) },
  { name: 'html input image', input: svg(`<input ${XHTML} type="image" src="${EVIL}/l.png"/>`) },
  { name: 'html picture source', input: svg(`<picture ${XHTML}><source srcset="${EVIL}/m.png"/><img src="${EVIL}/n.png"/></picture>`) },
  { name: 'html table background', input: svg(`<table ${XHTML} background="${EVIL}/o.png"><tr><td>x</td></tr></table>`) },
  { name: 'html elements under an svg group', input: svg(`<g><img ${XHTML} src="${EVIL}/p.png"/><rect width="5" height="5"/></g>`) },
];

test('hostile drawings run nothing and load nothing once sanitised and shown', async ({ openPage, page }) => {
  const bundle = await build({
    entryPoints: [path.join(here, '../../src/stage/render/sanitize_svg.ts')],
    bundle: true,
    write: false,
    format: 'iife',
    globalName: 'TumblebySanitizer',
    logLevel: 'warning',
  });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { mode: 'play', overlays: [] });
  });
  await page.addScriptTag({ content: bundle.outputFiles[0]!.text });
  const outcomes = await page.evaluate((cases) => {
    const api = (window as unknown as { TumblebySanitizer: { sanitizeSvg(text: string): SVGSVGElement } }).TumblebySanitizer;
    return cases.map(({ name, input }) => {
      try {
        const root = api.sanitizeSvg(input);
        root.style.width = '50px';
        document.body.append(root);
        return { name, shown: true };
      } catch (error) {
        return { name, shown: false, error: String(error) };
      }
    });
  }, hostile());
  for (const outcome of outcomes) expect(outcome.shown || outcome.error === 'Error: invalid svg', outcome.name).toBe(true);
  await page.clock.runFor(500);
  await page.waitForLoadState('networkidle');
  expect(await page.evaluate(() => (window as unknown as { __ran?: unknown }).__ran)).toBeUndefined();
  expect(reached).toEqual([]);
  // The harmless parts stayed: every drawing that was shown still holds its shapes.
  expect(await page.locator('body > svg rect').count()).toBe(9);
});
