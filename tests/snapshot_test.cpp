#include "snapshot/snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace tumbleby {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A small program state with a signed-in account, one reminder and one character.
struct StateFixture {
    std::string mode = "edit";
    std::vector<OverlayInstance> overlays;
    AppSettings settings = default_settings();
    std::vector<DisplayEntry> displays;
    AccountState account{"secret-token", "u1", "a@b.c", "ann", false};
    InstallFile install{"id-1", "2026-01-01T00:00:00.000Z", false, 3};
    std::string version = "0.3.16";
    std::vector<std::string> shortcut_errors;
    UpdateState update;
    RemindersFile reminders;
    std::vector<Announcement> announcements;
    std::vector<std::string> active;
    std::vector<std::string> overridden;
    std::optional<WallTime> next_fire;
    std::map<std::string, std::uint32_t, std::less<>> minutes{{"stretch", 12}, {"water", 5}, {"eyes", 5}};
    LocalTime now;

    StateFixture() {
        now.year = 2026;
        now.month = 3;
        now.day = 14;
        OverlayInstance overlay;
        overlay.id = "o1";
        overlay.size = 180;
        overlays.push_back(overlay);
        CustomReminder reminder = default_custom_reminder();
        reminder.id = "r1";
        reminder.next_at = "2020-01-01T00:00:00Z";
        reminders.reminders.push_back(reminder);
    }

    StateSnapshot build() {
        return build_state_snapshot(SnapshotSource{
            mode, false, false, overlays, settings, displays, account, 7, install, version, true,
            shortcut_errors, update, reminders, announcements, active, overridden,
            [this](const CustomReminder&) { return next_fire; },
            [this](std::string_view kind) { return minutes.find(kind)->second; }, now});
    }
};

TEST(Snapshot, TheTokenReachesOnlyTheLibrarysOwnRequest) {
    StateFixture f;
    struct Case {
        const char* what;
        std::optional<std::string_view> get_state_caller;  // none: the event
        bool token;
    };
    const Case cases[] = {
        {"event", std::nullopt, false},
        {"get_state from the library", "library", true},
        {"get_state from a stage", "stage-0-normal", false},
        {"another spelling", "Library", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateSnapshot snapshot = f.build();
        if (c.get_state_caller) {
            withhold_token_unless_library(snapshot, *c.get_state_caller);
        } else {
            withhold_token_for_event(snapshot);
        }
        const std::string text = write_state_snapshot(snapshot);
        EXPECT_EQ(text.find("secret-token") != std::string::npos, c.token);
        EXPECT_THAT(text, HasSubstr(R"("userId":"u1","email":"a@b.c","username":"ann","isAnonymous":false})"));
    }
    EXPECT_EQ(f.account.token, "secret-token") << "the state keeps its token";
}

TEST(Snapshot, KeysComeInTheirOrderAndTheFormIsCompact) {
    StateFixture f;
    const std::string text = write_state_snapshot(f.build());
    std::size_t at = 0;
    for (const char* key : {"mode", "hidden", "allPaused", "overlays", "settings", "displays", "account",
                            "accountRev", "installId", "appVersion", "firstRun", "shortcutErrors", "update",
                            "distribution", "reminders", "announcements", "autoHidden"}) {
        const std::string quoted = std::string("\"") + key + "\":";
        at = text.find(quoted, at);
        ASSERT_NE(at, std::string::npos) << key;
    }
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
    struct Case {
        std::vector<std::string> active;
        std::vector<std::string> overridden;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"meeting"}, {}, "meeting"},
        {{"meeting"}, {"meeting"}, std::nullopt},
        {{"fullscreen", "meeting"}, {}, "meeting"},
        {{"fullscreen", "meeting"}, {"meeting"}, "fullscreen"},
        {{"projecting"}, {}, "projecting"},
        {{}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        StateFixture f;
        f.active = c.active;
        f.overridden = c.overridden;
        StateSnapshot snapshot = f.build();
        EXPECT_EQ(snapshot.auto_hidden, c.expected);
        EXPECT_FALSE(snapshot.hidden) << "hidden is the user's own choice only";
    }
}

TEST(Snapshot, TheNextBreakIsTheSoonestEnabledKind) {
    struct Case {
        const char* what;
        bool enabled;
        BreakKinds kinds;
        std::map<std::string, std::uint32_t, std::less<>> minutes;
        std::optional<NextBreak> expected;
    };
    const Case cases[] = {
        {"tie keeps the earlier", true, {}, {{"stretch", 12}, {"water", 5}, {"eyes", 5}}, NextBreak{"water", 5}},
        {"disabled", false, {}, {{"stretch", 1}, {"water", 1}, {"eyes", 1}}, std::nullopt},
        {"water off", true, {true, false, true}, {{"stretch", 12}, {"water", 1}, {"eyes", 5}}, NextBreak{"eyes", 5}},
        {"all off", true, {false, false, false}, {{"stretch", 1}, {"water", 1}, {"eyes", 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateFixture f;
        f.settings.break_buddy.enabled = c.enabled;
        f.settings.break_buddy.kinds = c.kinds;
        f.minutes = c.minutes;
        EXPECT_EQ(f.build().reminders.next_break, c.expected);
    }
}

TEST(Snapshot, RemindersShowTodayAndTheirComputedNextFiring) {
    StateFixture f;
    f.reminders.stats = ReminderStats{"2026-03-13", 4, 1, 1, 0};
    StateSnapshot yesterday = f.build();
    EXPECT_EQ(yesterday.reminders.stats, (ReminderStats{"2026-03-14", 0, 0, 0, 0}));
    EXPECT_EQ(yesterday.reminders.reminders.front().next_at, std::nullopt) << "nothing planned: null";
    EXPECT_EQ(f.reminders.stats.shown, 4u) << "the stored record is not changed";

    f.reminders.stats.day = "2026-03-14";
    f.next_fire = WallTime{std::chrono::seconds{1773489600}} + std::chrono::milliseconds(750);
    StateSnapshot today = f.build();
    EXPECT_EQ(today.reminders.stats.shown, 4u);
    EXPECT_EQ(today.reminders.reminders.front().next_at, "2026-03-14T12:00:00Z");
}

}  // namespace
}  // namespace tumbleby
