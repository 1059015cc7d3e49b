import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

const API = 'http://api.tumbleby.test';

const definition = (id: string) => ({
  id,
  name: id,
  width: 100,
  height: 100,
  defaultState: 'idle',
  states: { idle: { animation: { type: 'image', src: `/seed/${id}.svg` } } },
  behaviors: [],
});

const placed = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  source: { assetId: `seed:${id}`, slug: id, name, assetType: 'svg', origin: 'builtin', character: definition(id), motionPreset: null, thumbnailUrl: null, width: 100, height: 100 },
  displayId: 'display-1',
  x: 100,
  y: 200,
  size: 180,
  opacity: 1,
  speed: 1,
  mirror: false,
  paused: false,
  clickThrough: false,
  locked: false,
  alwaysOnTop: true,
  petMode: false,
  ...extra,
});

interface Prepare {
  state: Record<string, unknown>;
  answers: Record<string, unknown>;
  failures: Record<string, string>;
}

async function openLibrary(page: Page, openPage: (file: string, prepare?: () => void) => Promise<Page>, prepare: Partial<Prepare> = {}) {
  await page.route(`${API}/**`, (route) => route.abort('internetdisconnected'));
  await page.addInitScript((given) => ((window as unknown as { __prepare: unknown }).__prepare = given), {
    state: prepare.state ?? {},
    answers: prepare.answers ?? {},
    failures: prepare.failures ?? {},
  });
  await openPage('index.html', () => {
    const given = (window as unknown as { __prepare: Prepare }).__prepare;
    const fake = window.__TUMBLEBY_FAKE__;
    fake.answer('get_state', {
      mode: 'edit',
      overlays: [],
      displays: [{ id: 'display-1', name: 'Built-in', primary: true, workArea: { x: 0, y: 0, width: 1920, height: 1080 } }],
      settings: { locale: 'en', theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
      appVersion: '0.3.16',
      announcements: [],
      ...given.state,
    });
    fake.answer('get_flags', {});
    for (const [command, value] of Object.entries(given.answers)) fake.answer(command, value);
    for (const [command, text] of Object.entries(given.failures)) fake.fail(command, text);
  });
  await expect(page.locator('.sidebar')).toBeVisible();
}

const callsOf = (page: Page, command: string) =>
  page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

const show = (page: Page, view: string) =>
  page.evaluate((payload) => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', payload), { view });

test.describe('on-screen view', () => {
  test('lists the placed characters and sends each change as one patch', async ({ openPage, page }) => {
    await openLibrary(page, openPage, { state: { overlays: [placed('p1', 'Pip'), placed('p2', 'Moss', { speed: 1.25, paused: true })] } });
    await show(page, 'onscreen');
    const rows = page.locator('.onscreen-row');
    await expect(rows).toHaveCount(2);
    await expect(rows.locator('.onscreen-name')).toHaveText(['Pip', 'Moss']);
    await expect(page.locator('.view.onscreen .view-head .sub')).toHaveText('2 characters on your screen');
    // A speed that is not offered shows as 1×.
    await expect(rows.nth(1).locator('[data-speed="1"]')).toHaveAttribute('aria-checked', 'true');
    await expect(rows.nth(1).locator('[data-field="paused"]')).toHaveText('Paused');

    const cases: [row: number, field: string, patch: Record<string, unknown>][] = [
      [0, 'mirror', { mirror: true }],
      [1, 'paused', { paused: false }],
      [0, 'alwaysOnTop', { alwaysOnTop: false }],
      [1, 'locked', { locked: true }],
    ];
    for (const [row, field, patch] of cases) await rows.nth(row).locator(`[data-field="${field}"]`).click();
    await rows.nth(0).locator('[data-speed="2"]').click();
    const ids = ['p1', 'p2', 'p1', 'p2'];
    await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([
      ...cases.map(([, , patch], index) => ({ id: ids[index], patch })),
      { id: 'p1', patch: { speed: 2 } },
    ]);
    await expect(rows.nth(0).locator('[data-field="mirror"]')).toHaveAttribute('aria-pressed', 'true');
  });

  test('copies of one character can be told apart by name, place and size', async ({ openPage, page }) => {
    // A duplicate starts as a copy of the same size a little beside the first; a third stands
    // at the right edge, bigger.
    await openLibrary(page, openPage, {
      state: { overlays: [placed('p1', 'Pip', { x: 100, y: 700 }), placed('p2', 'Pip', { x: 140, y: 700 }), placed('m1', 'Moss'), placed('p3', 'Pip', { x: 1700, y: 560, size: 360 })] },
    });
    await show(page, 'onscreen');
    const rows = page.locator('.onscreen-row');
    await expect(rows.locator('.onscreen-name')).toHaveText(['Pip', 'Pip (2)', 'Moss', 'Pip (3)']);
    const spots = rows.locator('.onscreen-spot[role="img"]');
    expect(await spots.evaluateAll((list) => list.map((spot) => spot.getAttribute('aria-label')))).toEqual([
      'Screen: 100, 700 · 180 px',
      'Screen: 140, 700 · 180 px',
      'Screen: 100, 200 · 180 px',
      'Screen: 1700, 560 · 360 px',
    ]);
    // The mark on the small screen stands where the character does, at its size.
    const mark = async (row: number) => {
      const screen = (await spots.nth(row).boundingBox())!;
      const box = (await spots.nth(row).locator('i').boundingBox())!;
      return { x: (box.x - screen.x) / screen.width, width: box.width / screen.width };
    };
    const [first, last] = [await mark(0), await mark(3)];
    expect(first.x).toBeCloseTo(100 / 1920, 1);
    expect(last.x).toBeCloseTo(1700 / 1920, 1);
    expect(last.width).toBeCloseTo(2 * first.width, 2);
    await expect(rows.nth(1).locator('.remove')).toHaveAccessibleName('Remove Pip (2)');
  });

  test('a refused change is put back and the native message shown', async ({ openPage, page }) => {
    await openLibrary(page, openPage, {
      state: { overlays: [placed('p1', 'Pip')] },
      failures: { update_overlay: 'The character is gone' },
    });
    await show(page, 'onscreen');
    const toggle = page.locator('.onscreen-row [data-field="clickThrough"]');
    await toggle.click();
    await expect(page.locator('.toast')).toContainText('The character is gone');
    await expect(toggle).toHaveAttribute('aria-pressed', 'false');
    expect(await callsOf(page, 'update_overlay')).toEqual([{ id: 'p1', patch: { clickThrough: true } }]);
  });

  test('a released slider sends its final value; duplicate, remove and remove all reach the native side', async ({ openPage, page }) => {
    await openLibrary(page, openPage, { state: { overlays: [placed('p1', 'Pip')] } });
    await show(page, 'onscreen');
    const size = page.locator('.onscreen-row input[name="size"]');
    await size.fill('300');
    await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([{ id: 'p1', patch: { size: 300 } }]);
    await expect(page.locator('.onscreen-row output').first()).toHaveText('300 px');

    await page.locator('.onscreen-row .duplicate').click();
    await page.locator('.onscreen-row .remove').click();
    await expect.poll(() => callsOf(page, 'duplicate_overlay')).toEqual([{ id: 'p1' }]);
    await expect.poll(() => callsOf(page, 'remove_overlay')).toEqual([{ id: 'p1' }]);

    await page.locator('.remove-all').click();
    await page.locator('.dialog .button.danger').click();
    await expect.poll(async () => (await callsOf(page, 'remove_all_overlays')).length).toBe(1);
  });

  test('an empty screen offers to find a character', async ({ openPage, page }) => {
    await openLibrary(page, openPage);
    await show(page, 'onscreen');
    await expect(page.locator('.view.onscreen .view-head .sub')).toHaveText('Nothing on your screen yet');
    await page.locator('.view.onscreen .empty-state button').click();
    await expect(page.locator('main')).toHaveAttribute('data-route', 'home');
  });
});

const localAsset = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  path: `/home/me/.local/share/tumbleby/library/${id}.gif`,
  assetType: 'gif',
  fileSize: 2_621_440,
  width: 120,
  height: 80,
  motionPreset: null,
  frames: null,
  fps: null,
  createdAt: '2026-12-18T09:00:00Z',
  ...extra,
});

