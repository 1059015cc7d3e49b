// A calendar day picked as day, month and year, in the order the page's language writes a date.
// The browser's own date field follows the system's language instead of the page's, so a Turkish
// page on an English desktop would read month first.
import { dateLocale } from '../../helpers/format';

type Part = 'day' | 'month' | 'year';

const pad = (n: number) => String(n).padStart(2, '0');
const daysIn = (year: number, month: number) => new Date(year, month, 0).getDate();

/** The order of day, month and year in a written-out date of the language. */
export function datePartOrder(language: string): Part[] {
  const parts = new Intl.DateTimeFormat(dateLocale(language), { day: 'numeric', month: 'long', year: 'numeric' }).formatToParts(new Date(2027, 0, 2));
  const order = parts.map((part) => part.type).filter((type): type is Part => type === 'day' || type === 'month' || type === 'year');
  return order.length === 3 ? order : ['day', 'month', 'year'];
}

/** The names of a date field's parts, in the page's language. */
export function datePartLabels(t: (key: string) => string): Record<Part, string> {
  return { day: t('birthday.day'), month: t('birthday.month'), year: t('birthday.year') };
}

export function DateField(props: {
  label: string;
  partLabels: Record<Part, string>;
  /** "YYYY-MM-DD" */
  value: string;
  language: string;
  firstYear: number;
  lastYear: number;
  onChange: (value: string) => void;
}) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(props.value);
  const year = match ? Number(match[1]) : props.firstYear;
  const month = match ? Number(match[2]) : 1;
  const day = match ? Number(match[3]) : 1;
  // A day the new month or year does not have becomes that month's last day.
  const send = (next: { year: number; month: number; day: number }) =>
    props.onChange(`${next.year}-${pad(next.month)}-${pad(Math.min(next.day, daysIn(next.year, next.month)))}`);
  const tag = dateLocale(props.language);
  const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => from + index);
  const options: Record<Part, { values: number[]; label: (value: number) => string; current: number }> = {
    day: { values: range(1, daysIn(year, month)), label: String, current: day },
    month: { values: range(1, 12), label: (value) => new Date(2024, value - 1, 1).toLocaleDateString(tag, { month: 'long' }), current: month },
    year: { values: range(props.firstYear, props.lastYear), label: String, current: year },
  };
  return (
    <div class="date-field" role="group" aria-label={props.label}>
      {datePartOrder(props.language).map((part) => (
        <select
          key={part}
          class="select"
          name={part}
          aria-label={props.partLabels[part]}
          value={String(options[part].current)}
          onChange={(event) => send({ year, month, day, [part]: Number((event.currentTarget as HTMLSelectElement).value) })}
        >
          {options[part].values.map((value) => (
            <option key={value} value={String(value)}>
              {options[part].label(value)}
            </option>
          ))}
        </select>
      ))}
    </div>
  );
}
