// A time of day picked as hours and minutes, written as the page's language writes a time: 24-hour
// ("00:00") in Turkish, 12-hour with AM or PM in English. The browser's own time field follows the
// system's language instead of the page's, so a Turkish page on an English desktop would read
// "12:00 AM".
import { dateLocale } from '../../helpers/format';

const pad = (n: number) => String(n).padStart(2, '0');
const range = (count: number) => Array.from({ length: count }, (_, index) => index);

/** Whether the language writes the hour of a time from 1 to 12 with a part of the day. */
function usesTwelveHours(language: string): boolean {
  const cycle = new Intl.DateTimeFormat(dateLocale(language), { hour: 'numeric' }).resolvedOptions().hourCycle;
  return cycle === 'h11' || cycle === 'h12';
}

/** The language's names of the two halves of the day ("AM", "PM"). */
function dayPeriods(language: string): [string, string] {
  const name = (hour: number) =>
    new Intl.DateTimeFormat(dateLocale(language), { hour: 'numeric', hour12: true }).formatToParts(new Date(2024, 0, 1, hour)).find((part) => part.type === 'dayPeriod')?.value ??
    (hour < 12 ? 'AM' : 'PM');
  return [name(0), name(12)];
}

/** The names of a time field's parts, in the page's language. */
export function timePartLabels(t: (key: string) => string): { hour: string; minute: string; dayPeriod: string } {
  return { hour: t('countdown.hour'), minute: t('countdown.minute'), dayPeriod: t('countdown.dayPeriod') };
}

export function TimeField(props: {
  label: string;
  partLabels: { hour: string; minute: string; dayPeriod: string };
  /** "HH:MM", 24-hour */
  value: string;
  language: string;
  disabled?: boolean;
  onChange: (value: string) => void;
}) {
  const match = /^(\d{2}):(\d{2})/.exec(props.value);
  const hour = match ? Math.min(23, Number(match[1])) : 0;
  const minute = match ? Math.min(59, Number(match[2])) : 0;
  const send = (next: { hour: number; minute: number }) => props.onChange(`${pad(next.hour)}:${pad(next.minute)}`);
  const twelve = usesTwelveHours(props.language);
  const afternoon = hour >= 12;
  const valueOf = (event: Event) => Number((event.currentTarget as HTMLSelectElement).value);
  return (
    <div class="time-field" role="group" aria-label={props.label}>
      {twelve ? (
        <select class="select" disabled={props.disabled} name="hour" aria-label={props.partLabels.hour} value={String(hour % 12)} onChange={(event) => send({ hour: valueOf(event) + (afternoon ? 12 : 0), minute })}>
          {range(12).map((value) => (
            <option key={value} value={String(value)}>
              {String(value === 0 ? 12 : value)}
            </option>
          ))}
        </select>
      ) : (
        <select class="select" disabled={props.disabled} name="hour" aria-label={props.partLabels.hour} value={String(hour)} onChange={(event) => send({ hour: valueOf(event), minute })}>
          {range(24).map((value) => (
            <option key={value} value={String(value)}>
              {pad(value)}
            </option>
          ))}
        </select>
      )}
      <span class="time-field-colon" aria-hidden="true">
        :
      </span>
      <select class="select" disabled={props.disabled} name="minute" aria-label={props.partLabels.minute} value={String(minute)} onChange={(event) => send({ hour, minute: valueOf(event) })}>
        {range(60).map((value) => (
          <option key={value} value={String(value)}>
            {pad(value)}
          </option>
        ))}
      </select>
      {twelve ? (
        <select class="select" disabled={props.disabled} name="dayPeriod" aria-label={props.partLabels.dayPeriod} value={afternoon ? 'pm' : 'am'} onChange={(event) => send({ hour: (hour % 12) + ((event.currentTarget as HTMLSelectElement).value === 'pm' ? 12 : 0), minute })}>
          {dayPeriods(props.language).map((name, index) => (
            <option key={name} value={index === 0 ? 'am' : 'pm'}>
              {name}
            </option>
          ))}
        </select>
      ) : null}
    </div>
  );
}