test.describe('my characters and create views', () => {
  test('lists the imported files, renames and deletes them', async ({ openPage, page }) => {
    await openLibrary(page, openPage, {
      answers: {
        list_local_assets: [localAsset('a1', 'Dancing cat'), localAsset('a2', 'Walk', { assetType: 'frames', frames: ['/f/1.png', '/f/2.png', '/f/3.png'] })],
        update_local_asset: { ...localAsset('a1', 'Cat'), name: 'Cat' },
      },
    });
    await show(page, 'mine');
    const cards = page.locator('.mine-card.local');
    await expect(cards).toHaveCount(2);
    await expect(cards.nth(0).locator('.badge')).toHaveText('GIF');
    await expect(cards.nth(1).locator('.badge')).toHaveText('3 frames');
    await expect(cards.nth(0).locator('.card-meta')).toHaveText('2.5 MB · 1h ago');

    await cards.nth(0).locator('.rename').click();
    const field = cards.nth(0).locator('.mine-rename');
    await field.fill('  Cat  ');
    await field.press('Enter');
    await expect(cards.nth(0).locator('.mine-name strong')).toHaveText('Cat');
    expect(await callsOf(page, 'update_local_asset')).toEqual([{ id: 'a1', patch: { name: 'Cat' } }]);

    await cards.nth(1).locator('.delete').click();
    await page.locator('.dialog .button.danger').click();
    await expect(cards).toHaveCount(1);
    expect(await callsOf(page, 'delete_local_asset')).toEqual([{ id: 'a2' }]);
  });

  test('a refused rename keeps the field open and shows why', async ({ openPage, page }) => {
    await openLibrary(page, openPage, {
      answers: { list_local_assets: [localAsset('a1', 'Dancing cat')] },
      failures: { update_local_asset: 'The library is read-only' },
    });
    await show(page, 'mine');
    await page.locator('.mine-card .rename').click();
    await page.locator('.mine-rename').fill('Cat');
    await page.locator('.mine-rename').press('Enter');
    await expect(page.locator('.toast')).toContainText('The library is read-only');
    await expect(page.locator('.mine-rename')).toBeVisible();
  });

  test('an empty library leads to create, which imports a picked file and puts it on the screen', async ({ openPage, page }) => {
    await openLibrary(page, openPage, {
      state: { displays: [{ id: 'display-1', name: 'Main', primary: true, workArea: { x: 0, y: 0, width: 1440, height: 900 } }] },
      answers: {
        list_local_assets: [],
        import_local_file: localAsset('n1', 'party'),
        update_local_asset: localAsset('n1', 'party'),
        add_overlay: { id: 'placed-9' },
      },
    });
    await show(page, 'mine');
    await page.locator('.view.mine .empty-state button').click();
    await expect(page.locator('main')).toHaveAttribute('data-route', 'create');
    await page.evaluate(() => (window.__TUMBLEBY_FAKE__.dialogResult = '/home/me/party.gif'));
    await page.locator('.choose-file').click();
    await expect(page.locator('.view.create')).toHaveAttribute('data-step', 'preview');
    expect(await callsOf(page, 'import_local_file')).toEqual([{ path: '/home/me/party.gif' }]);
    expect(await page.evaluate(() => window.__TUMBLEBY_FAKE__.dialogs.map((dialog) => dialog.filters?.[0]?.extensions))).toEqual([
      ['gif', 'png', 'apng', 'webp', 'jpg', 'jpeg', 'webm', 'mp4'],
    ]);

    await page.locator('.create-nav .next').click();
    await page.locator('[data-size="medium"]').click();
    await page.locator('.create-nav .next').click();
    await page.locator('[data-cell="left"]').click();
    await page.locator('.create-position .add').click();
    await expect(page.locator('.view.create')).toHaveAttribute('data-step', 'done');
    await expect(page.locator('.publish-offline')).toHaveText('Publishing needs a connection to Tumbleby.');
    const [added] = (await callsOf(page, 'add_overlay')) as { input: Record<string, unknown> }[];
    expect(added!.input).toMatchObject({ via: 'create', size: 180, position: { x: 40, y: 360 }, displayId: 'display-1' });
    expect((added!.input['source'] as { assetId: string }).assetId).toBe('local:n1');
  });

  test('dropped and picked files: unsupported ones are refused, frames go in natural order', async ({ openPage, page }) => {
    await openLibrary(page, openPage, {
      answers: { import_local_file: localAsset('n1', 'party'), import_local_frames: localAsset('n2', 'walk', { assetType: 'frames', frames: ['/a.png', '/b.png'] }) },
    });
    await show(page, 'create');
    await expect(page.locator('.view.create')).toHaveAttribute('data-step', 'upload');
    await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.dropHandlerCount())).toBe(1);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.drop({ type: 'drop', paths: ['/home/me/notes.txt'] }));
    await expect(page.locator('.toast-error')).toContainText("This file type isn't supported.");

    await page.evaluate(() => (window.__TUMBLEBY_FAKE__.dialogResult = ['/f/walk_10.png']));
    await page.locator('.create-card.frames').click();
    await expect(page.locator('.toast-info')).toContainText('Pick at least two pictures');
    expect(await callsOf(page, 'import_local_frames')).toEqual([]);

    await page.evaluate(() => (window.__TUMBLEBY_FAKE__.dialogResult = ['/f/walk_10.png', '/f/walk_02.png', '/f/walk_1.png']));
    await page.locator('.create-card.frames').click();
    await expect(page.locator('.view.create')).toHaveAttribute('data-step', 'preview');
    expect(await callsOf(page, 'import_local_frames')).toEqual([{ paths: ['/f/walk_1.png', '/f/walk_02.png', '/f/walk_10.png'], name: 'walk', fps: 12 }]);
    expect(await callsOf(page, 'import_local_file')).toEqual([]);
  });

  test('a file dialog that cannot open is said, and nothing is imported', async ({ openPage, page }) => {
    await openLibrary(page, openPage);
    await show(page, 'create');
    await page.evaluate(() => (window.__TUMBLEBY_FAKE__.dialogError = 'No file dialog on this desktop'));
    for (const button of ['.choose-file', '.create-card.frames']) {
      await page.locator(button).click();
      await expect(page.locator('.toast-error').last()).toContainText("Couldn't import: No file dialog on this desktop");
    }
    await expect(page.locator('.view.create')).toHaveAttribute('data-step', 'upload');
    expect([...(await callsOf(page, 'import_local_file')), ...(await callsOf(page, 'import_local_frames'))]).toEqual([]);
  });
});

