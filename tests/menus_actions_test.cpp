// What a click in the tray menu or a character's context menu does, on the fake desktop with a
// fake clock: the state it changes, the events it sends to which stage, the library views it
// opens, and the ids it ignores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus/menu_actions.h"
#include "platform/fake/awareness.h"
#include "stage/host.h"
#include "support/fake_app.h"

namespace tumbleby::menus {
namespace {

using json::Value;

// 2026-06-15, 12:00 UTC: a summer day.
constexpr std::chrono::seconds kSummerDay{1781524800};
// 2026-12-20, 12:00 UTC: a winter day.
constexpr std::chrono::seconds kWinterDay{1797768000};

// Size 180, opacity 1 and speed 1 are the starting values the cases below compare with when a
// click is refused. The display id has to match the one SetUp registers, and `top` picks the
// layer, which decides the stage that receives the character's events.
OverlayInstance placed(std::string id, bool top = true) {
    OverlayInstance overlay;
    overlay.id = std::move(id);
    overlay.source.slug = "pal";
    overlay.source.name = "Pal";
    overlay.source.origin = "builtin";
    overlay.source.character = Value::parse(R"({"behaviors":[{"type":"gravity"}]})");
    overlay.display_id = "display-7";
    overlay.size = 180;
    overlay.opacity = 1;
    overlay.speed = 1;
    overlay.always_on_top = top;
    overlay.created_at = "2026-01-01T00:00:00.000Z";
    return overlay;
}

// Leaves remind and progress unset: the countdown test needs both to start off, so that its first
// click on each turns it on.
Countdown board() {
    Countdown countdown;
    countdown.preset = "newyear";
    countdown.date = "2000-01-01";
    countdown.time = "00:00";
    countdown.repeat = "yearly";
    countdown.display = "board";
    return countdown;
}

// The desktop the stage host watches; a base before the app, so that it outlives the host.
struct WatchedDesktop {
    platform::fake::FakeDesktop desktop;
};

// Runs the real menu actions and stage host on the fake app, with two neighbour hooks replaced by
// recorders. Character a stands on the top layer and b on the normal one, so a test can tell the
// two stages apart. Bases are built left to right and destroyed right to left, so the order of
// this list is what keeps the desktop alive longer than the app.
struct MenuActionsTest : ::testing::Test, WatchedDesktop, test_support::FakeApp {
    MenuActionsTest() : FakeApp(WallTime{kSummerDay}) {}

    // One entry for each tray refresh. Read with `syncs`, it separates a real settings change,
    // which raises both, from a refused one, which raises only this.
    std::vector<std::string> trays_refreshed;
    int syncs = 0;

    void SetUp() override {
        // The installs come before the hooks are replaced, so nothing they put into the neighbours
        // can overwrite the recorders.
        install_menu_actions(*app);
        stage::install_stage_host(*app, desktop.awareness());
        app->neighbours.refresh_tray = [this](App&) { trays_refreshed.push_back("refresh"); };
        app->neighbours.sync_stages = [this](App&) { ++syncs; };
        // One window for each layer of the single display. The event tests expect exactly these
        // labels as receivers.
        for (const char* label : {"stage-0-top", "stage-0-normal"}) {
            platform::WindowSpec spec;
            spec.label = label;
            ASSERT_TRUE(platform.windows().create(spec));
        }
        // The guard lives until SetUp returns, so the settings, the display and the characters are
        // put in place under one lock.
        auto state = core().lock_state();
        state->settings.locale = "en";
        state->displays = {DisplayInfo{"display-7", "Screen", true, 0, 0, 1920, 1080, 0, 0, 1920, 1080, 1.0}};
        state->overlays.overlays = {placed("a"), placed("b", false)};
    }

