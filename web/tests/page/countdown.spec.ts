import type { Locator, Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, test } from './fixtures';

const API = 'http://api.tumbleby.test';
const SPRITE = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>');
const TITLE_30 = 'Launch party in the great hall';
const TITLE_24 = TITLE_30.slice(0, 24);

// What the editor test below must send, and what the stage test after it is fed.
const EDITED = {
  preset: 'custom',
  title: TITLE_24,
  date: '2026-12-24',
  time: '18:30',
  repeat: 'once',
  display: 'badge',
  progress: true,
  remind: true,
  since: '2026-12-18',
};

const character = (id: string, slug: string, extra: Record<string, unknown> = {}) => ({
  id,
  source: {
    assetId: `seed:${slug}`,
    slug,
    name: 'Pip',
    assetType: 'svg',
    origin: 'builtin',
    character: { defaultState: 'idle', baseSize: { width: 100, height: 100 }, states: { idle: { animation: { type: 'svg', src: SPRITE } } }, behaviors: [] },
    motionPreset: null,
    thumbnailUrl: null,
    width: 100,
    height: 100,
  },
  displayId: 'display-0',
  x: 300,
  y: 500,
  size: 100,
  opacity: 1,
  speed: 1,
  mirror: false,
  paused: false,
  clickThrough: false,
  locked: false,
  alwaysOnTop: true,
  petMode: true,
  accessories: { head: null },
  ...extra,
});

type OpenPage = (file: string, prepare?: () => void) => Promise<Page>;

async function openLibrary(openPage: OpenPage, page: Page, overlays: unknown[], locale = 'en') {
  await page.route(`${API}/**`, (route) => route.abort('internetdisconnected'));
  await page.addInitScript(
    ([list, language]) => Object.assign(window, { __overlays: list, __locale: language }),
    [overlays, locale] as const,
  );
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const setup = window as unknown as { __overlays: unknown; __locale: string };
    fake.answer('get_state', {
      mode: 'edit',
      overlays: setup.__overlays,
      displays: [{ id: 'display-0', name: 'Built-in', primary: true, workArea: { x: 0, y: 0, width: 1920, height: 1080 } }],
      settings: { locale: setup.__locale, theme: 'system', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      account: { token: null, userId: null, email: null, username: null, isAnonymous: true },
      appVersion: '0.3.16',
      announcements: [],
    });
    fake.answer('get_flags', {});
  });
  await expect(page.locator('.sidebar')).toBeVisible();
}

async function openStage(openPage: OpenPage, page: Page, at: Date) {
  await page.setViewportSize({ width: 1000, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  // A slow load may already have taken the page's clock past `at` (a second after the start).
  await pauseClock(page, at);
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
}

/** Shows the characters and lets the first frame run (the board draws on its first frame). */
async function showOverlays(page: Page, overlays: unknown[]) {
  await page.evaluate(
    (list) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'play', settings: { locale: 'en', weather: 'off' } }),
    overlays,
  );
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://platforms', []));
  await page.clock.runFor(100);
}

/** What the date field reads, part by part in the order it shows them. */
const shownDate = (editor: Locator) =>
  editor.locator('.date-field select').evaluateAll((selects) => selects.map((select) => (select as HTMLSelectElement).selectedOptions[0]?.text));

/** What the time field reads, part by part. */
const shownTime = (editor: Locator) =>
  editor.locator('.time-field select').evaluateAll((selects) => selects.map((select) => (select as HTMLSelectElement).selectedOptions[0]?.text));

/** Picks each part of the time field by the text it shows ("6", "30", "PM"). */
async function pickTime(editor: Locator, parts: string[]) {
  for (const [index, label] of parts.entries()) await editor.locator('.time-field select').nth(index).selectOption({ label });
}

async function pickDate(editor: Locator, date: string) {
  const [year, month, day] = date.split('-').map(Number);
  await editor.locator('select[name="year"]').selectOption(String(year));
  await editor.locator('select[name="month"]').selectOption(String(month));
  await editor.locator('select[name="day"]').selectOption(String(day));
}

const cells = (page: Page) => page.locator('#stage .ov .cd .c');
const callsOf = (page: Page, command: string) => page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

