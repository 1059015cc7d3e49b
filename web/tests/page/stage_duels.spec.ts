import type { Page } from '@playwright/test';
import { expect, PAGE_START, pauseClock, test } from './fixtures';

const SPRITE = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="5" fill="#f9a"/></svg>');

function character(id: string, x: number, name: string) {
  return {
    id,
    source: {
      assetId: `seed:${id}`,
      slug: id,
      name,
      assetType: 'svg',
      origin: 'builtin',
      character: { defaultState: 'idle', baseSize: { width: 100, height: 100 }, states: { idle: { animation: { type: 'svg', src: SPRITE } } }, behaviors: [] },
    },
    displayId: 'display-0',
    x,
    y: 440,
    size: 120,
    petMode: true,
  };
}

const ME = character('c1', 600, 'Mochi');
const OTHER = character('c2', 300, 'Pip');

async function openStage(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, overlays: unknown[]): Promise<void> {
  await page.setViewportSize({ width: 1000, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await pauseClock(page, new Date(PAGE_START.getTime() + 1000));
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://duel'))).toBe(1);
  await page.evaluate((list) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: list, mode: 'play', settings: { locale: 'en' } }), overlays);
  await expect(page.locator('#stage .ov')).toHaveCount(overlays.length);
}

const bubble = (page: Page) => page.locator('.tip.break.duel');
const lastHitIds = (page: Page) =>
  page.evaluate(() => (window.__TUMBLEBY_FAKE__.callsOf('stage_set_hit_rects').map((c) => (c.body as { rects: { id: string }[] }).rects).at(-1) ?? []).map((r) => r.id));

function palDuel(rev: number, extra: Record<string, unknown> = {}) {
  return {
    id: 'd-1',
    status: 'invited',
    theme: 'snow',
    inviter: false,
    opponent: { id: 'u-9', username: 'ada', displayName: 'Ada', avatarUrl: null, messengerSlug: 'pal' },
    opponentAccessory: null,
    rounds: [],
    score: { mine: 0, theirs: 0 },
    myPick: null,
    theirPicked: false,
    deadline: new Date(PAGE_START.getTime() + 91_000).toISOString(),
    pickOpensAt: null,
    result: null,
    rev,
    ...extra,
  };
}

const emitDuel = (page: Page, duel: unknown) => page.evaluate((d) => window.__TUMBLEBY_FAKE__.emit('tumbleby://duel', { duel: d, overlayId: 'c1' }), duel);
const rival = (page: Page) => page.locator('#stage .ov[data-id="visit:duel-u-9"]');

/** The first object of a pal duel; the rival's character is fetched before it walks in, so the
 *  clock moves only once it is on the stage. */
async function startPalDuel(page: Page, duel: unknown): Promise<void> {
  await emitDuel(page, duel);
  await expect(rival(page)).toHaveCount(1);
  await page.clock.runFor(3_000);
}

