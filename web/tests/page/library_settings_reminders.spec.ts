import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

// The page clock starts at 10:00 UTC, 13:00 on this clock.
test.use({ timezoneId: 'Europe/Istanbul' });

const water = {
  id: 'r-water', title: 'Water', message: 'A glass', emoji: '💧', enabled: true,
  schedule: { kind: 'interval', everyMin: 90, time: '09:00', days: [1, 2, 3, 4, 5], at: '' },
  activeHoursOnly: true, leadMin: 0, important: false, skipNext: false, lastFiredAt: null, snoozeUntil: null,
  nextAt: Date.parse('2026-12-18T10:30:00Z'),
};
const finished = {
  id: 'r-call', title: 'Call the bank', message: '', emoji: '📞', enabled: false,
  schedule: { kind: 'once', everyMin: 60, time: '09:00', days: [1, 2, 3, 4, 5], at: '2026-12-17T10:00' },
  activeHoursOnly: false, leadMin: 15, important: true, skipNext: false, lastFiredAt: Date.parse('2026-12-17T07:00:00Z'),
  snoozeUntil: null, nextAt: null,
};

async function openReminders(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, reminders: unknown[]) {
  await page.addInitScript((list) => {
    (window as unknown as { __reminders: unknown }).__reminders = list;
  }, reminders);
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const state = {
      mode: 'edit',
      overlays: [],
      settings: {
        locale: 'en', onboardingDone: true,
        breakBuddy: { enabled: true, kinds: { stretch: true, water: true, eyes: false }, intervals: { stretch: 35, water: 60, eyes: 20 }, days: [1, 2, 3, 4, 5] },
      },
      account: null,
      accountRev: 1,
      reminders: { reminders: (window as unknown as { __reminders: unknown[] }).__reminders, stats: { shown: 4, done: 3, snoozed: 1, missed: 0 }, history: [] },
    };
    fake.answer('get_state', () => structuredClone(state));
    fake.answer('get_flags', {});
    fake.answer('save_reminder', (body: { reminder: Record<string, unknown> }) => ({ ...body.reminder, id: body.reminder['id'] ?? 'r-new' }));
    fake.answer('set_settings', (body: { patch: Record<string, unknown> }) => ({ ...state.settings, ...body.patch }));
  });
  await expect(page.locator('.sidebar')).toBeVisible();
  await page.evaluate(() => window.__TUMBLEBY_FAKE__.emit('tumbleby://navigate', { view: 'reminders' }));
  await expect(page.locator('.view.reminders')).toBeVisible();
}

const calls = (page: Page, command: string) =>
  page.evaluate((name) => window.__TUMBLEBY_FAKE__.callsOf(name).map((call) => call.body), command);

test('a new daily reminder is saved with the fields of the editor, texts trimmed', async ({ openPage, page }) => {
  await openReminders(openPage, page, []);
  await expect(page.getByText('No reminders yet')).toBeVisible();
  await page.locator('.view-head').getByRole('button', { name: 'New reminder' }).click();
  const editor = page.locator('.reminder-editor');
  await editor.getByRole('button', { name: 'Add reminder' }).click();
  await expect(editor.getByRole('alert')).toHaveText('Give the reminder a title.');

  await editor.getByRole('button', { name: '☕' }).click();
  await editor.getByPlaceholder('What should we remind you of?').fill('  Stretch legs ');
  await editor.getByPlaceholder('A few words for the bubble').fill(' and breathe ');
  await editor.getByRole('radio', { name: 'Daily' }).click();
  await editor.getByRole('button', { name: 'Weekend' }).click();
  // The last day cannot be taken away.
  await editor.getByRole('button', { name: 'Sat', exact: true }).click();
  await editor.getByRole('button', { name: 'Sun', exact: true }).click();
  await expect(editor.getByRole('button', { name: 'Sun', exact: true })).toHaveAttribute('aria-pressed', 'true');
  await editor.getByLabel('Heads-up').selectOption('10');
  await editor.getByRole('button', { name: 'Add reminder' }).click();
  await expect(page.getByText('Reminder added')).toBeVisible();
  await expect(editor).toHaveCount(0);
  expect(await calls(page, 'save_reminder')).toEqual([
    {
      reminder: {
        title: 'Stretch legs', message: 'and breathe', emoji: '☕', enabled: true,
        schedule: { kind: 'daily', everyMin: 60, time: '09:00', days: [0], at: '2026-12-18T14:00' },
        activeHoursOnly: false, leadMin: 10, important: false,
      },
    },
  ]);
});

