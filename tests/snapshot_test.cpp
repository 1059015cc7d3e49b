/*
 * Checks how the core state becomes a snapshot and then JSON text. A fixture holds a small state
 * with a fixed version and date; a test alters that state, builds a snapshot from it and compares
 * fields or the written text. Reminder firing times take a second step after the build, which
 * fills them into the finished snapshot from a given time and zone.
 */
#include "core/snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tumbleby {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A small program state with a signed-in account, one reminder and one character.
struct StateFixture {
    CoreState state;
    std::string version = "0.3.16";
    std::string today = "2026-03-14";

    StateFixture() {
        state.account = AccountState{"secret-token", "u1", "a@b.c", "ann", false};
        state.account_rev = 7;
        state.install = InstallFile{"id-1", "2026-01-01T00:00:00.000Z", false, 3};
        state.first_run = true;
        state.settings = default_settings();
        OverlayInstance overlay;
        overlay.id = "o1";
        overlay.size = 180;
        state.overlays.overlays.push_back(overlay);
        CustomReminder reminder = default_custom_reminder();
        reminder.id = "r1";
        // A stored value must be present here: the last test expects null after scheduling, which
        // would prove nothing if this field had been empty from the start.
        reminder.next_at = "2020-01-01T00:00:00Z";
        state.reminders.reminders.push_back(reminder);
    }

    // Reads the state afresh on each call, so a test can change it between builds. The date is
    // passed in, which keeps results independent of the real day.
    StateSnapshot build() { return build_state_snapshot(state, version, today); }
};

TEST(Snapshot, KeysComeInTheirOrderAndTheFormIsCompact) {
    StateFixture f;
    const std::string text = write_state_snapshot(f.build());
    std::size_t at = 0;
    for (const char* key : {"mode", "hidden", "allPaused", "overlays", "settings", "displays", "account",
                            "accountRev", "installId", "appVersion", "firstRun", "shortcutErrors", "update",
                            "distribution", "reminders", "announcements", "autoHidden"}) {
        const std::string quoted = std::string("\"") + key + "\":";
        // Searching from the previous key's position enforces the order: a key written too early
        // is not found again and gives npos. The opening quote keeps "hidden" from matching inside
        // "autoHidden".
        at = text.find(quoted, at);
        ASSERT_NE(at, std::string::npos) << key;
    }
    // This covers values as well as separators, so a fixture text containing a space would fail it
    // too.
    EXPECT_THAT(text, Not(HasSubstr(" ")));
    EXPECT_THAT(text, HasSubstr(R"("displays":[])"));
    EXPECT_THAT(text, HasSubstr(R"("accountRev":7,"installId":"id-1","appVersion":"0.3.16","firstRun":true)"));
    EXPECT_THAT(text, HasSubstr(R"("distribution":"direct")"));
    EXPECT_THAT(text, HasSubstr(R"("update":{"available":false,"version":null,"notes":null,"progress":null,"error":null,"store":false})"));
    EXPECT_THAT(text, HasSubstr(R"("size":180.0)"));
    EXPECT_THAT(text, Not(HasSubstr("countdown"))) << "a character without countdown has no key";
    EXPECT_THAT(text, Not(HasSubstr("wallpaperOriginal")));
}

TEST(Snapshot, AutoHiddenNamesTheFirstReasonThatApplies) {
    using enum AutoHideReason;
    struct Case {
        std::vector<AutoHideReason> active;
        std::vector<AutoHideReason> overridden;
        std::optional<std::string> expected;
    };
    // With fullscreen and meeting both active, meeting wins although listed second, so list order
    // does not decide. Overriding meeting lets fullscreen through; overriding the sole reason
    // leaves none.
    const Case cases[] = {
        {{meeting}, {}, "meeting"},
        {{meeting}, {meeting}, std::nullopt},
        {{fullscreen, meeting}, {}, "meeting"},
        {{fullscreen, meeting}, {meeting}, "fullscreen"},
        {{projecting}, {}, "projecting"},
        {{}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        StateFixture f;
        f.state.auto_hide = {c.active, c.overridden};
        f.state.manual_hidden = false;
        StateSnapshot snapshot = f.build();
        EXPECT_EQ(snapshot.auto_hidden, c.expected);
        EXPECT_FALSE(snapshot.hidden) << "hidden is the user's own choice only";
    }
}

TEST(Snapshot, RemindersShowTodayAndTheirComputedNextFiring) {
    StateFixture f;
    // The counts belong to the day before the fixture's date, so the build must give zeros under
    // the new day.
    f.state.reminders.stats = ReminderStats{"2026-03-13", 4, 1, 1, 0};
    StateSnapshot yesterday = f.build();
    EXPECT_EQ(yesterday.reminders.stats, (ReminderStats{"2026-03-14", 0, 0, 0, 0}));
    EXPECT_EQ(f.state.reminders.stats.shown, 4u) << "the stored record is not changed";

    f.state.reminders.stats.day = "2026-03-14";
    EXPECT_EQ(f.build().reminders.stats.shown, 4u);

    // The stored next firing is never shown: it is computed, here for a disabled reminder.
    f.state.reminders.reminders.front().enabled = false;
    // Scheduling works on a built snapshot, and the reminder must be disabled before both steps.
    StateSnapshot scheduled = f.build();
    const auto zone = named_time_zone("UTC");
    fill_reminder_schedule(scheduled, f.state, WallTime{std::chrono::seconds{1773489600}}, *zone);
    EXPECT_EQ(scheduled.reminders.reminders.front().next_at, std::nullopt) << "nothing planned: null";
    EXPECT_EQ(scheduled.reminders.next_break, std::nullopt) << "the break buddy is off by default";
}

}  // namespace
}  // namespace tumbleby
