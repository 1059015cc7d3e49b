/*
 * Works out instants and waiting times from stored texts, settings and the in-memory runtime,
 * changing none of them. Custom reminders go through next_fire_time, which honours a snooze first
 * and then branches on the schedule kind; local date texts pass through the digit readers and then
 * resolve_local. Breaks involve no calendar: the active milliseconds of a kind are compared with
 * its interval in minutes. A text that can't be read comes back as none, and each caller decides
 * what that means.
 */
#include "reminders/schedule.h"

#include <algorithm>

#include "base/text.h"
#include "base/time_format.h"

namespace tumbleby {

namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Reads `width_min` .. `width_max` digits at `pos`.
std::optional<int> read_digits(std::string_view text, size_t& pos, size_t width_min, size_t width_max) {
    // Stops after width_max digits even if more follow, leaving them for the next read to refuse.
    // The callers' limit of four digits keeps value far from overflow. On failure pos may already
    // have moved, so a caller has to give up rather than retry.
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && pos - start < width_max && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos - start < width_min) return std::nullopt;
    return value;
}

bool read_char(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Month, day, hour, minute and second may have one digit, the year needs four: "2024-3-5T7:05" is
// read, "2024-03-05T07:05Z" is refused because only ":" and seconds may follow the minutes. Ranges
// are left to is_valid_civil at the end.
std::optional<CivilTime> read_local_minute_or_second(std::string_view text) {
    size_t pos = 0;
    CivilTime civil;
    auto year = read_digits(text, pos, 4, 4);
    if (!year || !read_char(text, pos, '-')) return std::nullopt;
    auto month = read_digits(text, pos, 1, 2);
    if (!month || !read_char(text, pos, '-')) return std::nullopt;
    auto day = read_digits(text, pos, 1, 2);
    if (!day || !read_char(text, pos, 'T')) return std::nullopt;
    auto hour = read_digits(text, pos, 1, 2);
    if (!hour || !read_char(text, pos, ':')) return std::nullopt;
    auto minute = read_digits(text, pos, 1, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (pos < text.size()) {
        if (!read_char(text, pos, ':')) return std::nullopt;
        auto s = read_digits(text, pos, 1, 2);
        if (!s || pos != text.size()) return std::nullopt;
        second = *s;
    }
    civil.year = *year;
    civil.month = *month;
    civil.day = *day;
    civil.hour = *hour;
    civil.minute = *minute;
    civil.second = second;
    if (!is_valid_civil(civil)) return std::nullopt;
    return civil;
}

CivilTime civil_date_of_days(std::int64_t days) {
    // UTC serves only to turn a day number into a date; the result is a plain calendar date, to be
    // placed in a zone by resolve_local.
    const CivilTime midnight = utc_civil(WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::days{days})});
    return {midnight.year, midnight.month, midnight.day, 0, 0, 0, 0};
}

}  // namespace

std::optional<WallTime> resolve_local(const TimeZone& zone, const CivilTime& civil) {
    const LocalResolution resolved = zone.from_local(civil);
    if (resolved.kind == LocalResolution::Kind::skipped) return std::nullopt;
    return resolved.earlier;
}

std::optional<WallTime> parse_reminder_at(std::string_view text, const TimeZone& zone) {
    const auto civil = read_local_minute_or_second(trim_white_space(text));
    if (!civil) return std::nullopt;
    return resolve_local(zone, *civil);
}

// A missing and a malformed text look the same to callers, so an unreadable last_fired_at counts
// as never fired.
std::optional<WallTime> parse_local_datetime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = parse_rfc3339(*text);
    if (!parsed) return std::nullopt;
    return *parsed;
}

std::uint32_t interval_step_min(const CustomReminder& reminder) {
    // The floor also covers an every_min of 0, which would otherwise make a step of no length.
    return std::max<std::uint32_t>(reminder.schedule.every_min, 5);
}

WallTime interval_anchor(const CustomReminder& reminder, WallTime now) {
    const auto step = minutes{interval_step_min(reminder)};
    WallTime base = now;
    if (auto last = parse_local_datetime(reminder.last_fired_at)) {
        base = *last;
    } else if (auto created = parse_local_datetime(reminder.created_at)) {
        base = *created;
    }
    const WallTime candidate = base + step;
    // With a 30 minute step and a last firing at 10:00, the answer at 10:10 is 10:30; at 10:45
    // that time has passed, so it is 11:15. Missed occurrences are not made up for.
    return candidate > now ? candidate : now + step;
}