    // Sends an id through the same hook the menus use. Tests let go of the state lock before they
    // click, either at the end of the statement or by closing a block, since the handler has to
    // reach the same state.
    void click(const std::string& id) { app->neighbours.handle_menu_action(*app, id); }
    // Returns a copy, so the result can be examined after the lock is gone. An unknown id marks
    // the test as failed and yields a default overlay, but the test runs on, because ADD_FAILURE
    // does not stop it.
    OverlayInstance overlay(const std::string& id) {
        auto state = core().lock_state();
        for (const auto& o : state->overlays.overlays) {
            if (o.id == id) return o;
        }
        ADD_FAILURE() << "no " << id;
        return {};
    }
    // Joins label, name and payload of each event sent to a stage, in the order of sending, and
    // drops events to other windows. The payload is compared as text, so the order of its JSON
    // keys matters.
    std::vector<std::string> events() {
        std::vector<std::string> lines;
        for (const auto& event : platform.fake_transport_ref().emitted()) {
            if (event.label.starts_with("stage-")) lines.push_back(event.label + " " + event.name + " " + event.payload);
        }
        return lines;
    }
    // Reads the views from the events queued for the library, not from the transport. Other
    // pending events are skipped, and earlier entries stay in the list, so a test sees its views
    // in the order of the clicks.
    std::vector<std::string> library_views() {
        std::vector<std::string> views;
        for (const auto& event : core().lock_state()->library_pending) {
            if (event.event == "tumbleby://navigate") views.push_back(Value::parse(event.payload)["view"]);
        }
        return views;
    }
};

TEST_F(MenuActionsTest, CharacterChangesGoThroughTheEditingBody) {
    struct Case {
        std::string action;
        std::function<bool(const OverlayInstance&)> holds;
    };
    // Opacity comes in percent: 50 is stored as 0.5, and 500, which would be 5, ends at the upper
    // limit 1. A number must parse as a whole, so "2x" leaves the speed at 1 and does not become
    // 2. A toggle works only for the names it knows, which is why "opacity" changes nothing there,
    // and "cd|remind" does not create a countdown where none exists.
    const std::vector<Case> cases = {
        {"opacity|50", [](const auto& o) { return o.opacity == 0.5; }},
        {"opacity|500", [](const auto& o) { return o.opacity == 1; }},
        {"opacity|abc", [](const auto& o) { return o.opacity == 1; }},
        {"opacity|", [](const auto& o) { return o.opacity == 1; }},
        {"speed|1.5", [](const auto& o) { return o.speed == 1.5; }},
        {"speed|2x", [](const auto& o) { return o.speed == 1; }},
        {"size|small", [](const auto& o) { return o.size == 96; }},
        {"size|large", [](const auto& o) { return o.size == 320; }},
        {"size|whatever", [](const auto& o) { return o.size == 180; }},
        {"toggle|mirror", [](const auto& o) { return o.mirror; }},
        {"toggle|paused", [](const auto& o) { return o.paused; }},
        {"toggle|clickThrough", [](const auto& o) { return o.click_through; }},
        {"toggle|locked", [](const auto& o) { return o.locked; }},
        {"toggle|alwaysOnTop", [](const auto& o) { return !o.always_on_top; }},
        {"toggle|petMode", [](const auto& o) { return o.pet_mode; }},
        {"toggle|opacity", [](const auto& o) { return o.opacity == 1; }},
        {"toggle", [](const auto& o) { return !o.mirror; }},
        {"cd|quick|newyear", [](const auto& o) { return o.countdown && o.countdown->preset == "newyear"; }},
        {"cd|quick|weekend", [](const auto& o) { return o.countdown && o.countdown->preset == "weekend"; }},
        {"cd|quick|someday", [](const auto& o) { return !o.countdown; }},
        {"cd|remind", [](const auto& o) { return !o.countdown; }},
        {"cd|off", [](const auto& o) { return !o.countdown; }},
        {"cd", [](const auto& o) { return !o.countdown; }},
        {"title", [](const auto& o) { return o.opacity == 1 && !o.countdown; }},
    };
    for (const Case& c : cases) {
        // A fresh character for each case, so that a value set by one row cannot make a later row
        // pass or fail.
        core().lock_state()->overlays.overlays = {placed("a")};
        click("ov|a|" + c.action);
        EXPECT_TRUE(c.holds(overlay("a"))) << c.action;
    }
}

TEST_F(MenuActionsTest, CountdownActionsChangeACopyOfTheBoard) {
    // The board is written straight into the state, because the quick menu actions offer only
    // ready presets. Index 0 is character a from SetUp.
    core().lock_state()->overlays.overlays[0].countdown = board();
    click("ov|a|cd|remind");
    EXPECT_TRUE(overlay("a").countdown->remind);
    click("ov|a|cd|progress");
    EXPECT_TRUE(overlay("a").countdown->progress);
    click("ov|a|cd|display|badge");
    EXPECT_EQ(overlay("a").countdown->display, "badge");
    // A display the editing rules do not know leaves the board as it was.
    click("ov|a|cd|display|Board");
    EXPECT_EQ(overlay("a").countdown->display, "badge");
    // The second click turns the reminder off again. The preset is checked afterwards to show that
    // several edits in a row have kept the rest of the board.
    click("ov|a|cd|remind");
    EXPECT_FALSE(overlay("a").countdown->remind);
    EXPECT_EQ(overlay("a").countdown->preset, "newyear");
    click("ov|a|cd|off");
    EXPECT_FALSE(overlay("a").countdown);
}

TEST_F(MenuActionsTest, HatsAreCheckedByTheEditingRules) {
    // No built-in sprite has a head anchor yet, so no hat stays on.
    click("ov|a|acc|head|santa-hat");
    EXPECT_EQ(overlay("a").accessories.head, std::nullopt);
    // A click cannot put a hat on this character, as the lines above show, so the hat is written
    // directly. Otherwise "none" would have nothing to take off.
    core().lock_state()->overlays.overlays[0].accessories.head = "santa-hat";
    click("ov|a|acc|head|none");
    EXPECT_EQ(overlay("a").accessories.head, std::nullopt);
}

// The id carries no target value, so the handler flips what the state holds at the moment of the
// click: false, true, false.
TEST_F(MenuActionsTest, ATogglePlaysOnTheCurrentValue) {
    click("ov|a|toggle|locked");
    click("ov|a|toggle|locked");
    EXPECT_FALSE(overlay("a").locked);
    // An unknown character neither gets created by a click nor disturbs the other two.
    click("ov|nobody|toggle|locked");
    click("ov|nobody|cd|remind");
    EXPECT_EQ(core().lock_state()->overlays.overlays.size(), 2u);
}

// The last three clicks send nothing: an unknown character, a pet action without its name, and a
// stick fight with one part too many. ElementsAre wants the exact list in order, so an extra event
// would fail it.
TEST_F(MenuActionsTest, EventsGoToTheCharactersStage) {
    click("ov|a|pet|feed");
    click("ov|b|pet|duel");
    click("ov|b|size|custom");
    click("ov|a|stick");
    click("ov|b|clean");  // the top stage of its display, though it stands on the normal layer
    click("ov|nobody|pet|feed");
    click("ov|a|pet");
    click("ov|a|stick|now");
    EXPECT_THAT(events(), testing::ElementsAre(
                              R"(stage-0-top tumbleby://pet-action {"action":"feed","overlayId":"a"})",
                              R"(stage-0-normal tumbleby://pet-action {"action":"duel","overlayId":"b"})",
                              R"(stage-0-normal tumbleby://custom-size {"overlayId":"b"})",
                              R"(stage-0-top tumbleby://stick-fight {"overlayId":"a"})",
                              R"(stage-0-top tumbleby://weather-clean {"overlayId":"b"})"));
}

TEST_F(MenuActionsTest, WhileHiddenOnlyTheGamesAndCleaningWait) {
    // Round 0 hides by hand and round 1 automatically, with exactly one flag set each time, so
    // each flag is shown to hold back the events without help from the other.
    for (int way = 0; way < 2; ++way) {
        // The fake transport keeps what earlier rounds sent, so without this the second round
        // would see two feed events.
        platform.fake_transport_ref().clear_emitted();
        {
            auto state = core().lock_state();
            state->manual_hidden = way == 0;
            state->auto_hidden = way == 1;
        }
        click("ov|a|stick");
        click("ov|a|clean");
        click("ov|a|pet|feed");
        EXPECT_THAT(events(), testing::ElementsAre(R"(stage-0-top tumbleby://pet-action {"action":"feed","overlayId":"a"})"))
            << way;
    }
}

TEST_F(MenuActionsTest, PlacingActionsAndLibraryViews) {
    // The count goes from 2 to 3 and back to 2. The second removal of b finds nothing and must not
    // take another character instead.
    click("ov|a|duplicate");
    EXPECT_EQ(core().lock_state()->overlays.overlays.size(), 3u);
    click("ov|b|remove");
    click("ov|b|remove");
    EXPECT_EQ(core().lock_state()->overlays.overlays.size(), 2u);
    click("ov|a|change");
    click("ov|a|cd|edit");
    EXPECT_THAT(library_views(), testing::ElementsAre("replace:a", "countdown:a"));
}

TEST_F(MenuActionsTest, AnyCharacterIdEndsTheMenusHoldOnTheStages) {
    // The hold ends even when the rest of the id is useless: no action, the title, too many parts,
    // or a character that does not exist. The time is set again before each click, since the
    // previous one cleared it.
    for (const std::string id : {"ov|a", "ov|a|title", "ov|a|1|2|3|4", "ov|nobody|remove"}) {
        core().lock_state()->context_menu_opened = clock.monotonic_now();
        click(id);
        EXPECT_FALSE(core().lock_state()->context_menu_opened) << id;
    }
    core().lock_state()->context_menu_opened = clock.monotonic_now();
    // A tray id is no sign that the character's menu has closed, so the time stays.
    click("tray|pause");
    EXPECT_TRUE(core().lock_state()->context_menu_opened);
}

TEST_F(MenuActionsTest, IdsOfTheWrongShapeOnlyLeaveTheirLogLine) {
    const auto before = core().lock_state()->overlays;
    // Several of these would do damage if extra parts or letter case were ignored:
    // "tray|removeall|now" would empty the list and "OV|a|remove" would take character a away. The
    // whole overlay state is compared, not just the count.
    for (const std::string id : {"tray|removeall|now", "tray", "ov", "OV|a|remove", "ov|a|remove|x", "ov|a|1|2|3|remove",
                                 "menu|quit", ""}) {
        testing::internal::CaptureStderr();
        click(id);
        const std::string err = testing::internal::GetCapturedStderr();
        // The leading bracket ties the match to the end of the log prefix without naming the time,
        // and the line break ties it to the end of the id. Even the empty id is logged.
        EXPECT_THAT(err, testing::HasSubstr("] menu action " + id + "\n")) << id;
        EXPECT_EQ(core().lock_state()->overlays, before) << id;
    }
}

// Pause and hide flip their flag, so each is clicked twice, while play and edit set the mode by
// name. Removing everything comes last because it empties the list.
TEST_F(MenuActionsTest, TraySwitches) {
    click("tray|pause");
    EXPECT_TRUE(core().lock_state()->overlays.all_paused);
    click("tray|pause");
    EXPECT_FALSE(core().lock_state()->overlays.all_paused);
    click("tray|hide");
    EXPECT_TRUE(core().lock_state()->manual_hidden);
    click("tray|hide");
    EXPECT_FALSE(core().lock_state()->manual_hidden);
    click("tray|play");
    EXPECT_EQ(core().lock_state()->overlays.mode, "play");
    click("tray|edit");
    EXPECT_EQ(core().lock_state()->overlays.mode, "edit");
    click("tray|reminders");
    EXPECT_THAT(library_views(), testing::ElementsAre("reminders"));
    click("tray|removeall");
    EXPECT_TRUE(core().lock_state()->overlays.overlays.empty());
}

TEST_F(MenuActionsTest, TheWeatherToggle) {
    struct Case {
        std::string name;
        std::chrono::seconds day;
        std::string before;
        std::optional<bool> flag;
        std::string after;
        bool tray_only;
    };
    // The toggle goes by what is visible, not by the stored word. With weather off, a winter day
    // switches to auto, which shows snow, but in June auto would show nothing, so the choice
    // becomes winter. For the same reason auto turns into winter in June and into off in December.
    // With the flag off the setting stays as it is.
    const std::vector<Case> cases = {
        {"winter day, weather off", kWinterDay, "off", std::nullopt, "auto", false},
        {"summer day, weather off", kSummerDay, "off", std::nullopt, "winter", false},
        {"summer day, auto shows nothing", kSummerDay, "auto", std::nullopt, "winter", false},
        {"winter day, auto shows snow", kWinterDay, "auto", std::nullopt, "off", false},
        {"a season chosen", kSummerDay, "spring", true, "off", false},
        {"the flag off", kWinterDay, "winter", false, "winter", true},
    };
    for (const Case& c : cases) {
        clock.set_wall(WallTime{c.day});
        trays_refreshed.clear();
        syncs = 0;
        {
            auto state = core().lock_state();
            state->settings.weather = c.before;
            // An empty flag in a case means that the entry is missing, which leaves the weather
            // enabled. Erasing it first keeps a value from the previous case from staying behind.
            state->flags.erase("weather_enabled");
            if (c.flag) state->flags["weather_enabled"] = *c.flag;
        }
        click("tray|snow");
        EXPECT_EQ(core().lock_state()->settings.weather, c.after) << c.name;
        // The change hub refreshes the tray too; a refused toggle refreshes only the tray.
        EXPECT_EQ(trays_refreshed.size(), 1u) << c.name;
        // An accepted change reaches the stages exactly once; a refused one must not reach them at
        // all.
        EXPECT_EQ(syncs, c.tray_only ? 0 : 1) << c.name;
    }
}

TEST_F(MenuActionsTest, TheLoginItemToggle) {
    click("tray|autostart");
    EXPECT_TRUE(core().lock_state()->settings.launch_at_startup);
    EXPECT_TRUE(services.fake_autostart.is_enabled().value());
    EXPECT_EQ(trays_refreshed.size(), 1u);

    // The login item is on by now, so the next click tries to turn it off. The service refuses,
    // and the setting stays true because it may change only together with the service.
    services.fake_autostart.set_failure("the autostart folder is read-only");
    testing::internal::CaptureStderr();
    click("tray|autostart");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("] autostart toggle failed: the autostart folder is read-only"));
    EXPECT_TRUE(core().lock_state()->settings.launch_at_startup);  // the tick flips back
    EXPECT_EQ(trays_refreshed.size(), 2u);
}

TEST_F(MenuActionsTest, ReplayingTheBirthdayWhileHidden) {
    core().lock_state()->manual_hidden = true;
    for (const auto& [locale, text] : std::vector<std::pair<std::string, std::string>>{
             {"en", "Characters are hidden right now."}, {"tr", "Karakterler şu an gizli."}}) {
        // The locale changes between the two clicks on the same app, so the message has to be
        // chosen when the click arrives.
        core().lock_state()->settings.locale = locale;
        testing::internal::CaptureStderr();
        click("tray|birthday");
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("] birthday replay: " + text + "\n"));
    }
}

}  // namespace
}  // namespace tumbleby::menus
