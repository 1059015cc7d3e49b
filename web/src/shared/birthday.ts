// Birthday rules. Dates are calendar dates in local time: {year, month 1-12, day}.

export interface CalendarDate {
  year: number;
  month: number;
  day: number;
}

export const MILESTONE_AGES = [18, 20, 25, 30, 40, 50, 60, 65, 70, 75, 80, 90, 100] as const;

const MONTH_LENGTHS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] as const;

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function isValidMonthDay(month: unknown, day: unknown): boolean {
  if (!Number.isInteger(month) || !Number.isInteger(day)) return false;
  const m = month as number;
  const d = day as number;
  return m >= 1 && m <= 12 && d >= 1 && d <= MONTH_LENGTHS[m - 1]!;
}

export function isValidBirthYear(year: unknown, month: number, day: number, today: CalendarDate): boolean {
  if (!Number.isInteger(year)) return false;
  const y = year as number;
  if (y < 1900 || y > today.year) return false;
  return !(month === 2 && day === 29 && !isLeapYear(y));
}

/** 29 February is celebrated on 28 February in other years. */
export function celebrationDay(month: number, day: number, year: number): { month: number; day: number } {
  if (month === 2 && day === 29 && !isLeapYear(year)) return { month: 2, day: 28 };
  return { month, day };
}

export function isBirthdayToday(birthday: { month: number; day: number }, today: CalendarDate): boolean {
  if (!isValidMonthDay(birthday.month, birthday.day)) return false;
  const day = celebrationDay(birthday.month, birthday.day, today.year);
  return day.month === today.month && day.day === today.day;
}

const DAY_MS = 86_400_000;

/** Days between two calendar dates, counted on the dates alone (no clock, no time zone). */
function calendarDays(from: CalendarDate, to: CalendarDate): number {
  return Math.round((Date.UTC(to.year, to.month - 1, to.day) - Date.UTC(from.year, from.month - 1, from.day)) / DAY_MS);
}

export function daysUntilBirthday(birthday: { month: number; day: number }, today: CalendarDate): number {
  for (const year of [today.year, today.year + 1]) {
    const day = celebrationDay(birthday.month, birthday.day, year);
    const days = calendarDays(today, { year, ...day });
    if (days >= 0) return days;
  }
  return 365;
}

export type AgeGroup = 'generic' | 'child' | 'teen' | 'adult';

export function ageGroup(age: number | null | undefined): AgeGroup {
  if (age === null || age === undefined) return 'generic';
  if (age <= 12) return 'child';
  if (age <= 17) return 'teen';
  return 'adult';
}

export function isMilestone(age: number | null | undefined): boolean {
  return age !== null && age !== undefined && (MILESTONE_AGES as readonly number[]).includes(age);
}

/** Today's calendar date on the local clock. */
export function localDate(now: Date = new Date()): CalendarDate {
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}
