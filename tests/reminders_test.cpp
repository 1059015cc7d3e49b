// The reminder schedules on a fake clock: times of day, weekdays, local-time gaps and repeats
// under a named zone, intervals, one-time reminders and the break buddy's clocks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/time_format.h"
#include "reminders/schedule.h"

namespace tumbleby {
namespace {

using namespace std::chrono_literals;

WallTime at_utc(std::string_view text) { return parse_rfc3339(text).value(); }

std::optional<std::string> utc_text(std::optional<WallTime> instant) {
    if (!instant) return std::nullopt;
    return format_rfc3339_utc_seconds(*instant);
}

TEST(ReminderTexts, HoursAndMinutes) {
    struct Case {
        std::string text;
        std::optional<int> minutes;
    };
    const std::vector<Case> cases = {
        {"7:5", 425},   {"09:00", 540}, {" 23:59 ", 1439}, {"+9:+30", 570}, {"0:0", 0},
        {"24:00", {}},  {"12:60", {}},  {"9", {}},         {"9:30:00", {}}, {"9 :30", {}},
        {"-1:00", {}},  {":30", {}},    {"9:", {}},        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hhmm(c.text), c.minutes) << c.text;
}

TEST(ReminderTexts, LocalDateTimesAcrossClockChanges) {
    FakeClock clock(at_utc("2026-03-01T00:00:00Z"), "America/New_York");
    struct Case {
        std::string text;
        std::optional<std::string> utc;
    };
    const std::vector<Case> cases = {
        {"2026-12-24T18:30", "2026-12-24T23:30:00Z"},
        {"2026-12-24T18:30:15", "2026-12-24T23:30:15Z"},
        {" 2026-06-01T09:00 ", "2026-06-01T13:00:00Z"},
        {"24.12.2026 18:30", {}},
        {"2026-02-30T10:00", {}},
        {"2026-12-24T18:30Z", {}},
        {"2026-12-24", {}},
        // The clock skips 02:00 .. 03:00 on 8 March and repeats 01:00 .. 02:00 on 1 November.
        {"2026-03-08T02:30", {}},
        {"2026-11-01T01:30", "2026-11-01T05:30:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(utc_text(parse_reminder_at(c.text, clock.time_zone())), c.utc) << c.text;
}

CustomReminder daily(std::string time, std::vector<std::uint8_t> days) {
    CustomReminder reminder;
    reminder.id = "r1";
    reminder.schedule.kind = "daily";
    reminder.schedule.time = std::move(time);
    reminder.schedule.days = std::move(days);
    reminder.created_at = "2026-01-01T00:00:00Z";
    return reminder;
}

TEST(NextFireTime, DailyOnWeekdays) {
    // 2026-01-05 is a Monday; the zone is UTC+3 without clock changes.
    FakeClock clock(at_utc("2026-01-05T00:00:00Z"), "Europe/Istanbul");
    const ReminderRuntime runtime;
    const std::vector<std::uint8_t> weekdays = {1, 2, 3, 4, 5};
    struct Case {
        std::string now;
        std::optional<std::string> last_fired;
        std::vector<std::uint8_t> days;
        std::optional<std::string> next;
    };
    const std::vector<Case> cases = {
        {"2026-01-05T05:00:00Z", {}, weekdays, "2026-01-05T06:00:00Z"},
        {"2026-01-05T06:59:59Z", {}, weekdays, "2026-01-05T06:00:00Z"},  // within the hour after 09:00
        {"2026-01-05T07:00:00Z", {}, weekdays, "2026-01-06T06:00:00Z"},
        {"2026-01-05T06:30:00Z", "2026-01-05T06:00:00Z", weekdays, "2026-01-06T06:00:00Z"},
        {"2026-01-09T08:00:00Z", {}, weekdays, "2026-01-12T06:00:00Z"},  // Friday late: Monday
        {"2026-01-05T08:00:00Z", {}, {}, {}},                            // no day: never
        {"2026-01-05T08:00:00Z", {}, {1}, "2026-01-12T06:00:00Z"},       // a week ahead
    };
    for (const auto& c : cases) {
        CustomReminder reminder = daily("9:00", c.days);
        reminder.last_fired_at = c.last_fired;
        EXPECT_EQ(utc_text(next_fire_time(reminder, at_utc(c.now), clock.time_zone(), runtime)), c.next) << c.now;
    }
}

TEST(NextFireTime, DailyOverClockChanges) {
    FakeClock clock(at_utc("2026-03-01T00:00:00Z"), "America/New_York");
    const ReminderRuntime runtime;
    const std::vector<std::uint8_t> every_day = {0, 1, 2, 3, 4, 5, 6};
    struct Case {
        std::string time;
        std::string now;
        std::optional<std::string> next;
    };
    const std::vector<Case> cases = {
        // 02:30 does not exist on 8 March: that day is passed over.
        {"2:30", "2026-03-08T05:00:00Z", "2026-03-09T06:30:00Z"},
        // 01:30 occurs twice on 1 November: the earlier one.
        {"1:30", "2026-11-01T04:00:00Z", "2026-11-01T05:30:00Z"},
        // 23:30 the evening before the short day still finds the next day's 09:00.
        {"9:00", "2026-03-08T04:30:00Z", "2026-03-08T13:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utc_text(next_fire_time(daily(c.time, every_day), at_utc(c.now), clock.time_zone(), runtime)), c.next)
            << c.time << " at " << c.now;
    }
}

TEST(NextFireTime, IntervalOnceAndSnooze) {
    FakeClock clock;
    ReminderRuntime runtime;
    CustomReminder interval;
    interval.id = "i";
    interval.schedule.kind = "interval";
    interval.schedule.every_min = 3;  // the step is at least 5 minutes
    interval.created_at = "2026-01-01T10:00:00Z";
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T10:02:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T10:05:00Z");
    interval.last_fired_at = "2026-01-01T09:00:00Z";
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T14:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T14:05:00Z");
    runtime.interval_anchors["i"] = at_utc("2026-01-01T15:00:00Z");
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T14:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T15:00:00Z");

    CustomReminder once;
    once.schedule.kind = "once";
    once.schedule.at = "2025-03-01T09:30";
    EXPECT_EQ(utc_text(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime)),
              "2025-03-01T09:30:00Z");
    once.snooze_until = "2026-01-01T12:00:00+02:00";
    EXPECT_EQ(utc_text(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T10:00:00Z");
    once.snooze_until.reset();
    once.last_fired_at = "2025-03-01T09:30:00Z";
    EXPECT_EQ(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime), std::nullopt);
    once.enabled = false;
    once.snooze_until = "2026-01-01T12:00:00Z";
    EXPECT_EQ(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime), std::nullopt);
}

TEST(BreakWindow, DaysAndHours) {
    struct Case {
        std::vector<std::uint8_t> days;
        bool hours;
        std::string from, to;
        int weekday, hour, minute;
        bool open;
    };
    const std::vector<Case> cases = {
        {{}, false, "", "", 3, 12, 0, true},
        {{1, 2}, false, "", "", 3, 12, 0, false},
        {{3}, true, "22:00", "06:00", 3, 23, 30, true},
        {{3}, true, "22:00", "06:00", 3, 5, 59, true},
        {{3}, true, "22:00", "06:00", 3, 6, 0, false},
        {{3}, true, "22:00", "06:00", 3, 21, 59, false},
        {{}, true, "09:00", "09:00", 3, 9, 0, false},
        {{}, true, "9:00", "25:00", 3, 3, 0, true},
        {{}, true, "09:00", "18:00", 3, 18, 0, false},
        {{}, true, "09:00", "18:00", 3, 9, 0, true},
    };
    for (const auto& c : cases) {
        BreakBuddy settings;
        settings.days = c.days;
        settings.active_hours = {c.hours, c.from, c.to};
        LocalTime now;
        now.weekday = c.weekday;
        now.hour = c.hour;
        now.minute = c.minute;
        EXPECT_EQ(reminder_window_open(settings, now), c.open) << c.from << "-" << c.to << " " << c.hour << ":" << c.minute;
    }
}

TEST(BreakClocks, OverdueAndNextBreak) {
    BreakBuddy settings;
    settings.enabled = true;
    settings.intervals = {10, 20, 10};
    ReminderRuntime runtime;
    auto& active = runtime.break_state.active_ms;

    active = {{"stretch", 600'000}};  // exactly its interval: due, overdue 0
    EXPECT_EQ(most_overdue_break(settings, active), "stretch");
    active = {{"stretch", 599'999}};
    EXPECT_EQ(most_overdue_break(settings, active), std::nullopt);
    active = {{"stretch", 700'000}, {"eyes", 700'000}};  // a tie goes to the later kind
    EXPECT_EQ(most_overdue_break(settings, active), "eyes");
    settings.kinds.eyes = false;
    EXPECT_EQ(most_overdue_break(settings, active), "stretch");
    settings.kinds.eyes = true;

    active = {};  // stretch and eyes both 10 minutes away: the earlier kind
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"stretch", 10}));
    active = {{"eyes", 1}};  // 9.99 minutes round up to 10: still a tie
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"stretch", 10}));
    active = {{"eyes", 60'000}, {"water", 5'000'000}};
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"water", 0}));
    settings.kinds = {false, false, false};
    EXPECT_EQ(next_break(settings, runtime), std::nullopt);
    settings.kinds = {true, true, true};
    settings.enabled = false;
    EXPECT_EQ(next_break(settings, runtime), std::nullopt);
    EXPECT_EQ(break_interval(settings.intervals, "other"), 10u);
    EXPECT_FALSE(break_kind_enabled(settings, "other"));
}

}  // namespace
}  // namespace tumbleby
