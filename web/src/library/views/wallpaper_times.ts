// Times of day and seasons as the wallpapers view reads the clock, and the sheet's first state.
export const TIMES = ['dawn', 'day', 'sunset', 'night'] as const;
export type TimeOfDay = (typeof TIMES)[number];
export const COLLECTIONS = ['winter', 'spring', 'summer', 'autumn', 'worlds', 'moments', 'flowers', 'nature'] as const;

export interface Wallpaper {
  id: string;
  name: { tr?: string; en?: string } | string;
  season: string;
  times: string[];
  thumbs: Record<string, string>;
  version?: number | string | null;
}

export interface WallpaperPick {
  id: string;
  time?: string | null;
  cycle?: boolean;
  applied?: unknown;
}

export function timeOfDay(now: Date): TimeOfDay {
  const minutes = now.getHours() * 60 + now.getMinutes();
  if (minutes >= 300 && minutes < 480) return 'dawn';
  if (minutes >= 480 && minutes < 1020) return 'day';
  if (minutes >= 1020 && minutes < 1170) return 'sunset';
  return 'night';
}

export function currentSeason(now: Date): 'winter' | 'spring' | 'summer' | 'autumn' {
  const month = now.getMonth() + 1;
  if (month === 12 || month <= 2 || (month === 11 && now.getDate() >= 11)) return 'winter';
  if (month <= 5) return 'spring';
  if (month <= 8) return 'summer';
  return 'autumn';
}

/** The full picture behind a thumbnail: "-thumb.jpg" before any query or fragment becomes ".jpg". */
export function fullImageUrl(thumb: string): string {
  return thumb.replace(/-thumb\.jpg(?=$|[?#])/, '.jpg');
}

/** The time a card shows: the current one when the wallpaper has it, else its first. */
export function shownTime(wallpaper: Pick<Wallpaper, 'times'>, now: TimeOfDay): string | null {
  return wallpaper.times.includes(now) ? now : (wallpaper.times[0] ?? null);
}

/** How the sheet opens: the pick's settings for the wallpaper that is the pick, else cycling. */
export function sheetStart(wallpaper: Pick<Wallpaper, 'id' | 'times'>, pick: WallpaperPick | null, now: TimeOfDay): { cycle: boolean; time: string | null } {
  const isPick = pick?.id === wallpaper.id;
  const cycle = isPick ? pick.cycle !== false : true;
  const time = isPick && !cycle && pick.time && wallpaper.times.includes(pick.time) ? pick.time : shownTime(wallpaper, now);
  return { cycle, time };
}

export function wallpaperName(wallpaper: Pick<Wallpaper, 'name'>, language: string): string {
  if (typeof wallpaper.name === 'string') return wallpaper.name;
  return (language === 'en' ? wallpaper.name.en : wallpaper.name.tr) ?? wallpaper.name.en ?? wallpaper.name.tr ?? '';
}