test.describe('duels', () => {
  test('a solo duel: the theme picker, then a round that picks itself after 20 s', async ({ openPage, page }) => {
    await openStage(openPage, page, [ME, OTHER]);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://pet-action', { overlayId: 'c1', action: 'duel' }));
    await expect(bubble(page)).toContainText('Which duel?');
    await expect(bubble(page).locator('button.th')).toHaveText([/Rock-Paper-Scissors/, /Superpowers/, /Snowball fight/]);
    await page.clock.runFor(100);
    expect(await lastHitIds(page)).toContain('ui:duel');

    await bubble(page).locator('button.th[data-theme="rps"]').click();
    await expect(bubble(page)).toContainText('Pick your move:');
    await expect(bubble(page).locator('.kick')).toHaveText('✊ Rock-Paper-Scissors · Round 1/3');
    await expect(bubble(page).locator('button.mv')).toHaveCount(3);
    await page.clock.runFor(19_000);
    await expect(bubble(page)).toContainText('Pick your move:');
    await page.clock.runFor(1_200);
    // The round plays out with the bubble stepped aside, then the summary shows the late pick.
    await expect(bubble(page)).toHaveClass(/playing/);
    await page.clock.runFor(8_000);
    await expect(bubble(page).locator('.sum')).toContainText('(time ran out)');
    await expect(bubble(page).locator('.kick')).toHaveText('✊ Rock-Paper-Scissors · Round 2/3');
    const tracked = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('track_event').map((c) => c.body));
    expect(tracked).toContainEqual(expect.objectContaining({ name: 'duel_solo_started', props: { theme: 'rps' } }));
  });

  test('an older revision is ignored and a newer one applies', async ({ openPage, page }) => {
    await openStage(openPage, page, [ME]);
    await startPalDuel(page, palDuel(5));
    await expect(bubble(page)).toContainText('Challenges you to a ❄️ Snowball fight duel! Best of 3 rounds.');
    await emitDuel(page, palDuel(4, { status: 'declined' }));
    await page.clock.runFor(500);
    await expect(bubble(page)).toContainText('Challenges you');
    await emitDuel(page, palDuel(6, { status: 'declined' }));
    await expect(bubble(page)).toContainText('Ada can’t duel right now.');
    await page.clock.runFor(5_500);
    await expect(bubble(page)).toHaveCount(0);
  });

  test('a refused pick shows its note and keeps the buttons usable', async ({ openPage, page }) => {
    await openStage(openPage, page, [ME]);
    await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('duel_action', 'round_not_open: wait'));
    await startPalDuel(page, palDuel(2, { status: 'active', deadline: new Date(PAGE_START.getTime() + 21_000).toISOString() }));
    await bubble(page).locator('button.mv[data-move="shield"]').click();
    await expect(bubble(page).locator('.note.err')).toHaveText('The round starts in a moment.');
    await expect(bubble(page).locator('button.mv').first()).toBeEnabled();
    const sent = await page.evaluate(() => window.__TUMBLEBY_FAKE__.callsOf('duel_action').map((c) => c.body));
    expect(sent).toEqual([{ input: { action: 'pick', duelId: 'd-1', move: 'shield', round: 0 } }]);
  });

  test('joining after two rounds shows 1 – 1 at once; a newer object during a round waits for its end', async ({ openPage, page }) => {
    await openStage(openPage, page, [ME]);
    const now = await page.evaluate(() => Date.now());
    const at = (ms: number) => new Date(now + ms).toISOString();
    const played = [
      { mine: 'throw', theirs: 'tickle', result: 'win' },
      { mine: 'throw', theirs: 'shield', result: 'lose' },
    ];
    await startPalDuel(page, palDuel(3, { status: 'active', theme: 'rps', rounds: played, pickOpensAt: at(-1000), deadline: at(19_000) }));
    await expect(bubble(page).locator('.score b')).toHaveText('1 – 1');
    await expect(bubble(page)).not.toHaveClass(/playing/);
    await expect(bubble(page)).toContainText('Pick your move:');

    const third = { mine: 'tickle', theirs: 'tickle', result: 'draw' };
    await emitDuel(page, palDuel(4, { status: 'active', theme: 'rps', rounds: [...played, third], pickOpensAt: at(3_000), deadline: at(23_000) }));
    await expect(bubble(page)).toHaveClass(/playing/);
    await emitDuel(page, palDuel(5, { status: 'active', theme: 'rps', rounds: [...played, third], myPick: 'shield', pickOpensAt: at(3_000), deadline: at(23_000) }));
    await page.clock.runFor(500);
    await expect(bubble(page)).toHaveClass(/playing/);
    await page.clock.runFor(8_000);
    await expect(bubble(page)).not.toHaveClass(/playing/);
    await expect(bubble(page)).toContainText('Your move: ✋ Paper · Ada is thinking…');
    await expect(bubble(page).locator('.sum')).toHaveText('✌️ Scissors – ✌️ Scissors · a draw');
  });

  for (const [ahead, openAfter] of [[5_000, 2_000], [500, 2_500]] as const) {
    test(`a server clock ${ahead} ms ahead: the next round opens after ${openAfter} ms here`, async ({ openPage, page }) => {
      await openStage(openPage, page, [ME]);
      await startPalDuel(page, palDuel(1, { status: 'active', theme: 'rps', rounds: [] }));
      const now = await page.evaluate(() => Date.now());
      // The next pick opens 2 s after the server's now: 2 s from here when the skew is followed.
      const server = now + ahead;
      await emitDuel(page, palDuel(2, { status: 'active', theme: 'rps', serverNow: new Date(server).toISOString(), pickOpensAt: new Date(server + 2_000).toISOString(), deadline: null }));
      await expect(bubble(page)).toContainText('Next round coming up…');
      await page.clock.runFor(openAfter - 300);
      await expect(bubble(page)).toContainText('Next round coming up…');
      await page.clock.runFor(400);
      await expect(bubble(page)).toContainText('Pick your move:');
    });
  }

  test('a friend’s stick duel brings on the stick fighters and plays its rounds with them', async ({ openPage, page }) => {
    await openStage(openPage, page, [ME]);
    const stick = { status: 'active', theme: 'stick', me: { id: 'u-1', messengerSlug: 'ninja-cit' }, opponent: { id: 'u-9', username: 'ada', displayName: 'Ada', messengerSlug: 'sir-cubuk' } };
    await emitDuel(page, palDuel(1, stick));
    await expect(page.locator('#stage .ov[data-id="visit:duel-stick-me"]')).toHaveCount(1);
    await expect(rival(page)).toHaveCount(1);
    await page.clock.runFor(3_000);
    await expect(bubble(page)).toContainText('Pick your move:');
    await expect(page.locator('.dfx-hud')).toHaveCount(2);
    await emitDuel(page, palDuel(2, { ...stick, rounds: [{ mine: 'throw', theirs: 'tickle', result: 'win' }] }));
    await expect(bubble(page)).toHaveClass(/playing/);
    await page.clock.runFor(6_000);
    await expect(bubble(page).locator('.sum')).toHaveText('👊 Strike – 🦵 Sweep · your round');
    await expect(page.locator('.dfx-hud').last()).toContainText('💔');
  });
});
