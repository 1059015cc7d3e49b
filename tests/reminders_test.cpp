// The reminders on a fake clock: times of day, weekdays, local-time gaps and repeats under a
// named zone, intervals, one-time reminders, the break buddy's clocks, the bubbles with their
// presenter and fallbacks, the commands and the reminders tick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "base/time_format.h"
#include "core/app.h"
#include "core/hub.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "reminders/commands.h"
#include "reminders/present.h"
#include "reminders/schedule.h"
#include "reminders/tick.h"
#include "stage/stage_table.h"
#include "store/loading.h"
#include "support/temp_dir.h"

namespace tumbleby {
namespace {

using namespace std::chrono_literals;
using json::Value;

// A literal that does not parse makes value() throw, so a mistyped time fails the test instead of
// comparing a wrong instant.
WallTime at_utc(std::string_view text) { return parse_rfc3339(text).value(); }

// Keeps "no time" as nullopt, so a table can write {} where nothing is expected to fire. Parts of
// a second do not show in the text and so are not compared.
std::optional<std::string> utc_text(std::optional<WallTime> instant) {
    if (!instant) return std::nullopt;
    return format_rfc3339_utc_seconds(*instant);
}

// The result is minutes since midnight: "7:5" is 7 * 60 + 5 = 425, and the last valid minute is 23
// * 60 + 59 = 1439. Spaces around the text and a plus sign are accepted, a space before the colon
// or a third part is not.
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

// The text is a local time in the given zone. New York is five hours behind UTC in winter and four
// in summer, so 18:30 in December becomes 23:30Z and 09:00 in June becomes 13:00Z. A text that
// brings its own "Z" is refused.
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

// Days are numbered from Monday = 1 to Saturday = 6, with Sunday as 0. The id is fixed, so a test
// that stores two of these must rename one of them.
CustomReminder daily(std::string time, std::vector<std::uint8_t> days) {
    CustomReminder reminder;
    reminder.id = "r1";
    reminder.schedule.kind = "daily";
    reminder.schedule.time = std::move(time);
    reminder.schedule.days = std::move(days);
    reminder.created_at = "2026-01-01T00:00:00Z";
    return reminder;
}

// 09:00 in Istanbul is 06:00Z. A time already past is still returned for an hour, so that a late
// start can catch up: at 06:59:59Z the answer is today's 06:00Z, at 07:00:00Z it is tomorrow's. A
// last firing at that same time ends the hour early, as the 06:30Z case shows.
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

// The search has to go by calendar dates, not by steps of 24 hours. In the last case 04:30Z is
// 23:30 on 7 March; 24 hours later the local clock shows 00:30 on the 9th, and the 8th with its
// 09:00 (13:00Z in summer time) would be passed over.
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
    // The local times below come out unchanged in UTC, as the 09:30 of the one-time reminder
    // shows.
    FakeClock clock;
    ReminderRuntime runtime;
    CustomReminder interval;
    interval.id = "i";
    interval.schedule.kind = "interval";
    interval.schedule.every_min = 3;  // the step is at least 5 minutes
    // With neither a last firing nor an anchor, the interval counts from the creation time: 10:00
    // plus the raised step of 5 minutes gives 10:05.
    interval.created_at = "2026-01-01T10:00:00Z";
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T10:02:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T10:05:00Z");
    // The last firing is five hours back, yet the answer lies ahead of now, at 14:05: the steps
    // that passed meanwhile are not made up one after the other.
    interval.last_fired_at = "2026-01-01T09:00:00Z";
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T14:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T14:05:00Z");
    // An anchor in the runtime outranks last_fired_at and is itself the next firing, with no step
    // added: the answer is 15:00, not 15:05.
    runtime.interval_anchors["i"] = at_utc("2026-01-01T15:00:00Z");
    EXPECT_EQ(utc_text(next_fire_time(interval, at_utc("2026-01-01T14:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T15:00:00Z");

    // A one-time reminder that has not fired is returned even ten months late. Whether it is too
    // stale to show is decided by the tick, not here.
    CustomReminder once;
    once.schedule.kind = "once";
    once.schedule.at = "2025-03-01T09:30";
    EXPECT_EQ(utc_text(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime)),
              "2025-03-01T09:30:00Z");
    // A snooze replaces the scheduled time. Its text carries its own offset, so 12:00+02:00 is
    // read as 10:00Z.
    once.snooze_until = "2026-01-01T12:00:00+02:00";
    EXPECT_EQ(utc_text(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime)),
              "2026-01-01T10:00:00Z");
    once.snooze_until.reset();
    // Once fired and no longer snoozed, a one-time reminder has nothing left to fire.
    once.last_fired_at = "2025-03-01T09:30:00Z";
    EXPECT_EQ(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime), std::nullopt);
    // Being disabled outranks a snooze that is still ahead.
    once.enabled = false;
    once.snooze_until = "2026-01-01T12:00:00Z";
    EXPECT_EQ(next_fire_time(once, at_utc("2026-01-01T00:00:00Z"), clock.time_zone(), runtime), std::nullopt);
}

// No listed days means no limit by day. The hours include their start and exclude their end: 09:00
// to 18:00 is open at 09:00 and closed at 18:00.
TEST(BreakWindow, DaysAndHours) {
    struct Case {
        std::vector<std::uint8_t> days;
        bool hours;
        std::string from, to;
        int weekday, hour, minute;
        bool open;
    };
    // The day checked is the day of the moment itself, also for hours over midnight: 05:59 on day
    // 3 is open with just day 3 listed, though those hours began the evening before. Equal ends
    // make an empty window, while an end that is no time of day, such as 25:00, lifts the limit on
    // hours.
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

// The active times are in milliseconds and the intervals in minutes. A break is due once its
// active time reaches its interval, and among the due ones the most overdue is chosen. Ties go
// opposite ways: the later kind in most_overdue_break, the earlier one in next_break.
TEST(BreakClocks, OverdueAndNextBreak) {
    BreakBuddy settings;
    settings.enabled = true;
    // In the order stretch, water, eyes. Stretch and eyes share 10 minutes so that the ties below
    // can arise.
    settings.intervals = {10, 20, 10};
    ReminderRuntime runtime;
    auto& active = runtime.break_state.active_ms;

    active = {{"stretch", 600'000}};  // exactly its interval: due, overdue 0
    EXPECT_EQ(most_overdue_break(settings, active), "stretch");
    // One millisecond short of 10 minutes is not due: whole milliseconds are compared, not rounded
    // minutes.
    active = {{"stretch", 599'999}};
    EXPECT_EQ(most_overdue_break(settings, active), std::nullopt);
    active = {{"stretch", 700'000}, {"eyes", 700'000}};  // a tie goes to the later kind
    EXPECT_EQ(most_overdue_break(settings, active), "eyes");
    // A switched-off kind is passed over even though its active time remains in the map, so the
    // tie above now goes to stretch.
    settings.kinds.eyes = false;
    EXPECT_EQ(most_overdue_break(settings, active), "stretch");
    settings.kinds.eyes = true;

    active = {};  // stretch and eyes both 10 minutes away: the earlier kind
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"stretch", 10}));
    active = {{"eyes", 1}};  // 9.99 minutes round up to 10: still a tie
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"stretch", 10}));
    // Eyes has 9 minutes to go. Water's 5,000,000 ms are far beyond its 20 minutes (1,200,000 ms),
    // and the time left is reported as 0, not as a negative number.
    active = {{"eyes", 60'000}, {"water", 5'000'000}};
    EXPECT_EQ(next_break(settings, runtime), (NextBreak{"water", 0}));
    settings.kinds = {false, false, false};
    EXPECT_EQ(next_break(settings, runtime), std::nullopt);
    settings.kinds = {true, true, true};
    settings.enabled = false;
    EXPECT_EQ(next_break(settings, runtime), std::nullopt);
    // An unknown kind still gets an interval, 10 here, but counts as switched off.
    EXPECT_EQ(break_interval(settings.intervals, "other"), 10u);
    EXPECT_FALSE(break_kind_enabled(settings, "other"));
}

// One placed character on a stage window that exists, an English locale, the break buddy on
// with every kind and no window limits.
struct Fixture {
    // The storage has to be loaded and the Core handed to the app before core() is called for the
    // settings. The window created at the end bears the same label that stage_windows reports,
    // because the bubbles are read back from the events sent to that label.
    explicit Fixture(WallTime start = at_utc("2026-01-05T08:00:00Z"), std::string zone = "UTC")
        : clock(start, std::move(zone)), runtime(clock), app(desktop_of(platform, services), runtime) {
        // The directory is new for each fixture, so nothing stored by one case reaches the next.
        auto loaded = store::init_storage(dir.path(), "1.2.3", clock, &services.credentials());
        app.manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        // The hook reads the member each time it is called, so a test can change idle_ms between
        // two ticks. It holds this, so the fixture has to stay where it was built.
        app.neighbours.idle_millis = [this](App&) { return idle_ms; };
        app.neighbours.fullscreen_app_reported = [this](App&, const CoreState&) { return fullscreen; };
        auto state = core().lock_state();
        state->settings.locale = "en";
        state->settings.break_buddy.enabled = true;
        // Minutes for stretch, water and eyes. With one tick a second, stretch is due after 60
        // ticks, water after 120 and eyes after 180.
        state->settings.break_buddy.intervals = {1, 2, 3};
        DisplayInfo display;
        display.id = "display-1";
        state->displays.push_back(display);
        OverlayInstance pal;
        // The plain character that presents the bubbles unless a test replaces the list. Its
        // display is the one the stage window is reported on.
        pal.id = "pal";
        pal.display_id = "display-1";
        state->overlays.overlays.push_back(pal);
        app.neighbours.stage_windows = [](App&) { return std::vector<StageName>{{kStage, "display-1", "normal"}}; };
        platform::WindowSpec stage;
        stage.label = kStage;
        stage.page = "/stage.html";
        EXPECT_TRUE(platform.fake_windows_ref().create(stage));
    }
    // The body of a destructor runs before the members are destroyed, so the runtime is shut down
    // while the app, the services, the platform and the clock still exist.
    ~Fixture() { runtime.shutdown(); }

    Core& core() { return core_state(app); }

    // Gathers the bubble events delivered to the stage since the fixture was made, oldest first.
    // The list is not emptied by reading, so tests look at its size or its last entry to find what
    // a step added.
    std::vector<Value> bubbles() {
        std::vector<Value> payloads;
        for (const auto& event : platform.fake_transport_ref().emitted_to(kStage)) {
            if (event.name == kBubbleEvent) payloads.push_back(Value::parse(event.payload));
        }
        return payloads;
    }

    // One tick a second, as the tick loop calls it.
    void ticks(int count) {
        // The clock moves before the tick runs: from 08:59:59, ticks(1) acts at 09:00:00. A test
        // that needs a tick at the present moment calls reminders_tick itself.
        for (int i = 0; i < count; ++i) {
            clock.advance(1s);
            reminders_tick(app);
        }
    }

    // Names of the analytics events queued so far.
    std::vector<std::string> analytics_names() {
        // An event without a name gives an empty string here rather than an exception.
        std::vector<std::string> names;
        for (const auto& event : core().lock_analytics()->events) names.push_back(event.value("name", ""));
        return names;
    }

    // The stage's page stops taking events (or takes them again, with none).
    void page_refuses(std::optional<std::string> reason) {
        // While a reason is set, deliveries to the stage fail with that text, which then turns up
        // in the log line or as the error of a command. A refused bubble does not appear in
        // bubbles().
        platform.fake_transport_ref().fail_deliveries(kStage, std::move(reason));
    }

    // Entries read "id action", newest first, as the history keeps them.
    std::vector<std::string> history_actions() {
        std::vector<std::string> actions;
        for (const auto& entry : core().lock_state()->reminders.history) actions.push_back(entry.id + " " + entry.action);
        return actions;
    }

    static constexpr const char* kStage = "stage-0-normal";
    // Members are built in this order and destroyed in reverse. The clock, the platform and the
    // services stand before the runtime and the app because those two are constructed from them.
    test_support::TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    App app;
    // Zero means the person is at the keyboard, so each tick counts as active use until a test
    // raises it.
    std::uint64_t idle_ms = 0;
    bool fullscreen = false;
};

// Idle time falls into three bands. Below 60,000 ms the tick adds its second, from there up to
// 300,000 ms the active time stays as it is, and beyond that it is cleared because the person has
// had a break anyway.
TEST(BreakHalf, IdleTimeCountsKeepsOrClears) {
    struct Case {
        std::uint64_t idle;
        std::uint64_t stretch_after;  // from 30,000 ms
    };
    const std::vector<Case> cases = {{59'999, 31'000}, {60'000, 30'000}, {300'000, 30'000}, {300'001, 0}};
    for (const auto& c : cases) {
        Fixture f;
        f.core().lock_state()->reminder_runtime.break_state.active_ms = {{"stretch", 30'000}};
        f.idle_ms = c.idle;
        f.ticks(1);
        auto state = f.core().lock_state();
        const auto& active = state->reminder_runtime.break_state.active_ms;
        // A cleared kind may be gone from the map or stand at zero; both read as 0 here.
        EXPECT_EQ(active.contains("stretch") ? active.at("stretch") : 0, c.stretch_after) << c.idle;
    }
}

// The 59th tick leaves stretch at 59,000 ms; the 60th brings it to 60,000 ms, exactly its interval
// of one minute, which is enough.
TEST(BreakHalf, DueBreakShowsThenWaitsTheGap) {
    Fixture f;
    f.ticks(59);
    EXPECT_TRUE(f.bubbles().empty());
    f.ticks(1);  // a minute of active use: stretch is due
    auto bubbles = f.bubbles();
    // Stops the test here if there is no bubble, since the lines below index into the list.
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]["id"], "break:stretch");
    EXPECT_EQ(bubbles[0]["title"], "Stretch break");
    EXPECT_EQ(bubbles[0]["okLabel"], "Done! 🙌");
    EXPECT_EQ(bubbles[0]["overlayId"], "pal");
    EXPECT_EQ(bubbles[0]["dismissSec"], 45);
    // A break that was really shown is recorded under the same id its bubble carries, so the
    // person's answer can be matched to it.
    EXPECT_EQ(f.history_actions(), std::vector<std::string>{"break:stretch shown"});
    // Water became due meanwhile (2 minutes), but every break waits 180 s after the last one.
    f.ticks(179);
    // 179 s after the stretch break both water and stretch are due again, yet no bubble comes; the
    // next tick completes the 180 s.
    EXPECT_EQ(f.bubbles().size(), 1u);
    f.ticks(1);
    ASSERT_EQ(f.bubbles().size(), 2u);
    // Stretch and water are both 2 minutes overdue, eyes 1: a tie goes to the later kind.
    EXPECT_EQ(f.bubbles()[1]["id"], "break:water");
}

TEST(BreakHalf, FailedShowRetriesAMinuteLaterAndSuspendDoesNotCount) {
    Fixture f;
    {
        auto state = f.core().lock_state();
        // With the characters hidden and notifications not allowed as a fallback, the due break
        // has no way to reach the person, so the attempt fails.
        state->settings.break_buddy.notify_fallback = false;
        state->manual_hidden = true;
        state->reminder_runtime.break_state.active_ms = {{"stretch", 60'000}};
    }
    f.ticks(1);
    // The failed attempt sets last_break too. That is what spaces the tries; without it the due
    // break would be tried again on the next tick.
    auto state_check = [&] { return f.core().lock_state()->reminder_runtime.break_state.last_break; };
    ASSERT_TRUE(state_check());
    f.core().lock_state()->manual_hidden = false;
    // The wait runs on the monotonic clock, which stands still during sleep. Counted in wall time,
    // the hour would end it at once and the bubble would come within the next 59 ticks.
    f.clock.suspend(std::chrono::hours{1});  // asleep: the 60 s have not passed
    f.ticks(59);
    EXPECT_TRUE(f.bubbles().empty());
    // The 60th second after the failed try. A failure is followed by this shorter wait, not by the
    // 180 s that follow a break that was shown.
    f.ticks(1);
    EXPECT_EQ(f.bubbles().size(), 1u);
}

// A bubble the stage's page never took was not shown: nothing is counted, the break clocks
// stay, and the break comes back a minute later.
TEST(BreakHalf, ABubbleThePageNeverTookIsNotCountedAndComesBackAMinuteLater) {
    // Differs from the test above in where the show fails: a presenter and its stage are there,
    // and the delivery to the page is refused.
    Fixture f;
    f.core().lock_state()->reminder_runtime.break_state.active_ms = {{"stretch", 60'000}};
    f.page_refuses("the page does not listen to the event (yet)");
    // The reason for the deferral goes to standard error. The capture covers just this one tick,
    // so the search below cannot match a line from another step.
    testing::internal::CaptureStderr();
    f.ticks(1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("break reminder deferred: the page does not listen to the event (yet)"), std::string::npos) << log;
    EXPECT_TRUE(f.bubbles().empty());
    EXPECT_TRUE(f.history_actions().empty());
    EXPECT_EQ(f.core().lock_state()->reminders.stats.shown, 0u);
    // The 60,000 ms it started with plus the second of this tick. A break that was shown would
    // have put it back to zero.
    EXPECT_EQ(f.core().lock_state()->reminder_runtime.break_state.active_ms.at("stretch"), 61'000u);
    EXPECT_THAT(f.analytics_names(), testing::Not(testing::Contains("break_reminder_shown")));

    // The page listens again at once, but the break still waits out the minute since the failed
    // try.
    f.page_refuses(std::nullopt);
    f.ticks(59);
    EXPECT_TRUE(f.bubbles().empty());
    f.ticks(1);
    ASSERT_EQ(f.bubbles().size(), 1u);
    EXPECT_EQ(f.bubbles()[0]["id"], "break:stretch");
    EXPECT_EQ(f.history_actions(), std::vector<std::string>{"break:stretch shown"});
    // Now that the page took the bubble, the stretch time starts over from zero.
    EXPECT_EQ(f.core().lock_state()->reminder_runtime.break_state.active_ms.at("stretch"), 0u);
}

// Stretch starts exactly at its interval, so a single tick decides. A fullscreen application, a
// meeting or projecting holds the break back, and so does an idle time above 60,000 ms.
TEST(BreakHalf, QuietWhenBusyDropsTheDueBreak) {
    struct Case {
        std::string name;
        bool fullscreen;
        std::vector<AutoHideReason> reasons;
        std::uint64_t idle;
        bool shown;
    };
    // Fullscreen counts when the hook reports it, not when it is merely a reason the characters
    // are hidden. At exactly 60,000 ms idle the tick adds no active time, but the 60,000 ms
    // already there make the break due.
    const std::vector<Case> cases = {
        {"fullscreen", true, {}, 0, false},
        {"meeting", false, {AutoHideReason::meeting}, 0, false},
        {"projecting", false, {AutoHideReason::projecting}, 0, false},
        {"fullscreen hiding only", false, {AutoHideReason::fullscreen}, 0, true},
        {"idle 60,001 ms", false, {}, 60'001, false},
        {"idle 60,000 ms", false, {}, 60'000, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        {
            auto state = f.core().lock_state();
            state->reminder_runtime.break_state.active_ms = {{"stretch", 60'000}};
            state->auto_hide.active = c.reasons;
        }
        f.fullscreen = c.fullscreen;
        f.idle_ms = c.idle;
        f.ticks(1);
        // Either channel counts as shown: the question is whether the break reached the person,
        // not by which way.
        EXPECT_EQ(f.bubbles().size() + f.services.fake_notifier.notifications().size() > 0, c.shown) << c.name;
    }
}

// Water is due from the start, so the snooze alone holds it back. Its time goes on growing
// meanwhile: 120,000 ms plus 149 ticks make 269,000 ms.
TEST(BreakHalf, SnoozeHoldsBreaksWhileCountersGrow) {
    Fixture f;
    f.core().lock_state()->reminder_runtime.break_state.active_ms = {{"water", 120'000}};
    // A fraction of a minute counts: 2.5 minutes are 150 s, so tick 149 is still quiet and tick
    // 150 is not.
    break_snooze(f.app, 2.5);
    f.clock.suspend(std::chrono::hours{1});  // time asleep does not end the snooze
    f.ticks(149);
    EXPECT_TRUE(f.bubbles().empty());
    EXPECT_EQ(f.core().lock_state()->reminder_runtime.break_state.active_ms.at("water"), 269'000u);
    f.ticks(1);
    ASSERT_EQ(f.bubbles().size(), 1u);
    // Stretch is due by now as well, at 150 s of its 60 s. Water wins because it is 150 s overdue
    // against 90 s.
    EXPECT_EQ(f.bubbles()[0]["id"], "break:water");

    struct Case {
        double minutes;
        Duration span;
    };
    // The span is held between one minute and two hours. Infinity and NaN both give the minute, so
    // infinity is not treated as a very large number. Neither has a whole-number value, which is
    // why they must be caught before the conversion to a duration.
    for (const Case c : {Case{0, 60s}, Case{500, 7200s}, Case{std::nan(""), 60s}, Case{INFINITY, 60s}}) {
        break_snooze(f.app, c.minutes);
        EXPECT_EQ(*f.core().lock_state()->reminder_runtime.break_state.snooze_until - f.clock.monotonic_now(), c.span)
            << c.minutes;
    }
}

// The defaults make an ordinary character: it takes clicks, has no lines of its own (a null
// character) and bears a slug that does not count as decor.
OverlayInstance placed(std::string id, bool pet, Value character = nullptr, bool click_through = false,
                       std::string slug = "pal") {
    OverlayInstance overlay;
    overlay.id = std::move(id);
    overlay.display_id = "display-1";
    overlay.pet_mode = pet;
    overlay.click_through = click_through;
    overlay.source.slug = std::move(slug);
    overlay.source.character = std::move(character);
    return overlay;
}

// Two choosers are compared on the same characters: the one show_reminder uses, seen in the
// bubble's overlayId, and pick_presenting_overlay. They differ in the last two cases.
TEST(ShowReminder, ChoosesThePresenter) {
    const Value lines = {{"lines", {{"en", {{"break", {"my break line"}}}}}}};
    // Here lines is an array, not an object keyed by locale. show_reminder gives such a character
    // no preference, while pick_presenting_overlay still favours it.
    const Value list_lines = {{"lines", Value::array()}};
    struct Case {
        std::string name;
        std::vector<OverlayInstance> overlays;
        std::string presenter;
        std::optional<std::string> picked;  // pick_presenting_overlay
    };
    // Decor loses although it comes later, and a pet with lines beats a later character with the
    // same lines. When all are click-through, the pick finds no one, but the bubble still goes to
    // the first of them, so the reminder is not lost.
    const std::vector<Case> cases = {
        {"decor loses", {placed("plain", false), placed("tree", false, nullptr, false, "kiraz-agaci")}, "plain", "plain"},
        {"tie: the later", {placed("a", false), placed("b", false)}, "b", "b"},
        {"pet with lines", {placed("pet", true, lines), placed("lines", false, lines)}, "pet", "pet"},
        {"all click-through", {placed("a", false, nullptr, true), placed("b", false, nullptr, true)}, "a", std::nullopt},
        {"lines array", {placed("arr", false, list_lines), placed("plain", false)}, "plain", "arr"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.core().lock_state()->overlays.overlays = c.overlays;
        // The fields are id, kind, text, title, emoji and whether it is important. Text comes
        // before title, and both are strings, so a swap would compile.
        ASSERT_TRUE(show_reminder(f.app, {"r", "custom", "text", "T", "E", false}, std::nullopt)) << c.name;
        ASSERT_EQ(f.bubbles().size(), 1u) << c.name;
        EXPECT_EQ(f.bubbles()[0]["overlayId"], c.presenter) << c.name;
        // Returns nothing when no character can be clicked, so the result has to be tested before
        // its id is read.
        auto picked = pick_presenting_overlay(c.overlays, stage::is_decor_slug);
        EXPECT_EQ(picked ? std::optional(picked->id) : std::nullopt, c.picked) << c.name;
    }
}

// The bubbles are made in test mode or directly through show_reminder, which is why the history
// stays empty although three were shown.
TEST(ShowReminder, PayloadLinesAndFallbacks) {
    Fixture f;
    // This character has lines for "break" alone: enough for the stretch break, but not for water.
    f.core().lock_state()->overlays.overlays = {
        placed("pal", false, {{"lines", {{"en", {{"break", {"my break line"}}}}}}})};
    // A stretch break falls back to the character's "break" lines.
    ASSERT_TRUE(fire_break_reminder(f.app, "stretch", true));
    // A water break without "water" lines uses one of the six fixed lines.
    ASSERT_TRUE(fire_break_reminder(f.app, "water", true));
    ASSERT_TRUE(show_reminder(f.app, {"pre:r", "custom", "", "In 5 min: x", std::nullopt, false}, std::nullopt));
    auto bubbles = f.bubbles();
    ASSERT_EQ(bubbles.size(), 3u);
    EXPECT_EQ(bubbles[0]["text"], "my break line");
    bool fixed = false;
    // Which of the six lines is used is not fixed, so the text may equal any of them.
    for (size_t i = 0; i < 6; ++i) fixed = fixed || bubbles[1]["text"] == break_line("water", false, i);
    EXPECT_TRUE(fixed) << bubbles[1].dump();
    EXPECT_EQ(bubbles[2]["dismissSec"], 90);
    // No emoji is sent as a null under its key; the key itself stays in the payload.
    EXPECT_EQ(bubbles[2]["emoji"], nullptr);
    // Keys in byte order, all twelve.
    std::vector<std::string> keys;
    for (const auto& [key, value] : bubbles[2].items()) keys.push_back(key);
    // Comparing the whole list, not single keys, also catches a key that was added.
    EXPECT_EQ(keys, (std::vector<std::string>{"closeLabel", "dismissSec", "emoji", "id", "kind", "okLabel", "overlayId",
                                              "snoozeLabel", "snoozeMin", "sound", "text", "title"}));
    // A test leaves the history alone.
    EXPECT_TRUE(f.history_actions().empty());

    struct Case {
        std::string name;
        bool hidden;
        bool meeting;
        bool fallback;
        std::string result;  // "bubble", "notification" or the error
        // These two default to the usual state, so just the rows about a stage that is not there
        // need to name them.
        bool stage_made = true;
        bool compositor = true;
    };
    // A fallback notification is for when no bubble can come. In a meeting the reminder waits,
    // although fallback is allowed. A stage not made yet is worth waiting for, but without a
    // compositing manager none will come, so the last case notifies.
    const std::vector<Case> cases = {
        {"hidden, fallback", true, false, true, "notification"},
        {"hidden, no fallback", true, false, false, "no character on screen"},
        {"hidden in a meeting", true, true, true, "meeting / projecting: waiting"},
        // At start-up the character is placed before its stage is made.
        {"its stage not made yet", false, false, true, "the character's stage is not up yet: waiting", false},
        {"no stage without a compositing manager", false, false, true, "notification", false, false},
    };
    for (const auto& c : cases) {
        Fixture g;
        // Replaces the fixture's hook, so no stage is reported although the fake window still
        // exists. The report is what counts.
        if (!c.stage_made) g.app.neighbours.stage_windows = [](App&) { return std::vector<StageName>{}; };
        {
            auto state = g.core().lock_state();
            state->manual_hidden = c.hidden;
            if (c.meeting) state->auto_hide.active = {AutoHideReason::meeting};
            state->settings.break_buddy.notify_fallback = c.fallback;
            state->compositor_missing = !c.compositor;
        }
        auto shown = show_reminder(g.app, {"r", "custom", "Title", "Title", "⏰", false}, std::nullopt);
        // A success is compared by the name of its channel and a failure by its error text, so one
        // column of the table can hold both.
        EXPECT_EQ(shown ? std::string(channel_name(*shown)) : shown.error(), c.result) << c.name;
        if (c.result == "notification") {
            // The emoji goes in front of the title. Text and title are the same in these cases,
            // and the body is a general line instead of the title a second time.
            EXPECT_EQ(g.services.fake_notifier.notifications(),
                      (std::vector<platform::fake::FakeNotification>{{"⏰ Title", "Tumbleby reminder"}}));
        }
    }
}

// An important reminder goes out both ways, as bubble and notification. While projecting, the
// second call adds its bubble but no notification: two bubbles, still one notification.
TEST(ShowReminder, ImportantAlsoNotifiesUnlessProjecting) {
    Fixture f;
    ASSERT_TRUE(show_reminder(f.app, {"r", "custom", "Body", "T", std::nullopt, true}, std::nullopt));
    EXPECT_EQ(f.services.fake_notifier.notifications().size(), 1u);
    f.core().lock_state()->auto_hide.active = {AutoHideReason::projecting};
    ASSERT_TRUE(show_reminder(f.app, {"r", "custom", "Body", "T", std::nullopt, true}, std::nullopt));
    EXPECT_EQ(f.services.fake_notifier.notifications().size(), 1u);
    EXPECT_EQ(f.bubbles().size(), 2u);
}

TEST(ReminderEvents, CountersRollOverAndHistoryKeepsFifty) {
    // 23:59:59Z is 02:59:59 on the 6th in Istanbul. The counters go by the local day, so the first
    // event finds a new day although the UTC date is still the 5th.
    FakeClock clock(at_utc("2026-01-05T23:59:59Z"), "Europe/Istanbul");  // already the 6th locally
    RemindersFile file;
    // The counters are shown, done, snoozed and missed, in that order. The new day clears all four
    // before the event is counted, hence 1, 0, 0, 0 and not 5, 3, 2, 1.
    file.stats = {"2026-01-05", 4, 3, 2, 1};
    record_reminder_event(file, "r", std::string(100, 't'), "e", "shown", clock.wall_now(), clock.time_zone());
    EXPECT_EQ(file.stats, (ReminderStats{"2026-01-06", 1, 0, 0, 0}));
    // Five events but three counters change: "dismiss" and "skipped" go into the history without
    // being counted.
    for (const char* action : {"done", "snooze", "missed", "dismiss", "skipped"}) {
        record_reminder_event(file, "r", "t", "e", action, clock.wall_now(), clock.time_zone());
    }
    EXPECT_EQ(file.stats, (ReminderStats{"2026-01-06", 1, 1, 1, 1}));
    // The first event is now the oldest and stands at the back; its title of 100 characters was
    // cut to 80.
    EXPECT_EQ(file.history.back().title, std::string(80, 't'));
    EXPECT_EQ(file.history.front().action, "skipped");
    // History times are in UTC with milliseconds, unlike the day of the counters, which is local.
    EXPECT_EQ(file.history.front().ts, "2026-01-05T23:59:59.000Z");
    // Six entries and fifty more make 56. The six oldest are dropped, so the one at the back is
    // now a "done" too.
    for (int i = 0; i < 50; ++i) record_reminder_event(file, "r", "t", "e", "done", clock.wall_now(), clock.time_zone());
    EXPECT_EQ(file.history.size(), 50u);
    EXPECT_EQ(file.history.back().action, "done");
}

// The other fields keep their defaults, which are valid for "interval" and "daily". "once" also
// needs its date.
ReminderInput input_of(std::string title, std::string kind) {
    ReminderInput input;
    input.title = std::move(title);
    input.schedule.kind = std::move(kind);
    return input;
}

// Each case starts from a valid interval reminder and changes it, so an error can be traced to
// that change. The cases share one fixture, and the saved reminders add up in its list.
TEST(SaveReminder, CleansAndChecksTheInput) {
    Fixture f;
    struct Case {
        std::string name;
        std::function<void(ReminderInput&)> change;
        std::string error;  // empty: saved
        std::function<void(const CustomReminder&)> check;
    };
    // Values out of range are pulled in where a sensible one is near: an interval of 1 minute
    // becomes 5, one of 5000 becomes 1440, and a long title or emoji is cut. An empty title, an
    // unknown kind, an impossible time or a list without a valid day is refused. The tab is
    // removed, not turned into a space, so " a\tb " becomes "ab".
    const std::vector<Case> cases = {
        {"spaces only", [](ReminderInput& in) { in.title = "  "; }, "title is required", {}},
        {"tab inside", [](ReminderInput& in) { in.title = " a\tb "; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.title, "ab"); }},
        {"long title", [](ReminderInput& in) { in.title = std::string(100, 'x'); }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.title, std::string(80, 'x')); }},
        {"emoji of spaces", [](ReminderInput& in) { in.emoji = "   "; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.emoji, "⏰"); }},
        {"long emoji", [](ReminderInput& in) { in.emoji = "abcdefghij"; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.emoji, "abcdefgh"); }},
        {"bad kind", [](ReminderInput& in) { in.schedule.kind = "weekly"; }, "invalid schedule kind", {}},
        {"every 1", [](ReminderInput& in) { in.schedule.every_min = 1; in.lead_min = 500; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.schedule.every_min, 5u); EXPECT_EQ(r.lead_min, 0u); }},
        {"every 5000", [](ReminderInput& in) { in.schedule.every_min = 5000; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.schedule.every_min, 1440u); }},
        {"daily days", [](ReminderInput& in) { in.schedule = {"daily", 1, "9:00", {5, 1, 1, 9}, ""}; in.lead_min = 500; }, "",
         [](const CustomReminder& r) {
             // From {5, 1, 1, 9}: the 9 is no weekday and goes, the double 1 is kept once, and the
             // rest is sorted.
             EXPECT_EQ(r.schedule.days, (std::vector<std::uint8_t>{1, 5}));
             // The lower limit of 5 minutes is for intervals; a daily reminder keeps the unused
             // value as it came.
             EXPECT_EQ(r.schedule.every_min, 1u);
             // A heads-up comes at most 120 minutes ahead. For an interval reminder the same 500
             // becomes 0, so intervals have no heads-up.
             EXPECT_EQ(r.lead_min, 120u);
         }},
        {"daily no day", [](ReminderInput& in) { in.schedule = {"daily", 60, "9:00", {7, 8}, ""}; }, "pick at least one day", {}},
        {"daily 24:00", [](ReminderInput& in) { in.schedule = {"daily", 60, "24:00", {1}, ""}; }, "invalid time (HH:MM)", {}},
        {"once seconds", [](ReminderInput& in) { in.schedule = {"once", 60, "", {}, "2026-12-24T18:30:15"}; }, "",
         [](const CustomReminder& r) { EXPECT_EQ(r.next_at, "2026-12-24T18:30:15Z"); }},
        {"once dotted", [](ReminderInput& in) { in.schedule = {"once", 60, "", {}, "24.12.2026 18:30"}; }, "invalid date/time", {}},
        {"unknown id", [](ReminderInput& in) { in.id = "gone"; }, "reminder not found", {}},
    };
    for (const auto& c : cases) {
        ReminderInput input = input_of("Tea", "interval");
        c.change(input);
        auto saved = save_reminder(f.app, input);
        if (!c.error.empty()) {
            ASSERT_FALSE(saved) << c.name;
            EXPECT_EQ(saved.error(), c.error) << c.name;
            // A refused input has no saved reminder to look at.
            continue;
        }
        ASSERT_TRUE(saved) << c.name << ": " << saved.error();
        c.check(*saved);
        auto state = f.core().lock_state();
        // New reminders are added at the back of the list.
        EXPECT_EQ(state->reminders.reminders.back().id, saved->id) << c.name;
        // The next firing is worked out for the answer alone. Stored, it would go stale with the
        // next firing, snooze or clock change.
        EXPECT_EQ(state->reminders.reminders.back().next_at, std::nullopt) << c.name;
    }
}

TEST(SaveReminder, LimitAndScheduleChanges) {
    Fixture f;
    ReminderInput input = input_of("Tea", "daily");
    input.schedule.time = "9:00";
    auto first = save_reminder(f.app, input);
    ASSERT_TRUE(first);
    // The fixture starts at 08:00 UTC, so today's 9:00 is still ahead.
    EXPECT_EQ(first->next_at, "2026-01-05T09:00:00Z");
    {
        auto state = f.core().lock_state();
        auto& stored = state->reminders.reminders.front();
        // Marks what a reminder gathers while it runs, to see which of it survives an update.
        stored.last_fired_at = "2026-01-05T09:00:00Z";
        stored.skip_next = true;
        stored.snooze_until = "2026-01-05T10:00:00Z";
    }
    input.id = first->id;
    input.title = "Green tea";
    // The schedule is unchanged, so the last firing and the skip stay: a new title must not make
    // today's reminder fire again. The snooze is dropped by any save.
    auto same = save_reminder(f.app, input);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->last_fired_at, "2026-01-05T09:00:00Z");
    EXPECT_TRUE(same->skip_next);
    EXPECT_EQ(same->snooze_until, std::nullopt);
    // A new time is a new schedule. The last firing and the skip belonged to the old one and are
    // cleared; the creation time stays.
    input.schedule.time = "17:00";
    auto moved = save_reminder(f.app, input);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->last_fired_at, std::nullopt);
    EXPECT_FALSE(moved->skip_next);
    EXPECT_EQ(moved->created_at, first->created_at);

    // 49 more beside the first make fifty.
    for (int i = 1; i < 50; ++i) ASSERT_TRUE(save_reminder(f.app, input_of("r", "interval")));
    // This input also has an empty title and an unknown kind. The error names the limit, so that
    // is checked before the fields.
    auto beyond = save_reminder(f.app, input_of("", "weekly"));
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error(), "at most 50 reminders");
    EXPECT_TRUE(save_reminder(f.app, input));  // updating one of the fifty still works
    EXPECT_EQ(f.core().lock_state()->reminders.reminders.size(), 50u);
}

TEST(ReminderAction, AnswersToBubbles) {
    Fixture f;
    ReminderInput daily_input = input_of("Daily", "daily");
    auto daily = save_reminder(f.app, daily_input);
    ReminderInput once_input = input_of("Once", "once");
    // An hour before the fixture's start, so the time has already passed when the snooze below
    // moves it.
    once_input.schedule.at = "2026-01-05T07:00";
    auto once = save_reminder(f.app, once_input);
    ASSERT_TRUE(daily && once);

    // The action is checked before the id: "nap" is refused even for a heads-up, whose id is
    // otherwise accepted without a look-up.
    EXPECT_EQ(reminder_action(f.app, "pre:nothing", "nap", std::nullopt).error(), "invalid action");
    EXPECT_TRUE(reminder_action(f.app, "pre:nothing", "done", std::nullopt));
    // Answers to heads-up and birthday bubbles are accepted and record nothing. A birthday id
    // still has to be well formed: 65 characters or a space inside are refused.
    EXPECT_TRUE(reminder_action(f.app, "bday:friend_1", "dismiss", std::nullopt));
    EXPECT_EQ(reminder_action(f.app, "bday:" + std::string(65, 'a'), "done", std::nullopt).error(), "unknown reminder");
    EXPECT_EQ(reminder_action(f.app, "bday:a b", "done", std::nullopt).error(), "unknown reminder");
    // A break has no next time to skip, so "skip" on it is refused with the same error as an
    // unknown kind.
    EXPECT_EQ(reminder_action(f.app, "break:water", "skip", std::nullopt).error(), "unknown reminder");
    EXPECT_EQ(reminder_action(f.app, "break:nap", "done", std::nullopt).error(), "unknown reminder");
    EXPECT_EQ(reminder_action(f.app, "gone", "done", std::nullopt).error(), "unknown reminder");
    EXPECT_TRUE(f.history_actions().empty());

    // Skip is a switch: the second call takes the first one back. Neither call enters the history.
    ASSERT_TRUE(reminder_action(f.app, daily->id, "skip", std::nullopt));
    ASSERT_TRUE(reminder_action(f.app, daily->id, "skip", std::nullopt));
    EXPECT_FALSE(f.core().lock_state()->reminders.reminders[0].skip_next);

    ASSERT_TRUE(reminder_action(f.app, daily->id, "snooze", 0.0));  // at least a minute
    // Held to 120 minutes from now: 08:00 becomes 10:00. A one-time reminder gets a new date
    // instead of a snooze and stays enabled.
    ASSERT_TRUE(reminder_action(f.app, once->id, "snooze", 500.0));  // at most 120
    {
        auto state = f.core().lock_state();
        EXPECT_EQ(state->reminders.reminders[0].snooze_until, "2026-01-05T08:01:00Z");
        const auto& moved = state->reminders.reminders[1];
        EXPECT_EQ(moved.schedule.at, "2026-01-05T10:00");
        EXPECT_EQ(moved.snooze_until, std::nullopt);
        EXPECT_TRUE(moved.enabled);
    }

    // A small value that must come through unchanged, to show that a snooze touches the time of
    // its own kind alone.
    f.core().lock_state()->reminder_runtime.break_state.active_ms = {{"stretch", 5}};
    ASSERT_TRUE(reminder_action(f.app, "break:water", "snooze", std::nullopt));  // the setting: 10 minutes
    {
        auto state = f.core().lock_state();
        const auto& clocks = state->reminder_runtime.break_state;
        EXPECT_EQ(*clocks.snooze_until - f.clock.monotonic_now(), Duration{600s});
        // The snoozed kind is set to its full interval of 2 minutes, so it is due the moment the
        // snooze ends.
        EXPECT_EQ(clocks.active_ms.at("water"), 120'000u);
        EXPECT_EQ(clocks.active_ms.at("stretch"), 5u);
        EXPECT_EQ(state->reminders.history.front().title, "Water break");
        // The daily reminder, the one-time reminder and the water break were snoozed once each.
        EXPECT_EQ(state->reminders.stats.snoozed, 3u);
    }
    EXPECT_EQ(f.history_actions(), (std::vector<std::string>{"break:water snooze", once->id + " snooze",
                                                             daily->id + " snooze"}));
    // The water break stays away for the ten minutes, then comes at once.
    const auto breaks = [&] {
        // Keeps the breaks apart from the other reminders: the daily one, snoozed until 08:01,
        // comes up during these ticks as well.
        std::vector<std::string> ids;
        for (const auto& bubble : f.bubbles()) {
            if (bubble["id"].get<std::string>().starts_with("break:")) ids.push_back(bubble["id"]);
        }
        return ids;
    };
    f.ticks(599);
    EXPECT_TRUE(breaks().empty());
    // After 600 s stretch is due too, but 540 s overdue, while water went on from its full
    // interval and is 600 s overdue, so water comes first.
    f.ticks(1);
    EXPECT_EQ(breaks(), std::vector<std::string>{"break:water"});
}

TEST(ReminderCommands, DeleteAndClear) {
    Fixture f;
    auto saved = save_reminder(f.app, input_of("Tea", "interval"));
    ASSERT_TRUE(saved);
    {
        auto state = f.core().lock_state();
        // As if the reminder were already due and waiting to be shown. Deleting it has to take
        // this entry out as well.
        state->reminder_runtime.pending.push_back({saved->id, f.clock.monotonic_now()});
        state->overlays.overlays.clear();  // nothing can show it
        state->settings.break_buddy.notify_fallback = false;
        state->settings.break_buddy.enabled = false;
    }
    ASSERT_TRUE(delete_reminder(f.app, saved->id));
    EXPECT_EQ(delete_reminder(f.app, saved->id).error(), "reminder not found");
    // One second past the 1,800 s after which a waiting reminder is recorded as missed. An entry
    // left behind by the delete would show up in the history here.
    f.ticks(1801);
    EXPECT_TRUE(f.history_actions().empty());  // never recorded as missed
    f.core().lock_state()->reminders.history.push_back({"ts", "x", "t", "e", "done"});
    f.core().lock_state()->reminders.stats = {"2026-01-05", 1, 1, 0, 0};
    // Clears the list of events but leaves the day's counters alone.
    ASSERT_TRUE(clear_reminder_history(f.app));
    EXPECT_TRUE(f.history_actions().empty());
    EXPECT_EQ(f.core().lock_state()->reminders.stats.done, 1u);
}

TEST(TestCommands, ShowWithoutRecording) {
    Fixture f;
    {
        auto state = f.core().lock_state();
        state->settings.break_buddy.kinds = {false, false, false};
        state->settings.break_buddy.kinds.water = false;
    }
    // Without a kind, the test command goes round the three kinds in turn and starts again after
    // the last. It does so although all of them are switched off.
    for (const char* expected : {"try:break:stretch", "try:break:water", "try:break:eyes", "try:break:stretch"}) {
        ASSERT_TRUE(test_break_reminder(f.app, std::nullopt));
        EXPECT_EQ(f.bubbles().back()["id"], expected);
    }
    // Outside test mode a break needs a kind that is switched on.
    EXPECT_EQ(fire_break_reminder(f.app, std::nullopt, false).error(), "no reminder kinds enabled");
    ASSERT_TRUE(test_break_reminder(f.app, "water"));  // a disabled kind by name
    auto saved = save_reminder(f.app, input_of("Tea", "interval"));
    ASSERT_TRUE(saved);
    ASSERT_TRUE(test_reminder(f.app, saved->id));
    EXPECT_EQ(f.bubbles().back()["text"], "Tea");
    // A tried reminder is sent with 0 here, where a tried break or a heads-up has a number of
    // seconds.
    EXPECT_EQ(f.bubbles().back()["dismissSec"], 0);
    EXPECT_EQ(test_reminder(f.app, "gone").error(), "reminder not found");
    EXPECT_TRUE(f.history_actions().empty());
    EXPECT_EQ(f.core().lock_state()->reminders.stats.shown, 0u);
}

// The answer the stage page sends for a "Try" bubble carries the bubble's own id: whatever the
// person presses, a preview leaves the day's counters, the history and the schedules alone.
TEST(TestCommands, AnswersToAPreviewRecordNothing) {
    Fixture f;
    auto saved = save_reminder(f.app, input_of("Tea", "daily"));
    ASSERT_TRUE(saved);
    // Taken before any answer, to compare with at the end: snoozing a preview must not hold back
    // the real breaks.
    const auto before = f.core().lock_state()->reminder_runtime.break_state.snooze_until;
    for (const char* action : {"done", "snooze", "missed", "dismiss"}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(test_reminder(f.app, saved->id));
        // The id is read from the bubble, as the page does, not put together here. The "try:" in
        // front of it is what tells a preview from the real thing.
        const auto custom = f.bubbles().back()["id"].get<std::string>();
        ASSERT_TRUE(reminder_action(f.app, custom, action, 10.0));
        ASSERT_TRUE(test_break_reminder(f.app, "water"));
        const auto water = f.bubbles().back()["id"].get<std::string>();
        ASSERT_TRUE(reminder_action(f.app, water, action, 10.0));
    }
    // Being a preview does not excuse an unknown action.
    EXPECT_EQ(reminder_action(f.app, f.bubbles().back()["id"].get<std::string>(), "nap", std::nullopt).error(), "invalid action");
    auto state = f.core().lock_state();
    // The counters are not negative, so a sum of zero means that all four are zero.
    EXPECT_EQ(state->reminders.stats.done + state->reminders.stats.shown + state->reminders.stats.snoozed +
                  state->reminders.stats.missed,
              0u);
    EXPECT_TRUE(state->reminders.history.empty());
    EXPECT_EQ(state->reminders.reminders.front().snooze_until, std::nullopt);
    EXPECT_EQ(state->reminder_runtime.break_state.snooze_until, before);
}

// Put straight into the state by the tests, past save_reminder and its checks. It is for Monday to
// Friday, and the 5th of January these tests start on is a Monday.
CustomReminder stored_daily(std::string time, std::uint32_t lead = 0) {
    CustomReminder reminder = daily(std::move(time), {1, 2, 3, 4, 5});
    reminder.title = "Stand up";
    reminder.lead_min = lead;
    return reminder;
}

TEST(CustomHalf, DailyWithHeadsUpFiresOnceAndMovesOn) {
    // Two seconds before the heads-up, which is due at 09:00 less 5 minutes.
    Fixture f(at_utc("2026-01-05T08:54:58Z"));
    // Without this, breaks would add their own bubbles and upset the counts below.
    f.core().lock_state()->settings.break_buddy.enabled = false;
    f.core().lock_state()->reminders.reminders = {stored_daily("9:00", 5)};
    f.ticks(1);
    EXPECT_TRUE(f.bubbles().empty());
    f.ticks(1);  // 08:55:00
    ASSERT_EQ(f.bubbles().size(), 1u);
    EXPECT_EQ(f.bubbles()[0]["id"], "pre:r1");
    EXPECT_EQ(f.bubbles()[0]["title"], "In 5 min: Stand up");
    f.ticks(299);  // 08:59:59: no second heads-up, not due yet
    EXPECT_EQ(f.bubbles().size(), 1u);
    f.ticks(1);  // 09:00:00: pending and shown in the same tick
    ASSERT_EQ(f.bubbles().size(), 2u);
    EXPECT_EQ(f.bubbles()[1]["id"], "r1");
    // The heads-up left no entry; just the reminder itself is recorded.
    EXPECT_EQ(f.history_actions(), std::vector<std::string>{"r1 shown"});
    {
        auto state = f.core().lock_state();
        // The firing is stored with its time. This is what makes next_fire_time go on to tomorrow
        // although 09:00 stays within the hour allowed for late starts.
        EXPECT_EQ(state->reminders.reminders[0].last_fired_at, "2026-01-05T09:00:00Z");
        EXPECT_TRUE(state->reminder_runtime.pending.empty());
        EXPECT_EQ(utc_text(next_fire_time(state->reminders.reminders[0], f.clock.wall_now(), f.clock.time_zone(),
                                          state->reminder_runtime)),
                  "2026-01-06T09:00:00Z");
    }
    // Runs to 10:00:00, through that whole hour, to show that the reminder is not taken for a late
    // one and fired again.
    f.ticks(3600);
    EXPECT_EQ(f.bubbles().size(), 2u);
}

TEST(CustomHalf, TurkishHeadsUpRoundsMinutesUp) {
    // Well inside the five minutes before 09:00: a heads-up that could not come at 08:55 is still
    // given, with the time that is really left. Thirty seconds round up to one minute, not down to
    // zero.
    Fixture f(at_utc("2026-01-05T08:59:30Z"));
    {
        auto state = f.core().lock_state();
        state->settings.locale = "tr";
        state->reminders.reminders = {stored_daily("9:00", 5)};
    }
    // Called directly, because ticks() would first move the clock on a second.
    reminders_tick(f.app);
    ASSERT_EQ(f.bubbles().size(), 1u);
    EXPECT_EQ(f.bubbles()[0]["title"], "1 dk sonra: Stand up");
}

// Each start lies one second before the moment named, since the tick moves the clock first. A
// daily reminder may be up to an hour late. A one-time reminder may be up to twelve: 09:30 is
// shown until 21:29:59 and dropped at 21:30:00.
TEST(CustomHalf, LateStartsAndStaleOnceReminders) {
    struct Case {
        std::string name;
        std::string start;
        CustomReminder reminder;
        bool shown;
        bool enabled_after;
    };
    CustomReminder once;
    once.id = "o";
    once.schedule.kind = "once";
    once.schedule.at = "2026-01-05T09:30";
    const std::vector<Case> cases = {
        {"daily 09:59:59", "2026-01-05T09:59:58Z", stored_daily("9:00"), true, true},
        {"daily 10:00:00", "2026-01-05T09:59:59Z", stored_daily("9:00"), false, true},
        {"once 21:29:59", "2026-01-05T21:29:58Z", once, true, false},
        {"once 21:30:00", "2026-01-05T21:29:59Z", once, false, false},
    };
    for (const auto& c : cases) {
        Fixture f(at_utc(c.start));
        f.core().lock_state()->settings.break_buddy.enabled = false;
        f.core().lock_state()->reminders.reminders = {c.reminder};
        f.ticks(1);
        EXPECT_EQ(!f.bubbles().empty(), c.shown) << c.name;
        // A one-time reminder is switched off whether it was shown or came too late, so it is not
        // looked at again. A daily one stays on for its next day.
        EXPECT_EQ(f.core().lock_state()->reminders.reminders[0].enabled, c.enabled_after) << c.name;
        // A firing that was too old is passed over quietly, without an entry in the history.
        EXPECT_EQ(f.history_actions().empty(), !c.shown) << c.name;
    }
}

TEST(CustomHalf, SkippedPendingMissedAndBusy) {
    Fixture f(at_utc("2026-01-05T08:59:59Z"));
    // Both reminders are due at 09:00. This one is to be skipped; the other gets a second id so
    // the history can tell them apart.
    CustomReminder skipped = stored_daily("9:00", 5);
    skipped.skip_next = true;
    CustomReminder shown = stored_daily("9:00");
    shown.id = "r2";
    {
        auto state = f.core().lock_state();
        state->settings.break_buddy.enabled = false;
        state->reminders.reminders = {skipped, shown};
    }
    f.fullscreen = true;  // quiet while busy: pending waits without being tried
    f.ticks(1);
    EXPECT_TRUE(f.bubbles().empty());
    // The skip takes effect even while the person is busy. r2 is waiting at this point and has no
    // entry yet.
    EXPECT_EQ(f.history_actions(), std::vector<std::string>{"r1 skipped"});
    // A skip is used up by one firing.
    EXPECT_FALSE(f.core().lock_state()->reminders.reminders[0].skip_next);
    f.idle_ms = 10 * 60'000;  // idle time alone does not hold reminders back
    f.fullscreen = false;
    // Waiting time is counted on the monotonic clock: the hour asleep is twice the limit, yet r2
    // is still waiting after it.
    f.clock.suspend(std::chrono::hours{1});
    {
        auto state = f.core().lock_state();
        // No character and no fallback: from here on each try fails, and r2 can just wait until
        // its time is up.
        state->overlays.overlays.clear();
        state->settings.break_buddy.notify_fallback = false;
    }
    f.ticks(1800);  // pending for 1,800 s: not yet missed
    EXPECT_EQ(f.core().lock_state()->reminder_runtime.pending.size(), 1u);
    f.ticks(1);
    EXPECT_TRUE(f.core().lock_state()->reminder_runtime.pending.empty());
    EXPECT_EQ(f.history_actions(), (std::vector<std::string>{"r2 missed", "r1 skipped"}));
    EXPECT_EQ(f.core().lock_state()->reminders.stats.missed, 1u);
}

// A due reminder whose bubble the page did not take stays pending, uncounted, and is tried
// again every tick until it is shown; the test command reports the failure.
TEST(CustomHalf, ABubbleThePageNeverTookStaysPendingAndIsTriedAgain) {
    Fixture f(at_utc("2026-01-05T08:59:59Z"));
    f.core().lock_state()->settings.break_buddy.enabled = false;
    f.core().lock_state()->reminders.reminders = {stored_daily("9:00")};
    // Refused from the start, so the reminder becomes due and fails to show in the same tick.
    f.page_refuses("window stage-0-normal is gone");
    f.ticks(3);
    EXPECT_TRUE(f.bubbles().empty());
    EXPECT_TRUE(f.history_actions().empty());
    EXPECT_EQ(f.core().lock_state()->reminders.stats.shown, 0u);
    // Three ticks, one entry: a reminder that is already waiting is not queued a second time.
    EXPECT_EQ(f.core().lock_state()->reminder_runtime.pending.size(), 1u);
    EXPECT_THAT(f.analytics_names(), testing::Not(testing::Contains("reminder_fired")));
    // The person pressed a button and is waiting for a result, so the command hands on the reason
    // the bubble did not come.
    const auto tested = test_reminder(f.app, "r1");
    ASSERT_FALSE(tested);
    EXPECT_EQ(tested.error(), "window stage-0-normal is gone");

    f.page_refuses(std::nullopt);
    // A waiting reminder is shown on the very next tick, without the minute that a deferred break
    // waits.
    f.ticks(1);
    ASSERT_EQ(f.bubbles().size(), 1u);
    EXPECT_EQ(f.bubbles()[0]["id"], "r1");
    EXPECT_EQ(f.history_actions(), std::vector<std::string>{"r1 shown"});
    EXPECT_TRUE(f.core().lock_state()->reminder_runtime.pending.empty());
    // Shown once, it is no longer waiting and its time has been used, so no second bubble follows.
    f.ticks(5);
    EXPECT_EQ(f.bubbles().size(), 1u);
}

TEST(CustomHalf, IntervalKeepsToTheWindowAndSnoozeOverridesIt) {
    Fixture f(at_utc("2026-01-05T19:59:00Z"));  // a Monday
    CustomReminder interval;
    interval.id = "i";
    interval.title = "Walk";
    interval.schedule.kind = "interval";
    interval.schedule.every_min = 30;
    interval.active_hours_only = true;
    // With 30 minutes from here the first firing falls on 20:00, two hours after the window
    // closes.
    interval.created_at = "2026-01-05T19:30:00Z";
    {
        auto state = f.core().lock_state();
        state->settings.break_buddy.enabled = false;  // the window applies all the same
        state->settings.break_buddy.active_hours = {true, "09:00", "18:00"};
        state->reminders.reminders = {interval};
    }
    f.ticks(60);  // 20:00: due but outside the window
    EXPECT_TRUE(f.bubbles().empty());
    // One long step in place of 46,799 ticks. From 20:00:00 it ends at 08:59:59, one second before
    // the window opens.
    f.clock.advance(std::chrono::hours{13} - 1s);  // 08:59:59 next day
    reminders_tick(f.app);
    EXPECT_TRUE(f.bubbles().empty());
    // The held firing was not lost: it comes with the first second of the window.
    f.ticks(1);  // 09:00
    ASSERT_EQ(f.bubbles().size(), 1u);
    {
        auto state = f.core().lock_state();
        // Firing at 09:00 sets the next one a full interval of 30 minutes ahead.
        EXPECT_EQ(*state->reminder_runtime.interval_anchors.at("i"), at_utc("2026-01-06T09:30:00Z"));
        // Two hours after closing time. The person asked for this time expressly, so the window
        // does not apply to it.
        state->reminders.reminders[0].snooze_until = "2026-01-06T20:00:00Z";
    }
    f.clock.advance(std::chrono::hours{11} - 1s);
    reminders_tick(f.app);  // the anchor's firings are held by the window; 19:59:59
    EXPECT_EQ(f.bubbles().size(), 1u);
    f.ticks(1);  // 20:00: the snooze fires outside the window
    EXPECT_EQ(f.bubbles().size(), 2u);
    // A snooze is used up when it fires; left in place it would stay due.
    EXPECT_EQ(f.core().lock_state()->reminders.reminders[0].snooze_until, std::nullopt);
}

TEST(RemindersView, SnapshotCarriesNextFiringsAndTheNextBreak) {
    // 11:00 in Istanbul, so 12:00 local time is still to come today and is 09:00Z.
    Fixture f(at_utc("2026-01-05T08:00:00Z"), "Europe/Istanbul");
    auto saved = save_reminder(f.app, [] {
        ReminderInput input = input_of("Tea", "daily");
        input.schedule.time = "12:00";
        return input;
    }());
    ASSERT_TRUE(saved);
    {
        auto state = f.core().lock_state();
        // Counters left from yesterday. The view shows today's date with zeros, though no event
        // has yet started the new day.
        state->reminders.stats = {"2026-01-04", 5, 5, 5, 5};
        state->reminder_runtime.break_state.active_ms = {{"water", 61'000}};
    }
    const Value view = Value::parse(state_for_caller(f.app, "library"))["reminders"];
    EXPECT_EQ(view["reminders"][0]["nextAt"], "2026-01-05T09:00:00Z");
    EXPECT_EQ(view["stats"], (Value{{"day", "2026-01-05"}, {"shown", 0}, {"done", 0}, {"snoozed", 0}, {"missed", 0}}));
    EXPECT_EQ(view["nextBreak"], (Value{{"kind", "stretch"}, {"inMin", 1}}));  // water 59 s away is 1 too: a tie
    f.core().lock_state()->settings.break_buddy.enabled = false;
    // With the break buddy off the key is still there and holds null.
    EXPECT_EQ(Value::parse(state_for_caller(f.app, "library"))["reminders"]["nextBreak"], nullptr);
    // The view filled in nextAt without writing it into the stored reminder.
    EXPECT_EQ(f.core().lock_state()->reminders.reminders[0].next_at, std::nullopt);
}

}  // namespace
}  // namespace tumbleby