test.describe('the countdown editor', () => {
  test.use({ timezoneId: 'UTC' });

  test('a custom countdown needs a title, refuses a past moment and saves what the board will show', async ({ openPage, page }) => {
    await openLibrary(openPage, page, [character('p1', 'blob')]);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'countdown:p1' }));
    const editor = page.locator('.dialog.countdown-editor');
    await expect(editor).toBeVisible();
    // Without a countdown of its own the character starts from the New Year preset.
    await expect(editor.locator('[data-preset="newyear"]')).toHaveAttribute('aria-checked', 'true');
    await expect.poll(() => shownDate(editor)).toEqual(['January', '1', '2027']);
    await expect(editor.locator('.countdown-repeat-hint')).toHaveText('Every year on January 1');
    await expect(editor.locator('[data-preset]')).toHaveText([
      '🎆 New Year',
      '💸 Payday',
      '📚 Exam',
      '🏖️ Holiday',
      '🎂 Birthday',
      '🎉 Weekend',
      '⏳ Your own',
    ]);

    await editor.locator('[data-preset="custom"]').click();
    const save = editor.locator('.countdown-save');
    await expect(editor.getByText('Give the countdown a title.')).toBeVisible();
    await expect(save).toBeDisabled();
    await editor.locator('input[name="title"]').fill(TITLE_30);
    await expect(editor.locator('input[name="title"]')).toHaveValue(TITLE_24);
    await pickDate(editor, '2026-12-01');
    await expect(editor.getByText('That moment has already passed. Pick a later date.')).toBeVisible();
    await expect(save).toBeDisabled();

    await pickDate(editor, '2026-12-24');
    await pickTime(editor, ['6', '30', 'PM']);
    await editor.locator('[data-display="badge"]').click();
    await editor.locator('input[name="progress"]').check();
    await expect(editor.locator('.countdown-next')).toHaveText('Next: Thursday, December 24, 2026 at 6:30 PM');
    await expect(editor.locator('.countdown-line')).toHaveText(`“${TITLE_24}: 6 days to go! ⏳”`);
    await expect(save).toBeEnabled();
    await save.click();

    await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([{ id: 'p1', patch: { countdown: EDITED } }]);
    await expect(page.locator('.toast')).toContainText('Pip is counting down');
    await expect(editor).toHaveCount(0);
  });

  // The character menu's quick New Year countdown is stored with the year 2000: it repeats yearly.
  const QUICK_NEW_YEAR = { preset: 'newyear', title: null, date: '2000-01-01', time: '00:00', repeat: 'yearly', display: 'board', progress: false, remind: true, since: null };
  // Date and time read as the page's language writes them, whatever the desktop's language is.
  for (const { locale, group, day, time, next, evening, nextEvening, once } of [
    {
      locale: 'en',
      group: 'Date',
      day: ['January', '1', '2027'],
      time: ['12', '00', 'AM'],
      next: 'Next: Friday, January 1, 2027 at 12:00 AM',
      evening: ['6', '30', 'PM'],
      nextEvening: 'Next: Friday, January 1, 2027 at 6:30 PM',
      once: 'Once',
    },
    {
      locale: 'tr',
      group: 'Tarih',
      day: ['1', 'Ocak', '2027'],
      time: ['00', '00'],
      next: 'Sıradaki: 1 Ocak 2027 Cuma 00:00',
      evening: ['18', '30'],
      nextEvening: 'Sıradaki: 1 Ocak 2027 Cuma 18:30',
      once: 'Bir kez',
    },
  ]) {
    test(`a repeating countdown shows the day it counts to and its time, written as ${locale} writes them`, async ({ openPage, page }) => {
      await openLibrary(openPage, page, [character('p1', 'blob', { countdown: QUICK_NEW_YEAR })], locale);
      await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'countdown:p1' }));
      const editor = page.locator('.dialog.countdown-editor');
      await expect(editor.getByRole('group', { name: group })).toBeVisible();
      await expect.poll(() => shownDate(editor)).toEqual(day);
      await expect.poll(() => shownTime(editor)).toEqual(time);
      await expect(editor.locator('.countdown-next')).toHaveText(next);
      // Made a one-off, it counts to the day it showed, not to a day in 2000.
      await editor.getByRole('radio', { name: once, exact: true }).click();
      await expect.poll(() => shownDate(editor)).toEqual(day);
      await expect(editor.locator('.countdown-next')).toHaveText(next);
      await pickTime(editor, evening);
      await expect.poll(() => shownTime(editor)).toEqual(evening);
      await expect(editor.locator('.countdown-next')).toHaveText(nextEvening);
      await editor.locator('.countdown-save').click();
      await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([
        { id: 'p1', patch: { countdown: { ...QUICK_NEW_YEAR, date: '2027-01-01', time: '18:30', repeat: 'once' } } },
      ]);
    });
  }

  test('a character that has a countdown keeps its look when the preset changes, and can lose the countdown', async ({ openPage, page }) => {
    await openLibrary(openPage, page, [character('p1', 'blob', { countdown: EDITED })]);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'countdown:p1' }));
    const editor = page.locator('.dialog.countdown-editor');
    await expect(editor.locator('input[name="title"]')).toHaveValue(TITLE_24);
    await editor.locator('[data-preset="weekend"]').click();
    // The coming Friday at 18:00, every week; still a badge, as edited.
    await expect.poll(() => shownDate(editor)).toEqual(['December', '18', '2026']);
    await expect.poll(() => shownTime(editor)).toEqual(['6', '00', 'PM']);
    await expect(editor.locator('[data-repeat="weekly"]')).toHaveAttribute('aria-checked', 'true');
    await expect(editor.locator('.countdown-repeat-hint')).toHaveText('Every Friday at 18:00');
    await expect(editor.locator('[data-display="badge"]')).toHaveAttribute('aria-checked', 'true');
    // Back to the own title: the title typed before comes back.
    await editor.locator('[data-preset="custom"]').click();
    await expect(editor.locator('input[name="title"]')).toHaveValue(TITLE_24);

    await editor.locator('.countdown-remove').click();
    await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([{ id: 'p1', patch: { countdown: null } }]);
    await expect(page.locator('.toast')).toContainText('Countdown removed');
  });

  test('a decoration offers "Sit on windows" for its pet mode', async ({ openPage, page }) => {
    await openLibrary(openPage, page, [character('d1', 'tas-fener', { petMode: false }), character('p1', 'blob')]);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'onscreen' }));
    const rows = page.locator('.onscreen-row');
    await expect(rows).toHaveCount(2);
    const sit = rows.nth(0).locator('[data-field="petMode"]');
    await expect(sit).toHaveText('Sit on windows');
    // A character without behaviours has no pet mode to switch.
    await expect(rows.nth(1).locator('[data-field="petMode"]')).toHaveCount(0);
    await sit.click();
    await expect.poll(() => callsOf(page, 'update_overlay')).toEqual([{ id: 'd1', patch: { petMode: true } }]);
  });
});