test('a once reminder two minutes in the past is refused; a native refusal shows inside the editor', async ({ openPage, page }) => {
  await openReminders(openPage, page, []);
  await page.locator('.view-head').getByRole('button', { name: 'New reminder' }).click();
  const editor = page.locator('.reminder-editor');
  await editor.getByPlaceholder('What should we remind you of?').fill('Meeting');
  await editor.getByRole('radio', { name: 'Once' }).click();
  await editor.getByLabel('Date and time').fill('2026-12-18T12:58');
  await editor.getByRole('button', { name: 'Add reminder' }).click();
  await expect(editor.getByRole('alert')).toHaveText('That time has already passed.');
  expect(await calls(page, 'save_reminder')).toEqual([]);

  await page.evaluate(() => window.__TUMBLEBY_FAKE__.fail('save_reminder', 'at most 50 reminders'));
  await editor.getByRole('button', { name: 'In 30 min' }).click();
  await editor.getByRole('button', { name: 'Add reminder' }).click();
  await expect(editor.getByRole('alert')).toHaveText('You can add at most 50 reminders.');
  expect((await calls(page, 'save_reminder'))[0]).toMatchObject({ reminder: { schedule: { kind: 'once', at: '2026-12-18T13:30' } } });
});

test('duplicating saves a copy without an id; turning on a finished once reminder opens the editor with a new time', async ({ openPage, page }) => {
  await openReminders(openPage, page, [finished, water]);
  const rows = page.locator('.reminder-row');
  await expect(rows).toHaveCount(2);
  await expect(rows.first()).toHaveAttribute('data-id', 'r-water');
  await expect(rows.first()).toContainText('every 1 h 30 min');
  await expect(rows.nth(1)).toContainText('Finished');

  await rows.first().getByRole('button', { name: 'Duplicate' }).click();
  await expect(page.getByText('Reminder duplicated')).toBeVisible();
  const { id, nextAt, skipNext, lastFiredAt, snoozeUntil, ...fields } = water;
  expect(await calls(page, 'save_reminder')).toEqual([{ reminder: { ...fields, title: 'Water (2)' } }]);

  await rows.nth(1).getByRole('switch', { name: 'On' }).click();
  const editor = page.locator('.reminder-editor');
  await expect(editor.getByRole('heading', { name: 'Edit reminder' })).toBeVisible();
  await expect(editor.getByLabel('Date and time')).toHaveValue('2026-12-18T14:00');
  expect(await calls(page, 'save_reminder')).toHaveLength(1);
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByText('Reminder saved')).toBeVisible();
  expect((await calls(page, 'save_reminder'))[1]).toMatchObject({ reminder: { id: 'r-call', enabled: true, schedule: { at: '2026-12-18T14:00' } } });
});

test('a break buddy change sends the whole record; a stored interval off the list is offered in order', async ({ openPage, page }) => {
  await openReminders(openPage, page, []);
  const stretch = page.getByLabel('How often: Stretch');
  await expect(stretch).toHaveValue('35');
  const options = await stretch.locator('option').evaluateAll((list) => list.map((option) => (option as HTMLOptionElement).value));
  expect(options.slice(3, 7)).toEqual(['25', '30', '35', '40']);
  await page.getByLabel('Eyes', { exact: true }).check();
  await expect.poll(() => calls(page, 'set_settings')).toEqual([
    {
      patch: {
        breakBuddy: { enabled: true, kinds: { stretch: true, water: true, eyes: true }, intervals: { stretch: 35, water: 60, eyes: 20 }, days: [1, 2, 3, 4, 5] },
      },
    },
  ]);
});
