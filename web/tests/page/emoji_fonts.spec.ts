// Every emoji the pages show is drawn by the colour emoji font, never as the one-colour outline
// of a text font that happens to have the character (DejaVu Sans has ☕, ❤ and ⚡). Chromium
// reports which installed fonts drew an element's text; the machine's colour emoji font is
// Noto Color Emoji.
import type { CDPSession, Page } from '@playwright/test';
import { COUNTDOWN_PRESETS, DUEL_THEMES, EMOTES, PAL_PHRASES } from '../../src/shared';
import { en } from '../../src/library/i18n/en';
import { tr } from '../../src/library/i18n/tr';
import { ICONS } from '../../src/library/views/reminder_editor';
import { TEMPLATES } from '../../src/library/views/reminder_rules';
import { bubblePayload, expect, stillCharacter, test } from './fixtures';
import { openLibrary } from './library_page';

const COLOUR_FONT = 'Noto Color Emoji';
// Graphemes shown as emoji: those with an emoji look of their own, or asked for one (U+FE0F),
// and flags.
const EMOJI = /\p{Emoji_Presentation}|\uFE0F|\p{Regional_Indicator}/u;

const graphemes = (text: string) => [...new Intl.Segmenter('en', { granularity: 'grapheme' }).segment(text)].map((part) => part.segment);

function emojiOf(value: unknown, found = new Set<string>()): Set<string> {
  if (typeof value === 'string') {
    for (const grapheme of graphemes(value)) if (EMOJI.test(grapheme)) found.add(grapheme);
  } else if (value && typeof value === 'object') {
    for (const item of Object.values(value)) emojiOf(item, found);
  }
  return found;
}

/** The texts of the elements the selector finds whose emoji were not all drawn by the colour
 *  font, with the fonts that drew them. */
async function outlineEmoji(page: Page, selector: string): Promise<string[]> {
  const cdp: CDPSession = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
  expect(nodeIds.length, selector).toBeGreaterThan(0);
  // The fonts reported are those of an element's own text, not of its children's; both lists
  // are in document order.
  const texts = await page.evaluate(
    (query) =>
      [...document.querySelectorAll(query)].map((element) =>
        [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => (node as Text).data).join(''),
      ),
    selector,
  );
  expect(texts).toHaveLength(nodeIds.length);
  let checked = 0;
  const wrong: string[] = [];
  for (const [index, nodeId] of nodeIds.entries()) {
    const content = texts[index]!;
    const expected = graphemes(content).filter((grapheme) => EMOJI.test(grapheme)).length;
    if (expected === 0) continue;
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    const colour = fonts.filter((font) => font.familyName === COLOUR_FONT).reduce((sum, font) => sum + font.glyphCount, 0);
    checked += expected;
    if (colour < expected) wrong.push(`${content} (${fonts.map((font) => font.familyName).join(', ')})`);
  }
  await cdp.detach();
  expect(checked, `emoji under ${selector}`).toBeGreaterThan(0);
  return wrong;
}

/** One span per emoji inside `parent`, so that each is drawn with the fonts that place gives it. */
const probe = (page: Page, parent: string, emoji: string[]) =>
  page.evaluate(
    ([where, list]) => {
      const box = document.createElement('div');
      box.className = 'emoji-probe';
      for (const text of list) {
        const span = document.createElement('span');
        span.textContent = text;
        box.append(span, ' ');
      }
      document.querySelector(where)!.append(box);
    },
    [parent, emoji] as const,
  );

test('the library draws the emoji of its texts, reminders and countdowns in colour', async ({ openPage, page }) => {
  // Opened as the native side opens it: the request to show the reminders comes once the page
  // listens (the shell drawn), not while it is still starting.
  await openLibrary(openPage, page, {
    state: {
      settings: { locale: 'en', theme: 'light', onboardingDone: true, apiBaseUrl: 'http://api.tumbleby.test' },
      reminders: { reminders: [], stats: { shown: 0, done: 0, snoozed: 0, missed: 0 }, history: [], nextBreak: null },
    },
  });
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'reminders' }));
  // The quick-add chips as the view draws them: "🍽️ Lunch time" and the others.
  await expect(page.locator('.quick-add .chip')).toHaveCount(TEMPLATES.length);
  expect(await outlineEmoji(page, '.quick-add .chip, .quick-add .chip *')).toEqual([]);

  const shown = emojiOf([
    en,
    tr,
    ICONS,
    TEMPLATES.map((row) => row.emoji),
    Object.values(COUNTDOWN_PRESETS).map((row) => row.emoji),
    EMOTES.map((row) => row.emoji),
    PAL_PHRASES.map((row) => row.emoji),
  ]);
  await probe(page, '.main', [...shown]);
  expect(await outlineEmoji(page, '.main .emoji-probe > span')).toEqual([]);
});

test('the stage draws the emoji of its bubbles and scenes in colour', async ({ openPage, page }) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openPage('stage.html', () => {
    window.__TUMBLEBY_FAKE__.answer('stage_ready', { label: 'stage-0-top', displayId: 'display-0', layer: 'top', mode: 'play', overlays: [] });
  });
  await expect.poll(() => page.evaluate(() => window.__TUMBLEBY_FAKE__.listenerCount('tumbleby://break-reminder'))).toBe(1);
  await page.evaluate(
    (pal) => window.__TUMBLEBY_FAKE__.emit('tumbleby://stage-update', { overlays: [pal], mode: 'play', settings: { locale: 'en' } }),
    stillCharacter('c1', 'blob', { x: 300, y: 400, size: 100 }),
  );
  await expect(page.locator('#stage .ov')).toHaveCount(1);
  await page.evaluate(
    (payload) => window.__TUMBLEBY_FAKE__.emit('tumbleby://break-reminder', payload),
    bubblePayload({ id: 'custom:r1', kind: 'custom', title: 'Coffee ☕ with the team', text: 'Bring a mug ❤️', emoji: '☕', okLabel: 'Done ✅' }),
  );
  const bubble = page.locator('#stage .tip.break');
  await expect(bubble).toBeVisible();
  expect(await outlineEmoji(page, '#stage .tip.break *')).toEqual([]);

  const shown = emojiOf([
    COUNTDOWN_PRESETS,
    DUEL_THEMES.map((theme) => [theme.emoji, Object.values(theme.moves).map((move) => move.emoji)]),
    EMOTES.map((row) => row.emoji),
    PAL_PHRASES.map((row) => row.emoji),
  ]);
  await probe(page, '#stage .tip.break', [...shown]);
  expect(await outlineEmoji(page, '#stage .tip.break .emoji-probe > span')).toEqual([]);
});