const wallpaper = (id: string, season: string, times: string[], version = 1) => ({
  id,
  name: { en: `Wall ${id}`, tr: `Duvar ${id}` },
  season,
  times,
  thumbs: Object.fromEntries(times.map((time) => [time, `https://cdn.tumbleby.test/wp/${id}-${time}-thumb.jpg`])),
  version,
});

test.describe('wallpapers view', () => {
  const WALLPAPERS = [wallpaper('snow', 'winter', ['dawn', 'day', 'night'], 3), wallpaper('lake', 'winter', ['night']), wallpaper('beach', 'summer', ['day'])];

  async function openWallpapers(page: Page, openPage: (file: string, prepare?: () => void) => Promise<Page>, prepare: Partial<Prepare> = {}, answer: unknown = { wallpapers: WALLPAPERS }) {
    await openLibrary(page, openPage, prepare);
    await page.route(`${API}/**/wallpapers`, (route) =>
      answer === null ? route.abort('internetdisconnected') : route.fulfill({ json: answer }),
    );
    await page.route('https://cdn.tumbleby.test/**', (route) => route.fulfill({ status: 404 }));
    await show(page, 'wallpapers');
  }

  test('applies a scene at a chosen time of day through wallpaper_apply', async ({ openPage, page }) => {
    await openWallpapers(page, openPage);
    // The page's clock stands at 10:00 on 18 December: winter, daytime.
    await expect(page.locator('.now-is')).toHaveText("It's Day now");
    await expect(page.locator('select[name="collection"]')).toHaveValue('winter');
    const cards = page.locator('.wallpaper-card');
    await expect(cards).toHaveCount(2);
    await expect(cards.nth(0).locator('img')).toHaveAttribute('src', /snow-day-thumb\.jpg$/);
    // Without a daytime picture the card shows the first one it has.
    await expect(cards.nth(1).locator('img')).toHaveAttribute('src', /lake-night-thumb\.jpg$/);

    await cards.nth(0).click();
    const sheet = page.locator('.wallpaper-sheet');
    await expect(sheet.locator('input[name="cycle"]')).toBeChecked();
    await sheet.locator('[data-time="night"]').click();
    await expect(sheet.locator('input[name="cycle"]')).not.toBeChecked();
    await sheet.locator('.apply').click();
    await expect(page.locator('.toast')).toContainText('Wall snow is your desktop picture');
    await expect(sheet).toHaveCount(0);
    expect(await callsOf(page, 'wallpaper_apply')).toEqual([{ id: 'snow', cycle: false, time: 'night', v: 3 }]);
  });

  test('the current pick opens as picked, cycles with "auto", and the own picture can come back', async ({ openPage, page }) => {
    await openWallpapers(page, openPage, {
      state: { settings: { locale: 'en', onboardingDone: true, apiBaseUrl: API, wallpaper: { id: 'snow', time: 'auto', cycle: true, applied: 1 } } },
      answers: { wallpaper_restore: false },
    });
    await expect(page.locator('.wallpaper-card[data-id="snow"] .on-desktop')).toHaveText('On your desktop');
    await page.locator('.wallpaper-card[data-id="snow"]').click();
    await expect(page.locator('.wallpaper-sheet input[name="cycle"]')).toBeChecked();
    await page.locator('.wallpaper-sheet .apply').click();
    await expect.poll(() => callsOf(page, 'wallpaper_apply')).toEqual([{ id: 'snow', cycle: true, time: 'auto', v: 3 }]);

    await page.locator('.view.wallpapers .restore').click();
    await expect(page.locator('.toast-info')).toContainText('There is no earlier desktop picture');
    expect(await callsOf(page, 'wallpaper_restore')).toHaveLength(1);
  });

  test('a refused apply keeps the sheet open with the native message', async ({ openPage, page }) => {
    await openWallpapers(page, openPage, { failures: { wallpaper_apply: 'The desktop could not be changed' } });
    await page.locator('.wallpaper-card').first().click();
    await page.locator('.wallpaper-sheet .apply').click();
    await expect(page.locator('.toast-error')).toContainText('The desktop could not be changed');
    await expect(page.locator('.wallpaper-sheet')).toBeVisible();
  });

  test('without the web service the list says so', async ({ openPage, page }) => {
    await openWallpapers(page, openPage, {}, null);
    await expect(page.locator('.view.wallpapers .empty-line')).toHaveText("Wallpapers can't be loaded right now. Check your connection.");
  });
});