test.describe('a countdown on the stage', () => {
  test.use({ timezoneId: 'UTC' });

  test('the edited countdown shows as a badge over its character, and a speech bubble goes above it', async ({ openPage, page }) => {
    await openStage(openPage, page, new Date(PAGE_START.getTime() + 1000));
    await showOverlays(page, [character('p1', 'blob', { countdown: EDITED })]);
    const board = page.locator('#stage .ov .cd');
    await expect(board).toBeVisible();
    await expect(board).toHaveClass(/badge/);
    await expect(board.locator('.badge-t')).toHaveText('⏳ 6 days');
    // 18 December 10:00 of a span from 18 December 00:00 to 24 December 18:30.
    const fill = await board.locator('.pg i').evaluate((element) => (element as HTMLElement).style.transform);
    expect(fill).toBe(`scaleX(${(10 / 162.5).toFixed(3)})`);
    const figure = (await page.locator('#stage .ov').boundingBox())!;
    const box = (await board.boundingBox())!;
    // Centred on the character, overlapping its top by 2 percent of its height.
    expect(Math.abs(box.x + box.width / 2 - (figure.x + figure.width / 2))).toBeLessThan(1);
    expect(Math.abs(box.y + box.height - (figure.y + 2))).toBeLessThan(1);

    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://tip', { overlayId: 'p1', text: 'Hello there' }));
    const tip = (await page.locator('#stage .tip').boundingBox())!;
    expect(tip.y + tip.height).toBeLessThanOrEqual(box.y - 4 - 14 + 1);
  });

  test('a party fires once: the line, the burst for 6.5 s, and nothing again after a reload', async ({ openPage, page }) => {
    const party = {
      preset: 'custom',
      title: 'Launch',
      date: '2026-12-18',
      time: '10:01',
      repeat: 'once',
      display: 'board',
      progress: false,
      remind: false,
      since: null,
    };
    // Half a second before the last five whole seconds.
    await openStage(openPage, page, new Date('2026-12-18T10:00:54.500Z'));
    await showOverlays(page, [character('p1', 'blob', { countdown: party })]);
    await expect(cells(page)).toHaveText(['0DAYS', '00HRS', '00MIN', '05SEC']);
    await page.clock.runFor(6000);
    await expect(page.locator('#stage .tip')).toHaveText("🎉 Launch: it's time!");
    await expect(page.locator('#stage .ov .cd .party')).toHaveText('🎉 Launch');
    // During the party the board shows the party line alone.
    await expect(page.locator('#stage .ov .cd .party')).toBeVisible();
    await expect(page.locator('#stage .ov .cd .cells')).toBeHidden();
    const burst = page.locator('#stage .bday.mini[data-bday="mini"]');
    await expect(burst).toHaveCount(1);
    // 36 pieces, each drawn twice so that its falling sheet loops.
    await expect(burst.locator('.piece')).toHaveCount(72);
    expect(await callsOf(page, 'track_event')).toContainEqual({ name: 'countdown_party', assetId: 'seed:blob', props: { preset: 'custom' } });
    const key = `${Date.parse('2026-12-18T10:01:00Z')}|party`;
    expect(await page.evaluate(() => localStorage.getItem('tumbleby.cd.p1'))).toBe(key);
    await page.clock.runFor(5500);
    await expect(burst).toHaveClass(/out/);
    await page.clock.runFor(1100);
    await expect(burst).toHaveCount(0);

    await page.reload();
    await page.clock.pauseAt(new Date('2026-12-18T10:02:30Z'));
    await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://stage-update'))).toBe(1);
    await showOverlays(page, [character('p1', 'blob', { countdown: party })]);
    await expect(page.locator('#stage .ov .cd .party')).toHaveText('🎉 Launch');
    await page.clock.runFor(3000);
    await expect(page.locator('#stage .tip')).toHaveCount(0);
    await expect(page.locator('#stage .bday.mini')).toHaveCount(0);
    expect((await callsOf(page, 'track_event')).filter((call) => String((call as { name: string }).name).startsWith('countdown_'))).toEqual([]);
  });

  test('under reduced motion the party line shows with no falling pieces', async ({ openPage, page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await openStage(openPage, page, new Date('2026-12-18T10:00:58Z'));
    await showOverlays(page, [
      character('p1', 'blob', { countdown: { ...EDITED, title: 'Launch', date: '2026-12-18', time: '10:01', remind: false } }),
    ]);
    await page.clock.runFor(3000);
    await expect(page.locator('#stage .tip')).toHaveText("🎉 Launch: it's time!");
    await expect(page.locator('#stage .bday.mini')).toHaveCount(1);
    await expect(page.locator('#stage .bday.mini .piece')).toHaveCount(0);
  });
});

test.describe('how often a board wakes the stage', () => {
  test.use({ timezoneId: 'UTC' });
  // Two days, 30 seconds and a half before the target; nothing else on the stage needs frames.
  const at = new Date(Date.parse('2026-12-20T10:01:00Z') - 2 * 86_400_000 - 30_500);
  for (const [display, low, high] of [
    ['board', 0, 1010],
    ['badge', 30_000, 30_600],
    ['hidden', 59_900, 60_000],
  ] as const) {
    test(`a ${display} plans its next frame ${low} to ${high} ms ahead`, async ({ openPage, page }) => {
      await openStage(openPage, page, at);
      const countdown = { preset: 'exam', title: null, date: '2026-12-20', time: '10:01', repeat: 'once', display, progress: false, remind: true, since: null };
      await showOverlays(page, [character('p1', 'blob', { countdown })]);
      const ahead = await page.evaluate(() => {
        const host = (window as unknown as { __tumblebyStage: { scheduler: { pending: boolean; pendingAt: number } } }).__tumblebyStage;
        return host.scheduler.pending ? host.scheduler.pendingAt - performance.now() : null;
      });
      expect(ahead).not.toBeNull();
      expect(ahead!).toBeGreaterThanOrEqual(low);
      expect(ahead!).toBeLessThanOrEqual(high);
    });
  }
});

// Clocks go forward in the night before 28 March 2027 in Berlin and 14 March 2027 in New York:
// that day has 23 hours, and the board counts the real time left.
for (const [zone, offsetHours, day] of [
  ['Europe/Berlin', 1, '2027-03-27'],
  ['America/New_York', -5, '2027-03-13'],
] as const) {
  test.describe(`across the clock change in ${zone}`, () => {
    test.use({ timezoneId: zone });

    test('the board counts the day of 23 hours and keeps its local target', async ({ openPage, page }) => {
      const localInstant = (text: string, offset: number) => new Date(Date.parse(`${text}Z`) - offset * 3_600_000);
      const next = new Date(Date.parse(`${day}T12:00:00Z`) + 86_400_000).toISOString().slice(0, 10);
      // The board shows whole seconds left, so each step lands just after a second begins.
      await openStage(openPage, page, localInstant(`${day}T08:59:59.500`, offsetHours));
      await showOverlays(page, [
        character('p1', 'blob', {
          countdown: { preset: 'exam', title: null, date: next, time: '09:00', repeat: 'once', display: 'board', progress: false, remind: false, since: null },
        }),
      ]);
      await expect(page.locator('#stage .ov .cd .hd')).toHaveText('📚 Exam');
      await expect(page.locator('#stage .ov .cd .hd')).toBeVisible();
      await expect(cells(page)).toHaveText(['0DAYS', '23HRS', '00MIN', '00SEC']);
      // Just before the clocks jump from 02:00 to 03:00, and two seconds later.
      await page.clock.pauseAt(localInstant(`${next}T01:59:58.500`, offsetHours));
      await page.clock.runFor(1000);
      await expect(cells(page)).toHaveText(['0DAYS', '06HRS', '00MIN', '00SEC']);
      await page.clock.runFor(2000);
      await expect(cells(page)).toHaveText(['0DAYS', '05HRS', '59MIN', '58SEC']);
      expect(await page.evaluate(() => new Date().getHours())).toBe(3);
    });
  });
}
