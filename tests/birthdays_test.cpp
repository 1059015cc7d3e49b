// The user's birthday: the test for today, the age, the host, the per-stage payload and its
// timing, the commands, the housekeeping steps on the fake desktop and clock, and the whole
// day through the scripted harness.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/time_format.h"
#include "birthdays/birthdays.h"
#include "birthdays/wiring.h"
#include "core/app.h"
#include "core/hub.h"
#include "support/harness_run.h"
#include "support/stage_world.h"
#include "support/temp_dir.h"

namespace tumbleby::birthdays {
namespace {

using json::Value;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The name is fixed because the payload tests look for it; without a year no age can be worked out
// from the birthday.
MyBirthday born(std::uint32_t month, std::uint32_t day, std::optional<std::int32_t> year = std::nullopt) {
    return MyBirthday{month, day, year, "Ada"};
}

CivilTime date(int year, int month, int day) { return CivilTime{year, month, day}; }

TEST(BirthdayRules, TodayFollowsTheCalendarAndMovesTheTwentyNinthOfFebruaryInCommonYears) {
    struct Case {
        std::optional<MyBirthday> birthday;
        CivilTime today;
        bool expected;
    };
    // In a common year the 29th moves back to 28 February, not on to 1 March, and in a leap year
    // the 28th must stay an ordinary day, or the birthday would come twice. 2100 and 2000 cover
    // both sides of the century rule: divisible by 100 is common, by 400 is leap.
    const std::vector<Case> cases = {
        {std::nullopt, date(2026, 1, 1), false},
        {born(3, 14), date(2026, 3, 14), true},
        {born(3, 14), date(2026, 3, 15), false},
        {born(3, 14), date(2026, 4, 14), false},
        {born(2, 29), date(2027, 2, 28), true},
        {born(2, 29), date(2027, 3, 1), false},
        {born(2, 29), date(2028, 2, 28), false},
        {born(2, 29), date(2028, 2, 29), true},
        {born(2, 29), date(2100, 2, 28), true},   // not a leap year
        {born(2, 29), date(2000, 2, 28), false},  // a leap year
        {born(2, 28), date(2027, 2, 28), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_birthday_today(c.birthday, c.today), c.expected)
            << (c.birthday ? format_day(date(0, int(c.birthday->month), int(c.birthday->day))) : "none") << " on "
            << format_day(c.today);
    }
}

TEST(BirthdayRules, AGivenAgeOutsideOneTo130FallsBackToTheBirthYear) {
    struct Case {
        std::optional<std::int32_t> given;
        std::optional<std::int32_t> year;
        std::optional<std::int32_t> expected;
    };
    // An age within 1 to 130 wins over the birth year: 7 stays 7 although 1990 would give 36. The
    // age from the year has to pass the same range: 2026 - 1895 = 131 and 2026 - 2026 = 0 give
    // none, while 1896 gives 130.
    const std::vector<Case> cases = {
        {0, 1990, 36}, {131, 1990, 36}, {7, 1990, 7}, {130, std::nullopt, 130}, {0, std::nullopt, std::nullopt},
        {std::nullopt, 2026, std::nullopt}, {std::nullopt, 1895, std::nullopt}, {std::nullopt, 1896, 130},
        {-5, 2025, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(celebration_age(c.given, born(5, 5, c.year), 2026), c.expected)
            << c.given.value_or(-1) << " / " << c.year.value_or(-1);
    }
    EXPECT_EQ(celebration_age(std::nullopt, std::nullopt, 2026), std::nullopt);
}

TEST(BirthdayRules, TheHostIsThePrimaryTopStageThenItsFirstThenAnyThenAnOwnStage) {
    // Builds a label that no listed stage has, so a result from this callback can be told from a
    // stage that was already there.
    const auto own = [](const std::string& display) { return "own-" + display; };
    struct Case {
        std::vector<StageName> stages;
        std::optional<std::string> primary;
        std::optional<std::string> label;
        std::optional<std::string> own_display;
    };
    const StageName p_normal{"stage-0-normal", "display-1", "normal"};
    const StageName p_top{"stage-0-top", "display-1", "top"};
    const StageName s_normal{"stage-1-normal", "display-2", "normal"};
    // The first row lists the stages out of order on purpose, since sorted_stages has to put them
    // right before the choice. With no stage on the primary display another display's stage hosts.
    // With no primary known, the first in sorted order does. An own stage needs a display to stand
    // on, so the last row has no host at all.
    const std::vector<Case> cases = {
        {{s_normal, p_top, p_normal}, "display-1", "stage-0-top", std::nullopt},
        {{s_normal, p_normal}, "display-1", "stage-0-normal", std::nullopt},
        {{s_normal}, "display-1", "stage-1-normal", std::nullopt},
        {{s_normal, p_normal}, std::nullopt, "stage-0-normal", std::nullopt},
        {{}, "display-1", "own-display-1", "display-1"},
        {{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto choice = choose_host(sorted_stages(c.stages), c.primary, own);
        ASSERT_EQ(choice.has_value(), c.label.has_value()) << c.label.value_or("none");
        // The row without a host ends here; the lines below dereference the choice.
        if (!choice) continue;
        EXPECT_EQ(choice->label, *c.label);
        EXPECT_EQ(choice->own_display, c.own_display);
    }
    std::vector<DisplayInfo> displays(2);
    displays[0].id = "display-1";
    displays[1].id = "display-2";
    // With no display flagged as primary the first one counts; a flag on a later one overrides
    // that.
    EXPECT_EQ(primary_display(displays), "display-1");
    displays[1].primary = true;
    EXPECT_EQ(primary_display(displays), "display-2");
    EXPECT_EQ(primary_display({}), std::nullopt);
}

// On 14 March 2026, the user's birthday, with the birthday steps in the housekeeping loop.
struct CelebrationTest : test_support::StageWorld, ::testing::Test {
    // The clock is fixed at 10:00 on the birthday itself, far enough from midnight that the short
    // tests stay within the day. The base world is built first, so host and app exist when the
    // birthday steps are connected.
    CelebrationTest() : test_support::StageWorld(*parse_rfc3339("2026-03-14T10:00:00Z")) {
        connect_birthdays(host);
        // Takes the idle time from the fake desktop, so that set_idle in a test reaches the rule
        // that holds back the automatic start.
        app->neighbours.idle_millis = [this](App&) -> std::uint64_t {
            return static_cast<std::uint64_t>(desktop.since_last_input().count());
        };
        core().lock_state()->settings.birthday = born(3, 14, 1990);
    }

    platform::fake::FakeWindows& windows() { return platform.fake_windows_ref(); }
    // The qualified name is needed: a plain place() would find this method again and call itself
    // without end.
    void place(const std::string& id, const std::string& display, bool top) { test_support::StageWorld::place(id, display, top); }
    std::vector<Value> sent(const std::string& label) { return test_support::StageWorld::sent(label, kBirthdayEvent); }
    // Asking has effects: it marks the stage as one that listens, so later starts send to it
    // directly, and it hands out a waiting payload once. The order of these calls within a test
    // therefore matters.
    Value pending(const std::string& label) { return Value::parse(birthday_pending(*app, label)); }
    Value status() { return Value::parse(birthday_status(*app)); }
};

TEST_F(CelebrationTest, StagesThatAskedGetThePayloadAtOnceAndTheTopStageOfThePrimaryHosts) {
    auto monitors = *desktop.monitors();
    monitors.push_back(test_support::second_monitor());
    desktop.set_monitors(monitors);
    // The display list in the state has to be renewed before a character is placed on display-2.
    host->refresh_displays(*core().lock_state());
    place("a", "display-1", false);
    place("b", "display-1", true);
    place("c", "display-2", false);
    sync_all(*app, false);
    // Two pages have loaded and asked; the third has not yet.
    EXPECT_EQ(pending("stage-0-normal"), Value(nullptr));
    EXPECT_EQ(pending("stage-0-top"), Value(nullptr));

    ASSERT_TRUE(run_birthday_celebration(*app, true, 0));
    const auto top = sent("stage-0-top");
    const auto normal = sent("stage-0-normal");
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(top[0]["host"], true);
    EXPECT_EQ(normal[0]["host"], false);
    EXPECT_EQ(top[0]["durationMs"], 50000);
    EXPECT_EQ(top[0]["age"], 36);  // 0 is no age: the birth year gives it
    EXPECT_EQ(top[0]["name"], "Ada");
    EXPECT_EQ(top[0]["replay"], true);
    // The stages share one celebration and so one id; what differs between their payloads is the
    // host flag.
    EXPECT_EQ(top[0]["id"], normal[0]["id"]);
    EXPECT_EQ(top[0].size(), 6u);
    EXPECT_TRUE(sent("stage-1-normal").empty());
    EXPECT_EQ(windows().created().size(), 3u);  // no own stage

    // The late page asks 40 s in and plays what is left less 3 s; once only.
    clock.advance(seconds(40));
    // The celebration ends 53 s after its start: 50 s of play and 3 s more. At 40 s there are 13 s
    // left, and less the 3 s that makes 10000 ms. The host was settled at the start, so a late
    // stage does not become one.
    const Value late = pending("stage-1-normal");
    EXPECT_EQ(late["durationMs"], 10000);
    EXPECT_EQ(late["host"], false);
    EXPECT_EQ(pending("stage-1-normal"), Value(nullptr));
    // A stage reached at the start never gets it again, even when it asks.
    EXPECT_EQ(pending("stage-0-normal"), Value(nullptr));

    // A new start replaces the running one: a new id, pending filled anew.
    ASSERT_TRUE(run_birthday_celebration(*app, true, std::nullopt));
    // Events pile up over both starts, so back() picks the one from the second start.
    EXPECT_NE(sent("stage-0-top").back()["id"], top[0]["id"]);
    EXPECT_EQ(sent("stage-1-normal").back()["durationMs"], 50000);  // it asked, so it listens now
}

TEST_F(CelebrationTest, AStageThatAsksTooLateOrAfterALoadGetsNothing) {
    place("a", "display-1", false);
    sync_all(*app, false);
    ASSERT_TRUE(run_birthday_celebration(*app, true, std::nullopt));
    EXPECT_TRUE(sent("stage-0-normal").empty());  // its page had not asked yet
    clock.advance(seconds(46));  // 7 s left: under 8 s
    // Too late for a payload, but the question still registers the stage, which the next start
    // depends on.
    EXPECT_EQ(pending("stage-0-normal"), Value(nullptr));

    ASSERT_TRUE(run_birthday_celebration(*app, true, std::nullopt));
    EXPECT_EQ(sent("stage-0-normal").size(), 1u);  // it asked before, so it got this one at once
    // The page reloads: it must ask again, and a celebration under way is not pending for it.
    host->stage_ready("stage-0-normal");
    ASSERT_TRUE(run_birthday_celebration(*app, true, std::nullopt));
    EXPECT_EQ(sent("stage-0-normal").size(), 1u);
    clock.advance(seconds(1));
    // One second in, 52 s are left of the 53, and less the closing 3 s that is 49000 ms. The start
    // above stayed pending because the reload had cleared the stage's registration.
    EXPECT_EQ(pending("stage-0-normal")["durationMs"], 49000);
}

TEST_F(CelebrationTest, WithoutAnyStageAnOwnTopStageIsMadeAndRemovedAtTheEnd) {
    core().lock_state()->birthday.celebrated_on = "2026-03-14";  // no automatic start after the end
    ASSERT_TRUE(run_birthday_celebration(*app, false, std::nullopt));
    ASSERT_TRUE(windows().exists("stage-0-top"));
    EXPECT_TRUE(windows().window("stage-0-top")->spec.keep_above);
    // The page of a stage that was just made has not asked yet, so its payload waits until
    // pending() fetches it.
    EXPECT_TRUE(sent("stage-0-top").empty());
    EXPECT_EQ(status()["playing"], true);
    const Value own = pending("stage-0-top");
    EXPECT_EQ(own["host"], true);
    EXPECT_EQ(own["replay"], false);
    EXPECT_EQ(own["durationMs"], 50000);

    // Each tick is one second. After 52 of them the 53 s are not over and the window must stay;
    // the next tick reaches the end, and the housekeeping step removes the window and clears
    // own_display.
    ticks(52);
    EXPECT_TRUE(windows().exists("stage-0-top"));
    ticks(1);
    EXPECT_FALSE(windows().exists("stage-0-top"));
    EXPECT_EQ(status()["playing"], false);
    EXPECT_FALSE(core().lock_state()->celebration.own_display);
}

TEST_F(CelebrationTest, HiddenCharactersOrNoDisplayRefuseAndChangeNothing) {
    core().lock_state()->manual_hidden = true;
    EXPECT_EQ(run_birthday_celebration(*app, true, std::nullopt).error(), "Characters are hidden right now.");
    {
        auto state = core().lock_state();
        state->manual_hidden = false;
        state->auto_hidden = true;
        state->settings.locale = "tr";
    }
    EXPECT_EQ(run_birthday_celebration(*app, true, std::nullopt).error(), "Karakterler şu an gizli.");
    {
        auto state = core().lock_state();
        state->auto_hidden = false;
        state->displays.clear();
    }
    // The locale is still Turkish, yet this message stays as it is: it is not translated.
    EXPECT_EQ(run_birthday_celebration(*app, true, std::nullopt).error(), "no display");
    // A refusal must leave no trace: with an end time set, the status would count as playing with
    // nothing on screen.
    EXPECT_FALSE(core().lock_state()->celebration.ends_at);
    EXPECT_TRUE(windows().created().empty());
}

TEST_F(CelebrationTest, TheAutomaticStartWaitsForSixSecondsAFullscreenAppAndAnIdleUserAndComesOnceADay) {
    place("a", "display-1", true);
    sync_all(*app, false);
    // Compares the whole object, so an added or missing field fails as well.
    EXPECT_EQ(status(), Value::parse(R"({"today":"2026-03-14","isToday":true,"celebratedToday":false,"playing":false})"));
    // One second short of the six the session needs before a celebration may start by itself.
    ticks(5);
    EXPECT_EQ(status()["playing"], false);

    desktop.set_fullscreen(true);
    // The six seconds are over by now, at 9 s, so it is the fullscreen app alone that holds the
    // start back.
    ticks(4);
    EXPECT_EQ(status()["playing"], false);
    desktop.set_fullscreen(false);
    desktop.set_idle(milliseconds(120'000));
    ticks(4);
    EXPECT_EQ(status()["playing"], false);
    // The limit is exact: 120000 ms without input counts as idle, one millisecond less does not. A
    // start that was held back is not lost; it comes once the obstacles are gone.
    desktop.set_idle(milliseconds(119'999));
    ticks(2);
    EXPECT_EQ(status()["playing"], true);
    // The day is marked at the start, while the celebration still plays, and not at its end.
    EXPECT_EQ(status()["celebratedToday"], true);
    EXPECT_EQ(core().lock_state()->birthday.celebrated_on, "2026-03-14");

    // Runs past the 53 s, so the celebration is over; the two minutes after it show that the
    // marked day blocks another automatic start.
    ticks(60);
    EXPECT_EQ(status()["playing"], false);
    ticks(120);
    EXPECT_EQ(status()["playing"], false);  // not again the same day
}

TEST_F(CelebrationTest, AFailedAutomaticStartStillMarksTheDay) {
    // Both lists are emptied, the one in the state and the one on the fake desktop, so that a
    // refresh of the displays finds none to bring back.
    core().lock_state()->displays.clear();
    desktop.set_monitors({});
    // Eight seconds pass the six-second wait, so a start was due and failed for want of a display.
    // The day is marked all the same, which keeps the housekeeping loop from trying again.
    ticks(8);
    EXPECT_EQ(core().lock_state()->birthday.celebrated_on, "2026-03-14");
    EXPECT_FALSE(core().lock_state()->celebration.ends_at);
}

TEST_F(CelebrationTest, TheTrayMenuIsRebuiltOnANewDayOnceTheSessionRuns) {
    int rebuilt = 0;
    app->neighbours.refresh_tray = [&](App&) { ++rebuilt; };
    // Without a birthday no celebration gets in the way, and the rebuild is shown to depend on the
    // day changing, not on a birthday.
    core().lock_state()->settings.birthday.reset();
    ticks(1);
    EXPECT_EQ(rebuilt, 0);  // the first pass sees the day, but the session is too young
    // From 10:00 this leads to just past 23:00, still 14 March. The session is old enough by now,
    // but the day is the same, so nothing is rebuilt.
    clock.advance(std::chrono::hours(13));
    ticks(1);
    EXPECT_EQ(rebuilt, 0);
    clock.advance(std::chrono::hours(1));  // past midnight
    ticks(1);
    EXPECT_EQ(rebuilt, 1);
    // The new day is remembered after one rebuild; without that the menu would be rebuilt on each
    // pass.
    ticks(1);
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(CelebrationTest, TheTrayEntryReplaysTheCelebration) {
    install_birthday_menu(*app);
    // No character has been placed, so the replay also has to make its own stage, and a
    // celebration from the tray is flagged as a replay even on the birthday itself.
    app->neighbours.handle_menu_action(*app, "tray|birthday");
    ASSERT_TRUE(windows().exists("stage-0-top"));
    EXPECT_EQ(pending("stage-0-top")["replay"], true);
}

// ---- the whole day through the scripted harness

using test_support::HarnessRun;
using test_support::invoke;
using test_support::run_harness;

// Keeps the order of the output, which callers need when they take the last match.
std::vector<Value> lines_with(const HarnessRun& run, std::string_view key) {
    std::vector<Value> found;
    for (const auto& line : run.lines) {
        if (line.contains(key)) found.push_back(line);
    }
    return found;
}

TEST(BirthdayHarness, ABirthdayTodayStartsOneCelebrationOnThePrimaryAndEndsItAndASecondStartLeavesItBe) {
    const test_support::TempDir dir;
    // Written before the run, so that the program finds the birthday when it loads its settings.
    test_support::write_text(dir.path() / "settings.json",
                             R"({"birthday": {"month": 3, "day": 14, "year": 2000, "name": "Ada"}, "locale": "en"})");
    const std::vector<std::string> options = {"--desktop", "--now", "2026-03-14T20:00:00Z"};
    const Value tick = {{"tick", 1}};
    // The script counts from the session's start: status at 5 s, the automatic start at 6 s, then
    // 52 ticks to 58 s, and one more to the end at 59 s. Moving a tick shifts the statuses checked
    // below to the wrong side of a boundary.
    std::vector<Value> script = {{{"tick", 5}}, invoke("birthday_status")};
    script.push_back(tick);
    script.push_back(invoke("birthday_pending", Value::object(), "stage-0-top"));
    script.push_back({{"tick", 52}});
    script.push_back(invoke("birthday_status"));
    script.push_back(tick);
    script.push_back(invoke("birthday_status"));
    script.push_back({{"advance_ms", 4 * 3600 * 1000}});  // past midnight
    script.push_back(tick);
    script.push_back(invoke("quit_app"));
    const HarnessRun first = run_harness(dir.path(), script, options);

    const auto statuses = first.replies("birthday_status");
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0]["value"]["playing"], false);  // 5 s in
    EXPECT_EQ(statuses[1]["value"]["playing"], true);   // 58 s in: 52 s after the start
    EXPECT_EQ(statuses[2]["value"]["playing"], false);  // 53 s after it
    const Value payload = first.reply("birthday_pending")["value"];
    EXPECT_EQ(payload["host"], true);
    EXPECT_EQ(payload["age"], 26);
    EXPECT_EQ(payload["durationMs"], 50000);
    EXPECT_THAT(first.errors, testing::HasSubstr("] birthday: celebration (today, 0 stage(s), own stage)"));
    EXPECT_THAT(first.errors, testing::HasSubstr("] stage stage-0-top created on display-1"));

    // Between the stage's making and its end, and then at midnight: what the output shows, in order.
    std::vector<std::string> story;
    bool tray_after_last_status = false;
    for (const auto& line : first.lines) {
        if (line.contains("window_created") && line["window_created"]["label"] == "stage-0-top") story.push_back("created");
        // Destroyed windows are not filtered by label, so the unexpected end of another window
        // would break the sequence below.
        if (line.contains("window_destroyed")) story.push_back("destroyed " + line["window_destroyed"].get<std::string>());
        if (line.contains("tray")) tray_after_last_status = true;
        if (line.contains("reply") && line["reply"] == "birthday_status") {
            story.push_back("status");
            // Cleared at each status, so the flag ends up true only if a tray line follows the
            // last one. The jump past midnight comes after that status in the script.
            tray_after_last_status = false;
        }
    }
    EXPECT_THAT(story, testing::ElementsAre("status", "created", "status", "destroyed stage-0-top", "status"));
    EXPECT_TRUE(tray_after_last_status) << "the day change past midnight rebuilds the tray";
    // The date is saved in the data folder, and that is what the second run below has to go by.
    EXPECT_EQ(test_support::read_json(dir.path() / "birthday.json")["celebratedOn"], "2026-03-14");

    // Same folder, an hour later on the same day. Thirty ticks are well past the six-second wait,
    // so the saved date is what prevents a second celebration.
    const HarnessRun second = run_harness(dir.path(), {{{"tick", 30}}, invoke("birthday_status"), invoke("quit_app")},
                                          {"--desktop", "--now", "2026-03-14T21:00:00Z"});
    EXPECT_EQ(second.reply("birthday_status")["value"],
              Value::parse(R"({"today":"2026-03-14","isToday":true,"celebratedToday":true,"playing":false})"));
    EXPECT_THAT(second.errors, testing::Not(testing::HasSubstr("birthday: celebration")));
    EXPECT_TRUE(lines_with(second, "window_destroyed").empty());
}

// The tray asks the same birthday rule as the status: a 29 February birthday has its replay
// item, third, on 28 February of a common year, and on the 29th, not the 28th, of a leap year.
TEST(BirthdayHarness, TheTrayOffersTheReplayOnTheDayTheStatusCallsTheBirthday) {
    struct Case {
        const char* now;
        bool birthday;
    };
    for (const Case& c : {Case{"2027-02-28T12:00:00Z", true}, Case{"2027-03-01T12:00:00Z", false},
                          Case{"2028-02-28T12:00:00Z", false}, Case{"2028-02-29T12:00:00Z", true}}) {
        // A new folder for each date, so that nothing saved by the run before can affect this one.
        const test_support::TempDir dir;
        test_support::write_text(dir.path() / "settings.json",
                                 R"({"birthday": {"month": 2, "day": 29, "year": 2000, "name": "Ada"}, "locale": "en"})");
        const HarnessRun run = run_harness(dir.path(), {invoke("birthday_status"), invoke("quit_app")},
                                           {"--desktop", "--now", c.now});
        EXPECT_EQ(run.reply("birthday_status")["value"]["isToday"], c.birthday) << c.now;
        const auto trays = lines_with(run, "tray");
        ASSERT_FALSE(trays.empty()) << c.now;
        std::vector<std::string> ids;
        // Separators come as plain strings and become "-"; an item without an id becomes an empty
        // entry, so positions in the list still match the menu.
        for (const auto& item : trays.back()["tray"]["menu"]) ids.push_back(item.is_string() ? "-" : item.value("id", ""));
        if (c.birthday) {
            // Guards the step to begin() + 4 below, which would run past the end of a shorter
            // menu.
            ASSERT_GE(ids.size(), 4u) << c.now;
            EXPECT_THAT(std::vector(ids.begin(), ids.begin() + 4),
                        testing::ElementsAre("tray|open", "tray|reminders", "tray|birthday", "-"))
                << c.now;
        } else {
            EXPECT_THAT(ids, testing::Not(testing::Contains("tray|birthday"))) << c.now;
        }
    }
}

}  // namespace
}  // namespace tumbleby::birthdays
