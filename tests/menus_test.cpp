// The tray menu as a built model (ids and labels in both languages, ticks, greyed items) and
// what its items do, on the fake desktop with a fake clock.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "menus/menu_actions.h"
#include "menus/tray_menu.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "store/loading.h"
#include "support/temp_dir.h"

namespace tumbleby::menus {
namespace {

using platform::Menu;
using platform::MenuItem;

// Ids contain "|" themselves, so the joined text is for comparing whole and cannot be split back
// into ids. Two items and a separator read as "tray|open|tray|reminders|-". An empty menu gives an
// empty string.
std::string ids(const Menu& menu) {
    std::string joined;
    for (const auto& item : menu.items) {
        if (!joined.empty()) joined += "|";
        joined += item.kind == MenuItem::Kind::separator ? "-" : item.id;
    }
    return joined;
}

const MenuItem& item(const Menu& menu, const std::string& id) {
    static const MenuItem none;
    const MenuItem* found = platform::find_menu_item(menu, id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : none;
}

// One line an item: "-" for a separator, else the id, the label, then [x] / [ ] for a check item,
// "(grey)" when disabled and the accelerator after "@".
std::vector<std::string> as_data(const Menu& menu) {
    std::vector<std::string> lines;
    for (const auto& entry : menu.items) {
        if (entry.kind == MenuItem::Kind::separator) {
            lines.push_back("-");
            continue;
        }
        std::string line = entry.id + " " + entry.label;
        // The tick follows the kind of the item and not just its checked field, so an item that
        // turned from a check item into a plain one loses its brackets and the comparison fails.
        if (entry.kind == MenuItem::Kind::check) line += entry.checked ? " [x]" : " [ ]";
        if (!entry.enabled) line += " (grey)";
        if (!entry.accelerator.empty()) line += " @" + entry.accelerator;
        lines.push_back(line);
    }
    return lines;
}

// Gives each test its own app, storage directory and fake desktop. The order of the members
// matters: app comes last and is therefore destroyed first, while the runtime, platform, services
// and directory it was set up with still exist. The clock stands before the runtime that is built
// on it.
struct TrayMenuTest : ::testing::Test {
    // 2026-06-15, 12:00 UTC
    FakeClock clock{WallTime{std::chrono::seconds{1781524800}}};
    Runtime runtime{clock};
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    test_support::TempDir dir;
    std::unique_ptr<App> app;

    // The Core has to be handed to the app before core() is called, and both installs need the
    // app. Locale and weather are then set outright, so the expected labels and ticks do not hang
    // on what a fresh storage directory yields for them.
    void SetUp() override {
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        auto loaded = store::init_storage(dir.path(), "0.0.0", clock, nullptr);
        app->manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        install_tray_menu(*app);
        install_menu_actions(*app);
        auto state = core().lock_state();
        state->settings.locale = "en";
        state->settings.weather = "off";
    }
    // Runs before the members are destroyed, so the runtime is stopped while the app still exists.
    void TearDown() override { runtime.shutdown(); }

    Core& core() { return core_state(*app); }
    // Builds a fresh menu from the state as it is now; a menu built earlier does not follow later
    // changes. When building fails, the test is marked as failed and gets an empty menu, so the
    // checks after it fail by themselves instead of reading a missing value.
    Menu menu() {
        auto built = build_tray_menu(*app);
        EXPECT_TRUE(built) << built.error();
        return built ? *built : Menu{};
    }
};

TEST_F(TrayMenuTest, ItemsInOrderWithTheirTicksAndGreyedItems) {
    const Menu built = menu();
    EXPECT_EQ(ids(built), "tray|open|tray|reminders|-|tray|edit|tray|play|tray|hide|tray|pause|tray|snow|tray|removeall|-|"
                          "tray|autostart|tray|quit");
    EXPECT_EQ(item(built, "tray|open").label, "Open Tumbleby");
    // Compared with the setting itself, so this test holds for whatever the default shortcut is;
    // the fixture table further down spells the accelerators out.
    EXPECT_EQ(item(built, "tray|open").accelerator, core().lock_state()->settings.shortcuts.open_library);
    EXPECT_TRUE(item(built, "tray|edit").checked);
    EXPECT_FALSE(item(built, "tray|play").checked);
    EXPECT_EQ(item(built, "tray|edit").kind, MenuItem::Kind::check);
    EXPECT_EQ(item(built, "tray|hide").label, "Hide All");
    EXPECT_EQ(item(built, "tray|pause").label, "Pause All");
    // There are no characters yet, so there is nothing to remove. The single default-made overlay
    // added below is enough to enable the item.
    EXPECT_FALSE(item(built, "tray|removeall").enabled);
    EXPECT_EQ(item(built, "tray|snow").label, "Let It Snow ❄️");
    EXPECT_FALSE(item(built, "tray|snow").checked);
    EXPECT_EQ(item(built, "tray|quit").label, "Quit Tumbleby");

    {
        // The changes are made under one lock, in a block of its own, so the guard is gone before
        // the menu is built from the same state.
        auto state = core().lock_state();
        state->overlays.mode = "play";
        state->manual_hidden = true;
        state->overlays.all_paused = true;
        state->overlays.overlays.emplace_back();
        state->settings.weather = "spring";
        state->settings.launch_at_startup = true;
    }
    const Menu changed = menu();
    EXPECT_FALSE(item(changed, "tray|edit").checked);
    EXPECT_TRUE(item(changed, "tray|play").checked);
    EXPECT_EQ(item(changed, "tray|hide").label, "Show All");
    EXPECT_EQ(item(changed, "tray|pause").label, "Resume All");
    EXPECT_TRUE(item(changed, "tray|removeall").enabled);
    // The weather setting decides both the wording and the tick: "off" offers snow unticked, while
    // "spring" names the sakura and ticks it.
    EXPECT_EQ(item(changed, "tray|snow").label, "Let the Sakura Fall 🌸");
    EXPECT_TRUE(item(changed, "tray|snow").checked);
    EXPECT_TRUE(item(changed, "tray|autostart").checked);

    // The setting still says "spring" here. With the flag off it no longer counts: the item is
    // greyed, loses its tick and falls back to the snow label. The temporary guard lasts for this
    // statement alone, so the next line can build the menu.
    core().lock_state()->flags["weather_enabled"] = false;
    const Menu no_weather = menu();
    EXPECT_FALSE(item(no_weather, "tray|snow").enabled);
    EXPECT_FALSE(item(no_weather, "tray|snow").checked);
    EXPECT_EQ(item(no_weather, "tray|snow").label, "Let It Snow ❄️");
}

// Compares whole menus line by line, so an added, lost, moved or reworded item shows up in either
// language. The fixtures share one Core and run in order, so the second starts from what the first
// left. The untouched state therefore has to come first, and a fixture placed after the second
// would inherit its birthday, pause and hiding.
TEST_F(TrayMenuTest, TheMenuOfStateFixturesInBothLanguages) {
    struct Fixture {
        std::string name;
        std::function<void(CoreState&)> set;
        std::vector<std::string> english;
        std::vector<std::string> turkish;
    };
    const std::vector<Fixture> fixtures = {
        {"fresh start",
         [](CoreState&) {},
         {"tray|open Open Tumbleby @CommandOrControl+Alt+O", "tray|reminders Reminders…", "-",
          "tray|edit Edit Mode [x] @CommandOrControl+Alt+L", "tray|play Play Mode [ ] @CommandOrControl+Alt+L",
          "tray|hide Hide All @CommandOrControl+Alt+H", "tray|pause Pause All", "tray|snow Let It Snow ❄️ [ ]",
          "tray|removeall Remove All Characters (grey)", "-", "tray|autostart Open at Login [ ]",
          "tray|quit Quit Tumbleby"},
         {"tray|open Tumbleby'ı Aç @CommandOrControl+Alt+O", "tray|reminders Hatırlatıcılar…", "-",
          "tray|edit Düzenleme Modu [x] @CommandOrControl+Alt+L", "tray|play Oyun Modu [ ] @CommandOrControl+Alt+L",
          "tray|hide Tümünü Gizle @CommandOrControl+Alt+H", "tray|pause Tümünü Duraklat", "tray|snow Kar Yağsın ❄️ [ ]",
          "tray|removeall Tüm Karakterleri Kaldır (grey)", "-", "tray|autostart Oturum Açılınca Başlat [ ]",
          "tray|quit Tumbleby'tan Çık"}},
        {"playing, hidden by hand, paused, in a meeting, on the birthday, autumn",
         [](CoreState& state) {
             state.overlays.mode = "play";
             state.manual_hidden = true;
             state.overlays.all_paused = true;
             state.overlays.overlays.emplace_back();
             // An active reason puts the "for now" item and a separator at the top, with the
             // reason in brackets. It does so even though the characters are also hidden by hand,
             // which by itself just turns "Hide All" into "Show All".
             state.auto_hide.active = {AutoHideReason::meeting};
             // The same month and day as the fake clock shows, which brings in the replay item.
             state.settings.birthday = MyBirthday{6, 15, std::nullopt, "Ada"};
             state.settings.weather = "autumn";
             state.settings.launch_at_startup = true;
             // An empty shortcut leaves the label without an accelerator, so the "tray|hide" line
             // ends after its text.
             state.settings.shortcuts.toggle_hidden = "";
         },
         {"tray|shownow Show characters for now (You're in a meeting)", "-",
          "tray|open Open Tumbleby @CommandOrControl+Alt+O", "tray|reminders Reminders…",
          "tray|birthday Replay my birthday celebration 🎂", "-", "tray|edit Edit Mode [ ] @CommandOrControl+Alt+L",
          "tray|play Play Mode [x] @CommandOrControl+Alt+L", "tray|hide Show All", "tray|pause Resume All",
          "tray|snow Let the Leaves Fall 🍂 [x]", "tray|removeall Remove All Characters", "-",
          "tray|autostart Open at Login [x]", "tray|quit Quit Tumbleby"},
         {"tray|shownow Karakterleri şimdilik göster (Toplantıdasın)", "-",
          "tray|open Tumbleby'ı Aç @CommandOrControl+Alt+O", "tray|reminders Hatırlatıcılar…",
          "tray|birthday Doğum günü kutlamasını tekrar oynat 🎂", "-",
          "tray|edit Düzenleme Modu [ ] @CommandOrControl+Alt+L", "tray|play Oyun Modu [x] @CommandOrControl+Alt+L",
          "tray|hide Tümünü Göster", "tray|pause Devam Ettir", "tray|snow Yapraklar Dökülsün 🍂 [x]",
          "tray|removeall Tüm Karakterleri Kaldır", "-", "tray|autostart Oturum Açılınca Başlat [x]",
          "tray|quit Tumbleby'tan Çık"}},
    };
    for (const auto& fixture : fixtures) {
        // The setter runs once for both languages, and between the two comparisons nothing but the
        // locale changes. Each statement takes and drops its own lock before menu() runs.
        fixture.set(*core().lock_state());
        for (const auto& [locale, expected] : {std::pair{"en", fixture.english}, std::pair{"tr", fixture.turkish}}) {
            core().lock_state()->settings.locale = locale;
            EXPECT_EQ(as_data(menu()), expected) << fixture.name << ", " << locale;
        }
    }
}

// The tag has to be exactly "en" to get English. "en-US" is a different string, so the labels come
// out in Turkish.
TEST_F(TrayMenuTest, OnlyEnglishGivesEnglishLabels) {
    core().lock_state()->settings.locale = "en-US";
    const Menu built = menu();
    std::vector<std::string> labels;
    for (const auto& entry : built.items) {
        if (entry.kind != MenuItem::Kind::separator) labels.push_back(entry.label);
    }
    EXPECT_THAT(labels, testing::ElementsAre("Tumbleby'ı Aç", "Hatırlatıcılar…", "Düzenleme Modu", "Oyun Modu",
                                             "Tümünü Gizle", "Tümünü Duraklat", "Kar Yağsın ❄️",
                                             "Tüm Karakterleri Kaldır", "Oturum Açılınca Başlat", "Tumbleby'tan Çık"));
}

TEST_F(TrayMenuTest, TheShownReasonLeadsTheMenuAndNamesTheTooltip) {
    {
        auto state = core().lock_state();
        // Two reasons hide the characters and the meeting is overridden, so fullscreen is the one
        // left to show. It names both the first item and the tooltip, although the meeting is
        // active as well.
        state->auto_hide.active = {AutoHideReason::meeting, AutoHideReason::fullscreen};
        state->auto_hide.overridden = {AutoHideReason::meeting};
    }
    const Menu built = menu();
    EXPECT_THAT(ids(built), testing::StartsWith("tray|shownow|-|tray|open|"));
    EXPECT_EQ(item(built, "tray|shownow").label, "Show characters for now (A fullscreen app is open)");
    EXPECT_EQ(tray_tooltip(core().lock_state()->auto_hide, true), "Tumbleby · Hidden during fullscreen");

    // The override from the block above still stands. With the meeting as the sole active reason
    // nothing is left that hides, so the "for now" item goes and the tooltip says the characters
    // are shown.
    core().lock_state()->auto_hide.active = {AutoHideReason::meeting};
    EXPECT_THAT(ids(menu()), testing::StartsWith("tray|open|"));
    EXPECT_EQ(tray_tooltip(core().lock_state()->auto_hide, true),
              "Tumbleby · Shown in your meeting");
    EXPECT_EQ(tray_tooltip(core().lock_state()->auto_hide, false),
              "Tumbleby · Toplantıda gösteriliyor");

    struct Case {
        AutoHideReason reason;
        const char* en;
        const char* tr;
    };
    const std::vector<Case> cases = {
        {AutoHideReason::meeting, "Tumbleby · Hidden during a meeting", "Tumbleby · Toplantı sırasında gizlendi"},
        {AutoHideReason::projecting, "Tumbleby · Hidden while projecting", "Tumbleby · Ekran yansıtılırken gizlendi"},
        {AutoHideReason::fullscreen, "Tumbleby · Hidden during fullscreen", "Tumbleby · Tam ekranda gizlendi"},
    };
    for (const auto& c : cases) {
        // One active reason and an empty override set, so the tooltip has to name that reason. The
        // second argument of tray_tooltip chooses English when true and Turkish when false.
        const AutoHideState state{{c.reason}, {}};
        EXPECT_EQ(tray_tooltip(state, true), c.en);
        EXPECT_EQ(tray_tooltip(state, false), c.tr);
    }
    EXPECT_EQ(tray_tooltip({}, false), "Tumbleby");
    // The third argument reports the missing compositing manager, and its message wins over the
    // active meeting.
    EXPECT_EQ(tray_tooltip({{AutoHideReason::meeting}, {}}, true, true),
              "Tumbleby · Characters need a compositing manager to be shown");
    // A stage page that is no longer loaded again says so over any hiding reason.
    EXPECT_EQ(tray_tooltip({{AutoHideReason::fullscreen}, {}}, true, false, true), "Tumbleby · The characters could not be shown");
    EXPECT_EQ(tray_tooltip({}, false, false, true), "Tumbleby · Karakterler gösterilemedi");
}

TEST_F(TrayMenuTest, OnTheBirthdayTheReplayItemStandsThirdOrFifth) {
    core().lock_state()->settings.birthday = MyBirthday{6, 15, std::nullopt, "Ada"};
    EXPECT_THAT(ids(menu()), testing::StartsWith("tray|open|tray|reminders|tray|birthday|-|"));
    // The "for now" item and its separator move in front, which pushes the replay item from third
    // place to fifth: shownow, separator, open, reminders, birthday.
    core().lock_state()->auto_hide.active = {AutoHideReason::projecting};
    const Menu built = menu();
    EXPECT_THAT(ids(built), testing::StartsWith("tray|shownow|-|tray|open|tray|reminders|tray|birthday|-|"));
    EXPECT_EQ(item(built, "tray|shownow").label, "Show characters for now (Your screen is projected)");
    // One day after the date of the fake clock, so the item is gone again.
    core().lock_state()->settings.birthday = MyBirthday{6, 16, std::nullopt, "Ada"};
    EXPECT_EQ(platform::find_menu_item(menu(), "tray|birthday"), nullptr);
}

TEST_F(TrayMenuTest, AnUnreadableShortcutOnlyDropsItsAccelerator) {
    {
        auto state = core().lock_state();
        // Edit and play share this one shortcut, so both lose their accelerator. The menu itself
        // still builds, and the shortcut for opening the library is unaffected.
        state->settings.shortcuts.toggle_mode = "Ctrl+Nonsense+";
        state->settings.shortcuts.toggle_hidden = "";
    }
    const Menu built = menu();
    EXPECT_EQ(item(built, "tray|edit").accelerator, "");
    EXPECT_EQ(item(built, "tray|edit").label, "Edit Mode");
    EXPECT_EQ(item(built, "tray|play").accelerator, "");
    EXPECT_EQ(item(built, "tray|hide").accelerator, "");
    EXPECT_NE(item(built, "tray|open").accelerator, "");
}

TEST_F(TrayMenuTest, TrayActionsFlipTheSwitchesAndRemoveEverything) {
    // Gives "tray|removeall" something to remove; without it the later check for an empty list
    // would pass even if the action did nothing.
    core().lock_state()->overlays.overlays.emplace_back();
    // Pause is sent twice to show that it flips the switch instead of setting it. The checks take
    // the lock in their own statements, so none is held while an action runs.
    app->neighbours.handle_menu_action(*app, "tray|pause");
    EXPECT_TRUE(core().lock_state()->overlays.all_paused);
    app->neighbours.handle_menu_action(*app, "tray|pause");
    EXPECT_FALSE(core().lock_state()->overlays.all_paused);
    app->neighbours.handle_menu_action(*app, "tray|hide");
    EXPECT_TRUE(core().lock_state()->manual_hidden);
    app->neighbours.handle_menu_action(*app, "tray|play");
    EXPECT_EQ(core().lock_state()->overlays.mode, "play");
    app->neighbours.handle_menu_action(*app, "tray|removeall");
    EXPECT_TRUE(core().lock_state()->overlays.overlays.empty());
    // An unknown id has to be ignored without a crash and must leave the mode chosen above as it
    // was.
    app->neighbours.handle_menu_action(*app, "tray|nonsense");
    EXPECT_EQ(core().lock_state()->overlays.mode, "play");
}

}  // namespace
}  // namespace tumbleby::menus