std::optional<WallTime> next_fire_time(const CustomReminder& reminder, WallTime now, const TimeZone& zone,
                                       const ReminderRuntime& runtime) {
    if (!reminder.enabled) return std::nullopt;
    // A readable snooze overrides the schedule and an earlier firing, and is returned even when it
    // is already past.
    if (auto snoozed = parse_local_datetime(reminder.snooze_until)) return snoozed;
    const auto last_fired = parse_local_datetime(reminder.last_fired_at);
    const ReminderSchedule& schedule = reminder.schedule;
    if (schedule.kind == "daily") {
        const auto time = parse_hhmm(schedule.time);
        if (!time) return std::nullopt;
        // Calendar days, not steps of 24 hours: a 23-hour day must not be passed over.
        const LocalTime today = zone.to_local(now);
        const std::int64_t first_day = days_from_civil(today.year, today.month, today.day);
        // Eight days, today and the same weekday next week included: a reminder for Mondays at
        // 09:00, asked on Monday at 10:30, is found only at i = 7.
        for (std::int64_t i = 0; i <= 7; ++i) {
            const int weekday = weekday_from_days(first_day + i);
            if (std::ranges::find(schedule.days, weekday) == schedule.days.end()) continue;
            CivilTime civil = civil_date_of_days(first_day + i);
            civil.hour = *time / 60;
            civil.minute = *time % 60;
            const auto candidate = resolve_local(zone, civil);
            // A time the clock skips on that day has no instant, so the search goes on to the next
            // chosen weekday.
            if (!candidate) continue;
            // An occurrence at or before the last firing is done with; without this the hour of
            // grace below would offer it again.
            if (last_fired && *last_fired >= *candidate) continue;
            // An occurrence stays due for an hour: 09:00 is still returned at 09:59, but at 10:00
            // the search moves on.
            if (now < *candidate + seconds{3600}) return candidate;
        }
        return std::nullopt;
    }
    if (schedule.kind == "interval") {
        // A stored anchor keeps the occurrence fixed between calls. Without one the result is
        // computed afresh, and for an overdue reminder it would move along with now.
        if (auto anchor = runtime.interval_anchors.find(reminder.id);
            anchor != runtime.interval_anchors.end() && anchor->second) {
            return anchor->second;
        }
        return interval_anchor(reminder, now);
    }
    // Every other kind fires once: after a readable last firing there is no next. A time already
    // past is still returned if the reminder has not fired.
    if (last_fired) return std::nullopt;
    return parse_reminder_at(schedule.at, zone);
}

// An empty day list allows every day, and unreadable hours leave the window open rather than shut.
bool reminder_window_open(const BreakBuddy& settings, const LocalTime& now) {
    if (!settings.days.empty() && std::ranges::find(settings.days, now.weekday) == settings.days.end()) return false;
    if (!settings.active_hours.enabled) return true;
    const auto from = parse_hhmm(settings.active_hours.from);
    const auto to = parse_hhmm(settings.active_hours.to);
    if (!from || !to) return true;
    const int m = now.hour * 60 + now.minute;
    // The start is inside the window and the end outside. When from is later than to the window
    // spans midnight: 22:00 to 06:00 holds for m >= 1320 or m < 360, with the day test above using
    // the weekday of now. Equal ends give an empty window.
    if (*from < *to) return *from <= m && m < *to;
    if (*from > *to) return m >= *from || m < *to;
    return false;
}

bool break_kind_enabled(const BreakBuddy& settings, std::string_view kind) {
    if (kind == "stretch") return settings.kinds.stretch;
    if (kind == "water") return settings.kinds.water;
    if (kind == "eyes") return settings.kinds.eyes;
    return false;
}

std::uint32_t break_interval(const BreakIntervals& intervals, std::string_view kind) {
    if (kind == "water") return intervals.water;
    if (kind == "eyes") return intervals.eyes;
    return intervals.stretch;
}

std::optional<OverdueBreak> break_overdue_ms(const std::map<std::string, std::uint64_t>& active_ms,
                                             const BreakIntervals& intervals, std::string_view kind) {
    const auto found = active_ms.find(std::string(kind));
    const auto active = static_cast<std::int64_t>(found == active_ms.end() ? 0 : found->second);
    // Signed arithmetic lets the difference go below zero before the interval is reached. With 47
    // active minutes and an interval of 45 it is 2,820,000 - 2,700,000 = 120,000; exactly 0
    // already counts as due.
    const std::int64_t overdue = active - static_cast<std::int64_t>(break_interval(intervals, kind)) * 60'000;
    if (overdue < 0) return std::nullopt;
    return OverdueBreak{std::string(kind), overdue};
}

std::optional<std::string> most_overdue_break(const BreakBuddy& settings,
                                              const std::map<std::string, std::uint64_t>& active_ms) {
    std::optional<OverdueBreak> kept;
    for (const auto kind : kBreakKinds) {
        if (!break_kind_enabled(settings, kind)) continue;
        auto overdue = break_overdue_ms(active_ms, settings.intervals, kind);
        if (overdue && (!kept || overdue->overdue_ms >= kept->overdue_ms)) kept = std::move(overdue);
    }
    if (!kept) return std::nullopt;
    return kept->kind;
}

NextBreak minutes_to_break(const BreakBuddy& settings, const ReminderRuntime& runtime, std::string_view kind) {
    const std::uint64_t interval_ms = std::uint64_t{break_interval(settings.intervals, kind)} * 60'000;
    const auto& active_ms = runtime.break_state.active_ms;
    const auto found = active_ms.find(std::string(kind));
    const std::uint64_t active = found == active_ms.end() ? 0 : found->second;
    // The values are unsigned, so active time beyond the interval has to be caught before
    // subtracting, or it would wrap to a huge wait.
    const std::uint64_t remaining = active > interval_ms ? 0 : interval_ms - active;
    // Rounds up, so 1 ms left still reads as 1 minute and 0 means the break is due.
    return {std::string(kind), static_cast<std::uint32_t>((remaining + 59'999) / 60'000)};
}

std::optional<NextBreak> next_break(const BreakBuddy& settings, const ReminderRuntime& runtime) {
    if (!settings.enabled) return std::nullopt;
    std::optional<NextBreak> kept;
    for (const auto kind : kBreakKinds) {
        if (!break_kind_enabled(settings, kind)) continue;
        NextBreak candidate = minutes_to_break(settings, runtime, kind);
        // Compares the rounded minutes: 110 s left for stretch and 90 s for water both read as 2,
        // and stretch stays.
        if (!kept || candidate.in_min < kept->in_min) kept = std::move(candidate);
    }
    return kept;
}

}  // namespace tumbleby
