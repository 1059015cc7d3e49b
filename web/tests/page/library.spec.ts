import { gifDataUrl } from '../support/gif';
import { expect, PAGE_START, test } from './fixtures';

test('the library page asks for the state through the bridge and follows state events', async ({ openPage }) => {
  const page = await openPage('index.html', () => {
    window.__TUMBLEBY_FAKE__.answer('get_state', { appVersion: '0.3.16' });
  });
  await expect(page.locator('.app-version')).toHaveText('0.3.16');
  expect(await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('get_state'))).toEqual([
    { command: 'get_state', body: {} },
  ]);
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://state', { appVersion: '<b>0.3.17</b>' }));
  await expect(page.locator('.app-version')).toHaveText('<b>0.3.17</b>');
  await expect(page.locator('.app-version b')).toHaveCount(0);
});

test.describe('media freeze', () => {
  // Images placed in the page: the ones that qualify, and the ones that must stay as they are.
  const fixture = (gif: string, small: string) => `
    <style>
      .spin { width: 20px; height: 20px; animation: spin 1s linear infinite; }
      @keyframes spin { to { transform: rotate(360deg); } }
    </style>
    <div class="spin"></div>
    <img id="styled" src="${gif}" style="width: 64px; height: 48px; display: inline-block !important; object-fit: cover; opacity: 0.5">
    <img id="plain" src="${gif}" width="32" height="32">
    <img id="tiny" src="${small}" width="6" height="6">
    <div id="box"><img id="boxed" src="${gif}" width="24" height="24"></div>
    <img id="bordered" src="${gif}" width="32" height="32" style="border: 1px solid red">
    <img id="near" src="${gif}" width="32" height="32" style="position: absolute; left: 10px; top: 850px">
    <img id="below" src="${gif}" width="32" height="32" style="position: absolute; left: 10px; top: 1000px">
    <img id="aside" src="${gif}" width="32" height="32" style="position: absolute; left: 900px; top: 10px">`;

  async function setUp(openPage: (file: string) => Promise<import('@playwright/test').Page>) {
    const page = await openPage('index.html');
    await page.setViewportSize({ width: 800, height: 600 });
    await page.evaluate(async (html) => {
      const holder = document.createElement('section');
      holder.id = 'media';
      holder.innerHTML = html;
      document.body.append(holder);
      await Promise.all(Array.from(holder.querySelectorAll('img'), (img) => img.decode()));
    }, fixture(gifDataUrl(16, 16), gifDataUrl(6, 6)));
    await page.clock.pauseAt(new Date(PAGE_START.getTime() + 60_000));
    return page;
  }

  const setVisibility = (page: import('@playwright/test').Page, hidden: boolean) =>
    page.evaluate((hide) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);

  const snapshot = (page: import('@playwright/test').Page) =>
    page.evaluate(() => ({
      bg: document.documentElement.classList.contains('bg'),
      canvases: Array.from(document.querySelectorAll('#media canvas'), (c) => (c.previousElementSibling as HTMLElement).id),
      inline: Object.fromEntries(
        Array.from(document.querySelectorAll<HTMLImageElement>('#media img'), (img) => [
          img.id,
          Object.fromEntries(
            Array.from(img.style, (name) => [name, `${img.style.getPropertyValue(name)} ${img.style.getPropertyPriority(name)}`]),
          ),
        ]),
      ),
      display: Object.fromEntries(
        Array.from(document.querySelectorAll<HTMLImageElement>('#media img'), (img) => [
          img.id,
          [img.style.getPropertyValue('display'), img.style.getPropertyPriority('display')],
        ]),
      ),
      animations: document.getAnimations().map((a) => a.playState),
    }));

  test('a hidden page pauses animations, covers animated images with stills, and restores them exactly', async ({ openPage }) => {
    const page = await setUp(openPage);
    const before = await snapshot(page);
    expect(before.animations).toEqual(['running']);

    await setVisibility(page, true);
    const hidden = await snapshot(page);
    expect(hidden.bg).toBe(true);
    // "near" lies 250 px below the viewport, "below" 400 px, "aside" right of it.
    expect(hidden.canvases).toEqual(['styled', 'plain', 'boxed', 'near']);
    for (const id of ['styled', 'plain', 'boxed', 'near']) expect(hidden.display[id]).toEqual(['none', 'important']);
    for (const id of ['tiny', 'bordered', 'below', 'aside']) expect(hidden.display[id]).toEqual(['', '']);
    expect(hidden.animations).toEqual(['paused']);

    const still = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('#styled + canvas')!;
      const style = getComputedStyle(canvas);
      const pixel = Array.from(canvas.getContext('2d')!.getImageData(1, 1, 1, 1).data);
      return {
        size: [canvas.width, canvas.height],
        box: [style.width, style.height, style.display, style.opacity, style.pointerEvents],
        hidden: canvas.getAttribute('aria-hidden'),
        pixel,
      };
    });
    expect(still.size).toEqual([64, 48]);
    expect(still.box).toEqual(['64px', '48px', 'inline-block', '0.5', 'none']);
    expect(still.hidden).toBe('true');
    expect(still.pixel).toEqual([255, 0, 0, 255]);

    await setVisibility(page, false);
    const after = await snapshot(page);
    expect(after.bg).toBe(false);
    expect(after.canvases).toEqual([]);
    expect(after.inline).toEqual(before.inline);
    expect(after.display).toEqual(before.display);
    expect(after.animations).toEqual(['running']);
  });

  test('losing focus freezes 50 ms after the blur, and focus thaws at once', async ({ openPage }) => {
    const page = await setUp(openPage);
    await page.evaluate(() => {
      document.hasFocus = () => false;
      window.dispatchEvent(new Event('blur'));
    });
    expect((await snapshot(page)).canvases).toEqual([]);
    await page.clock.runFor(49);
    expect((await snapshot(page)).canvases).toEqual([]);
    await page.clock.runFor(1);
    expect((await snapshot(page)).canvases).toEqual(['styled', 'plain', 'boxed', 'near']);

    await page.evaluate(() => {
      document.hasFocus = () => true;
      window.dispatchEvent(new Event('focus'));
    });
    expect((await snapshot(page)).canvases).toEqual([]);
  });

  test('in the background, new and changed images freeze once loaded, removed ones leave no still behind', async ({ openPage }) => {
    const page = await setUp(openPage);
    await setVisibility(page, true);
    const blue = gifDataUrl(16, 16, [1, 0]);
    await page.evaluate(async (src) => {
      const img = document.createElement('img');
      img.id = 'late';
      img.width = 40;
      img.height = 40;
      const loaded = new Promise((resolve) => img.addEventListener('load', resolve, { once: true }));
      img.src = src;
      document.querySelector('#media')!.prepend(img);
      await loaded;
    }, blue);
    await expect.poll(async () => (await snapshot(page)).canvases).toEqual(['late', 'styled', 'plain', 'boxed', 'near']);

    await page.evaluate(() => {
      document.querySelector('#plain')!.remove();
      document.querySelector('#box')!.remove();
    });
    await expect.poll(async () => (await snapshot(page)).canvases).toEqual(['late', 'styled', 'near']);
    expect(await page.evaluate(() => document.querySelectorAll('canvas').length)).toBe(3);

    const stillColour = () =>
      page.evaluate(() => {
        const canvas = document.querySelector<HTMLCanvasElement>('#styled + canvas');
        return canvas ? Array.from(canvas.getContext('2d')!.getImageData(1, 1, 1, 1).data) : null;
      });
    expect(await stillColour()).toEqual([255, 0, 0, 255]);
    await page.evaluate(async (src) => {
      const img = document.querySelector<HTMLImageElement>('#styled')!;
      const loaded = new Promise((resolve) => img.addEventListener('load', resolve, { once: true }));
      img.src = src;
      await loaded;
    }, blue);
    await expect.poll(stillColour).toEqual([0, 0, 255, 255]);
    expect(await page.evaluate(() => document.querySelectorAll('#styled + canvas + canvas').length)).toBe(0);

    await setVisibility(page, false);
    const after = await snapshot(page);
    expect(after.canvases).toEqual([]);
    expect(after.display['late']).toEqual(['', '']);
    expect(after.display['styled']).toEqual(['inline-block', 'important']);
  });
});
