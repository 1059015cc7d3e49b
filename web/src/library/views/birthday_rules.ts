// The pure rules of the birthday section: which days, months and years can be picked, and what
// a change stores.

export interface Birthday {
  month: number;
  day: number;
  year: number | null;
  name: string;
}

export const isLeapYear = (year: number) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;

/** Days of a month in a leap year, so that 29 February can be picked without a year. */
export function daysInMonth(month: number): number {
  return [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1] ?? 31;
}

export const isValidDay = (month: number | null, day: number | null): boolean =>
  month !== null && day !== null && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(month);

/** Whether the date exists in the year and is not after today. */
export function yearFits(year: number, month: number, day: number, today: Date): boolean {
  if (month === 2 && day === 29 && !isLeapYear(year)) return false;
  const date = new Date(year, month - 1, day);
  const end = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  return date.getTime() <= end.getTime() && year >= 1900;
}

/** The years offered for a date: from this year down to 1900, those the date fits. */
export function yearChoices(month: number | null, day: number | null, today: Date): number[] {
  const years: number[] = [];
  for (let year = today.getFullYear(); year >= 1900; year--) {
    if (month === null || day === null || yearFits(year, month, day, today)) years.push(year);
  }
  return years;
}

/** The birthday a change stores, or null while month and day do not form a valid day. */
export function cleanBirthday(
  fields: { month: number | null; day: number | null; year: number | null; name: string },
  today: Date,
): Birthday | null {
  const { month, day } = fields;
  if (!isValidDay(month, day)) return null;
  const year = fields.year !== null && yearFits(fields.year, month!, day!, today) ? fields.year : null;
  return { month: month!, day: day!, year, name: [...fields.name.trim()].slice(0, 40).join('').trim() };
}

export const sameBirthday = (a: Birthday | null | undefined, b: Birthday | null | undefined) =>
  (a ?? null) === (b ?? null) ||
  (!!a && !!b && a.month === b.month && a.day === b.day && (a.year ?? null) === (b.year ?? null) && a.name === b.name);

/** A "YYYY-M-D" or "YYYY-MM-DD" text as a local date; null when it cannot be read. */
export function parseDay(text: unknown): Date | null {
  const match = typeof text === 'string' ? /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text.trim()) : null;
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date.getDate() === Number(match[3]) ? date : null;
}
