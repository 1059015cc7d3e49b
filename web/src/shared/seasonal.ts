// Seasonal events of the catalogue. Their days follow Türkiye's clock (UTC+3) wherever the
// computer is, so everyone sees the same banner on the same day.

export interface SeasonalEvent {
  key: string;
  tag: string;
  /** "MM-DD", inclusive; a range with from > to crosses the new year. */
  from: string;
  to: string;
  title: string;
  titleTr: string;
  emoji: string;
}

export const SEASONAL_EVENTS: readonly SeasonalEvent[] = [
  { key: 'cumhuriyet', tag: 'cumhuriyet', from: '10-28', to: '10-29', title: 'Republic Day of Türkiye', titleTr: 'Cumhuriyet Bayramı', emoji: '🎉' },
  { key: '10-kasim', tag: '10-kasim', from: '11-10', to: '11-10', title: 'Day of Remembrance', titleTr: 'Anma Günü', emoji: '🖤' },
  { key: 'new-year', tag: 'yilbasi', from: '11-11', to: '01-10', title: 'Happy New Year', titleTr: 'Mutlu Yıllar', emoji: '🎆' },
  { key: 'halloween', tag: 'halloween', from: '10-15', to: '11-02', title: 'Spooky Season', titleTr: 'Cadılar Bayramı', emoji: '🎃' },
  { key: 'valentines', tag: 'sevgililer', from: '02-07', to: '02-15', title: 'Love is in the air', titleTr: 'Sevgililer Günü', emoji: '💘' },
];

const EVENT_CLOCK_OFFSET_MS = 3 * 60 * 60 * 1000;

function inRange(day: string, from: string, to: string): boolean {
  return from <= to ? day >= from && day <= to : day >= from || day <= to;
}

export function activeSeasonalEvent(now: Date = new Date()): SeasonalEvent | null {
  const shifted = new Date(now.getTime() + EVENT_CLOCK_OFFSET_MS);
  const month = String(shifted.getUTCMonth() + 1).padStart(2, '0');
  const day = String(shifted.getUTCDate()).padStart(2, '0');
  const today = `${month}-${day}`;
  return SEASONAL_EVENTS.find((event) => inRange(today, event.from, event.to)) ?? null;
}
