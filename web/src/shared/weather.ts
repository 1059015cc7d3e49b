export type Season = 'winter' | 'spring' | 'summer' | 'autumn';

const SEASONS: readonly string[] = ['winter', 'spring', 'summer', 'autumn'];

/** The season of a local calendar date; winter starts on 11 November. */
export function seasonForDate(date: Date = new Date()): Season {
  const month = date.getMonth() + 1;
  const day = date.getDate();
  if (month === 12 || month <= 2 || (month === 11 && day >= 11)) return 'winter';
  if (month <= 5) return 'spring';
  if (month <= 8) return 'summer';
  return 'autumn';
}

/** The season the weather setting asks for: automatic weather only snows. */
export function weatherSeason(setting: string, date: Date = new Date()): Season | null {
  if (setting === 'off') return null;
  if (SEASONS.includes(setting)) return setting as Season;
  return seasonForDate(date) === 'winter' ? 'winter' : null;
}