test.describe('scenes', () => {
  test('a scene link loads its characters; one that cannot be found is counted as failed', async ({ openPage, page }) => {
    const requests: string[] = [];
    await openLibrary(page, openPage, { answers: { add_overlay: { id: 'placed-1' } } });
    await page.route(`${API}/**`, (route) => {
      const path = new URL(route.request().url()).pathname.replace('/api/v1', '');
      requests.push(path);
      if (path === '/health') return route.fulfill({ json: { ok: true } });
      if (path === '/flags') return route.fulfill({ json: { flags: {} } });
      // The built-in character is taken from the catalogue when the service cannot answer for it.
      if (path === '/assets/sleepy-cat') return route.abort('internetdisconnected');
      if (path === '/scenes/cozy-desk')
        return route.fulfill({
          json: {
            slug: 'cozy-desk',
            name: 'Cozy desk',
            items: [
              { assetSlug: 'sleepy-cat', x: 0.5, y: 0.25, size: 200, opacity: 0.5, speed: 1, mirror: false, petMode: false },
              { assetSlug: 'no-such-thing', x: 0, y: 0, size: 100, opacity: 1, speed: 1, mirror: false, petMode: false },
            ],
          },
        });
      return route.fulfill({ status: 404, json: { error: { code: 'not_found', message: 'Not here' } } });
    });
    await show(page, 'onscreen');
    // The page finds the service up on its next reachability check.
    for (let second = 0; second < 60 && !(await page.locator('.load-scene').count()); second++) await page.clock.runFor(1_000);
    await page.locator('.load-scene').click();
    await page.locator('input[name="scene-link"]').fill('https://tumbleby.app/s/cozy-desk/?ref=x');
    await page.locator('input[name="scene-link"]').press('Enter');
    await expect(page.locator('.toast-success')).toContainText('“Cozy desk” loaded: 1 character');
    await expect(page.locator('.toast-error')).toContainText("1 character couldn't be added.");
    expect(requests).toContain('/scenes/cozy-desk');
    const [added] = (await callsOf(page, 'add_overlay')) as { input: Record<string, unknown> }[];
    expect(added!.input).toMatchObject({ displayId: 'display-1', position: { x: 960, y: 270 }, size: 200, via: 'scene' });
    expect(await callsOf(page, 'update_overlay')).toEqual([{ id: 'placed-1', patch: { opacity: 0.5, speed: 1, mirror: false } }]);
  });

  test('a scene link from outside loads the scene once confirmed', async ({ openPage, page }) => {
    await openLibrary(page, openPage, { answers: { add_overlay: { id: 'placed-1' } } });
    await page.route(`${API}/**`, (route) => {
      const path = new URL(route.request().url()).pathname.replace('/api/v1', '');
      if (path === '/scenes/cozy-desk') {
        const item = { assetSlug: 'sleepy-cat', x: 0.5, y: 0.25, size: 200, opacity: 1, speed: 1, mirror: false, petMode: false };
        return route.fulfill({ json: { slug: 'cozy-desk', name: 'Cozy desk', items: [item] } });
      }
      return route.abort('internetdisconnected');
    });
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://deep-link', { kind: 'scene', slug: 'cozy-desk' }));
    await page.locator('.confirm .button.primary').click();
    await expect(page.locator('.toast-success')).toContainText('“Cozy desk” loaded: 1 character');
    const [added] = (await callsOf(page, 'add_overlay')) as { input: Record<string, unknown> }[];
    expect(added!.input).toMatchObject({ displayId: 'display-1', size: 200, via: 'scene' });
    await expect(page.locator('.view.onscreen')).toBeVisible();
  });

  test('saving needs the service and an account', async ({ openPage, page }) => {
    await openLibrary(page, openPage, { state: { overlays: [placed('p1', 'Pip')] } });
    await show(page, 'onscreen');
    await page.locator('.view.onscreen .view-actions .save-scene').click();
    await expect(page.locator('.toast-info')).toContainText('Saving scenes needs a connection to Tumbleby.');
    await expect(page.locator('.scene-save')).toHaveCount(0);
  });
});
