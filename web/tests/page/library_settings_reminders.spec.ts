import type { Locator, Page } from '@playwright/test';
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

async function openReminders(openPage: (file: string, prepare?: () => void) => Promise<Page>, page: Page, reminders: unknown[], locale = 'en') {
  await page.addInitScript(({ list, language }) => {
    (window as unknown as { __reminders: unknown }).__reminders = list;
    (window as unknown as { __locale: string }).__locale = language;
  }, { list: reminders, language: locale });
  await openPage('index.html', () => {
    const fake = window.__TUMBLEBY_FAKE__;
    const state = {
      mode: 'edit',
      overlays: [],
      settings: {
        locale: (window as unknown as { __locale: string }).__locale, onboardingDone: true,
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

/** What each part of a date or time field reads, in the order it shows them. */
const shownParts = (field: Locator) =>
  field.locator('select').evaluateAll((selects) => selects.map((select) => (select as HTMLSelectElement).selectedOptions[0]?.text));

/** Picks the parts of a time field by the texts they show ("6", "30", "PM"). */
async function pickParts(field: Locator, parts: string[]) {
  for (const [index, label] of parts.entries()) await field.locator('select').nth(index).selectOption({ label });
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
  // An hour from now is offered: 2 PM; 12:58 PM is two minutes ago.
  await pickParts(editor.getByRole('group', { name: 'Time', exact: true }), ['12', '58']);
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
  await expect.poll(() => shownParts(editor.getByRole('group', { name: 'Date and time', exact: true }))).toEqual(['December', '18', '2026']);
  await expect.poll(() => shownParts(editor.getByRole('group', { name: 'Time', exact: true }))).toEqual(['2', '00', 'PM']);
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

// Times and dates read as the page's language writes them, whatever the desktop's language is:
// the browser's own fields would write "2:00 PM" on a Turkish page here.
for (const { locale, labels, daily, evening, date, nextHour, workFrom, later } of [
  {
    locale: 'en',
    labels: { add: 'New reminder', daily: 'Daily', once: 'Once', time: 'Time', date: 'Date and time', save: 'Add reminder', title: 'What should we remind you of?', from: 'From' },
    daily: ['9', '00', 'AM'],
    evening: ['6', '30', 'PM'],
    date: ['December', '18', '2026'],
    nextHour: ['2', '00', 'PM'],
    workFrom: ['9', '00', 'AM'],
    later: ['10', '15', 'AM'],
  },
  {
    locale: 'tr',
    labels: { add: 'Yeni hatırlatıcı', daily: 'Günlük', once: 'Bir kez', time: 'Saat', date: 'Tarih ve saat', save: 'Hatırlatıcı ekle', title: 'Sana neyi hatırlatalım?', from: 'Başlangıç' },
    daily: ['09', '00'],
    evening: ['18', '30'],
    date: ['18', 'Aralık', '2026'],
    nextHour: ['14', '00'],
    workFrom: ['09', '00'],
    later: ['10', '15'],
  },
]) {
  test(`the reminder times and the working hours are written as ${locale} writes a time`, async ({ openPage, page }) => {
    await openReminders(openPage, page, [], locale);
    const from = page.getByRole('group', { name: labels.from, exact: true });
    await expect.poll(() => shownParts(from)).toEqual(workFrom);
    await pickParts(from, later);
    // Each part picked is written at once: the last write holds both.
    await expect.poll(async () => (await calls(page, 'set_settings')).at(-1)).toEqual({ patch: { breakBuddy: expect.objectContaining({ activeHours: { from: '10:15' } }) } });

    await page.locator('.view-head').getByRole('button', { name: labels.add }).click();
    const editor = page.locator('.reminder-editor');
    await editor.getByPlaceholder(labels.title).fill('Tea');
    await editor.getByRole('radio', { name: labels.once, exact: true }).click();
    await expect.poll(() => shownParts(editor.getByRole('group', { name: labels.date, exact: true }))).toEqual(date);
    await expect.poll(() => shownParts(editor.getByRole('group', { name: labels.time, exact: true }))).toEqual(nextHour);
    await editor.getByRole('radio', { name: labels.daily, exact: true }).click();
    const time = editor.getByRole('group', { name: labels.time, exact: true });
    await expect.poll(() => shownParts(time)).toEqual(daily);
    await pickParts(time, evening);
    await editor.getByRole('button', { name: labels.save }).click();
    await expect.poll(() => calls(page, 'save_reminder')).toEqual([
      { reminder: expect.objectContaining({ title: 'Tea', schedule: { kind: 'daily', everyMin: 60, time: '18:30', days: [1, 2, 3, 4, 5], at: '2026-12-18T14:00' } }) },
    ]);
  });
}

test('a reminder made a once reminder saves the moment its fields show', async ({ openPage, page }) => {
  // The interval reminder has no moment of its own yet.
  await openReminders(openPage, page, [water]);
  await page.locator('.reminder-row').getByRole('button', { name: 'Edit' }).click();
  const editor = page.locator('.reminder-editor');
  await editor.getByRole('radio', { name: 'Once' }).click();
  await expect.poll(() => shownParts(editor.getByRole('group', { name: 'Time', exact: true }))).toEqual(['2', '00', 'PM']);
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect.poll(() => calls(page, 'save_reminder')).toEqual([{ reminder: expect.objectContaining({ id: 'r-water', schedule: expect.objectContaining({ kind: 'once', at: '2026-12-18T14:00' }) }) }]);
});
