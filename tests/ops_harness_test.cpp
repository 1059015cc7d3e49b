// Characters through the program's real set-up: the scripted harness (tools/harness) on a fake
// desktop with a fake clock, the commands as the pages call them, overlays.json as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness_run.h"
#include "support/temp_dir.h"

namespace tumbleby {
namespace {

using json::Value;
using test_support::HarnessRun;
using test_support::invoke;
using test_support::read_text;
using test_support::run_harness;
using test_support::TempDir;

// run() splits this at the '=' into an option and its value. The four numbers are left, top, width
// and height, so the default place and the clamps below are worked out from 1440 × 900.
const std::string kLaptop = "--monitor=LAPTOP:0,0,1440,900";
// Must stay equal to the name before the colon in kLaptop, because display_id() hashes it to get
// the id the program reports.
const std::string kLaptopName = "LAPTOP";

// A built-in character as the library page sends it: a 120 × 120 definition that walks.
Value pal_source() {
    // No position or displayed size is given here, so the places and the size of 180 that the
    // tests expect are the program's own defaults for a 120 × 120 character.
    return Value::parse(R"({
      "assetId": "seed:pal", "slug": "pal", "name": "Pal", "assetType": "svg", "origin": "builtin",
      "character": {"schemaVersion": 1, "id": "pal", "defaultState": "idle",
                    "baseSize": {"width": 120, "height": 120},
                    "states": {"idle": {"animation": {"type": "svg", "src": "pal-idle.svg"}}},
                    "behaviors": [{"type": "gravity"}, {"type": "random_walk"}]},
      "thumbnailUrl": "seed/pal-idle.svg", "width": 120, "height": 120})");
}

Value add_pal() { return invoke("add_overlay", {{"input", {{"source", pal_source()}}}}); }

// "display-" and the FNV-1a number of the monitor's name, as the program names displays.
std::string display_id(std::string_view name) {
    // 2166136261 and 16777619 are the standard 32-bit FNV-1a start value and prime. The type must
    // be exactly 32 bits wide and unsigned, since the product is meant to wrap round modulo 2^32.
    std::uint32_t hash = 2166136261u;
    // Read as unsigned char so that a byte above 127 is not sign-extended, which would flip the
    // upper bits of the hash too.
    for (unsigned char byte : name) {
        // FNV-1a mixes the byte in before multiplying; the other order is plain FNV-1 and gives
        // different ids.
        hash ^= byte;
        hash *= 16777619u;
    }
    return "display-" + std::to_string(hash);
}

// The value of a reply that must have succeeded.
Value value_of(const Value& reply) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
    // returns a value. After a failed reply the caller goes on with whatever value is there, or
    // null.
    EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
    return reply.value("value", Value());
}

// Turns replies into one list in script order, "ok" for a success and the error text otherwise, so
// that a whole sequence of outcomes can be compared at once.
std::vector<std::string> errors_of(const std::vector<Value>& replies) {
    std::vector<std::string> errors;
    for (const auto& reply : replies) errors.push_back(reply.value("ok", false) ? "ok" : reply.value("error", ""));
    return errors;
}

// One start of the program, ended by the quit_app added here. The script is taken by value, so the
// caller's copy doesn't get the quit. A second run on the same TempDir begins with what the first
// one stored, which is how tests learn an id in one run and use it in the next.
HarnessRun run(const TempDir& dir, std::vector<Value> script, std::vector<std::string> monitors = {kLaptop}) {
    script.push_back(invoke("quit_app"));
    std::vector<std::string> options;
    for (auto& monitor : monitors) {
        // Splits at the first '=': "--monitor=LAPTOP:0,0,1440,900" becomes "--monitor" and
        // "LAPTOP:0,0,1440,900". Each entry must contain an '='.
        const auto equals = monitor.find('=');
        options.push_back(monitor.substr(0, equals));
        options.push_back(monitor.substr(equals + 1));
    }
    return run_harness(dir.path(), script, options);
}

TEST(CharactersThroughTheHarness, DefaultPlacesBottomRightThenStepLeftAndOverlaysJsonFollowsWithinHalfASecond) {
    const TempDir dir;
    const HarnessRun result = run(dir, {add_pal(), add_pal(), add_pal(), Value{{"advance_ms", 500}}});
    const auto replies = result.replies("add_overlay");
    // ASSERT, since the lines below index into replies; the program's error output is printed to
    // show why one is absent.
    ASSERT_EQ(replies.size(), 3u) << result.errors;
    const Value first = value_of(replies[0]);
    const Value second = value_of(replies[1]);
    EXPECT_EQ(first["size"], 180.0);
    // The box ends 24 short of the right and bottom edges: 1440 - 180 - 24 = 1236 and 900 - 180 -
    // 24 = 696.
    EXPECT_EQ(first["x"], 1236.0);
    EXPECT_EQ(first["y"], 696.0);
    EXPECT_EQ(first["displayId"], display_id(kLaptopName));
    EXPECT_TRUE(first["petMode"].get<bool>());
    EXPECT_TRUE(first["alwaysOnTop"].get<bool>());
    // Each further character goes 156 to the left on the same row: 1236, 1080, 924.
    EXPECT_EQ(second["x"], 1080.0);
    EXPECT_EQ(second["y"], 696.0);
    EXPECT_EQ(value_of(replies[2])["x"], 924.0);  // side by side, not on one spot

    const std::string text = read_text(dir.path() / "overlays.json");
    // Compared as text because parsing would lose the two-space indent and the order of the keys,
    // which are part of the stored format.
    EXPECT_TRUE(text.starts_with("{\n  \"mode\": \"edit\",\n  \"allPaused\": false,\n  \"overlays\": [\n    {\n      \"id\": "))
        << text.substr(0, 120);
    const Value stored = Value::parse(text);
    ASSERT_EQ(stored["overlays"].size(), 3u);
    // The file keeps the characters in the order they were added.
    EXPECT_EQ(stored["overlays"][0]["id"], first["id"]);
    EXPECT_EQ(stored["overlays"][1]["id"], second["id"]);
    EXPECT_EQ(stored["overlays"][1]["x"], 1080.0);
    // The new character's stage: the top layer of that display.
    bool stage_made = false;
    for (const auto& window : result.created_windows()) stage_made = stage_made || window["label"] == "stage-0-top";
    EXPECT_TRUE(stage_made);
}

TEST(CharactersThroughTheHarness, PatchNumbersAreClampedAsStored) {
    struct Case {
        Value patch;
        std::string key;
        double stored;
    };
    // The box is 180 × 180 on a 1440 × 900 work area.
    const std::vector<Case> cases = {
        {{{"size", 10}}, "size", 24},       {{{"size", 2000.4}}, "size", 2000}, {{{"size", 180.5}}, "size", 181},
        {{{"opacity", 0}}, "opacity", 0.1}, {{{"opacity", 7}}, "opacity", 1},    {{{"speed", 10}}, "speed", 4},
        {{{"speed", 0}}, "speed", 0.25},    {{{"x", 1e9}}, "x", 1440 - 180},     {{{"y", -1e9}}, "y", 0},
    };
    const TempDir dir;
    std::vector<Value> script{add_pal()};
    const HarnessRun placed = run(dir, script);
    const std::string id = value_of(placed.reply("add_overlay"))["id"];
    // The character is already stored in dir, so the second script must not add another; it only
    // needs the id.
    script.clear();
    for (const auto& c : cases) {
        script.push_back(invoke("update_overlay", {{"id", id}, {"patch", c.patch}}));
        // Each case from the default size again.
        script.push_back(invoke("update_overlay", {{"id", id}, {"patch", {{"size", 180}, {"opacity", 1}, {"speed", 1}}}}));
    }
    const HarnessRun result = run(dir, script);
    const auto replies = result.replies("update_overlay");
    // Two replies for each case: the patch under test at 2 * i and the reset after it at 2 * i +
    // 1.
    ASSERT_EQ(replies.size(), 2 * cases.size()) << result.errors;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(value_of(replies[2 * i])[cases[i].key], cases[i].stored) << cases[i].patch.dump();
    }
}

TEST(CharactersThroughTheHarness, ModesRemovalsAndRepeatedKeys) {
    const TempDir dir;
    const HarnessRun placed = run(dir, {add_pal(), add_pal()});
    const std::string first = value_of(placed.replies("add_overlay")[0])["id"];
    // The replies are read back by command, so each group below keeps script order among calls of
    // its own kind only.
    const HarnessRun result = run(
        dir, {invoke("set_mode", {{"mode", "Play"}}), invoke("set_mode", {{"mode", "play"}}),
              invoke("remove_overlay", {{"id", first}}), invoke("remove_overlay", {{"id", first}}),
              Value{{"invoke", "update_overlay"}, {"args_text", R"({"id": "a", "id": "b", "patch": {}})"}},
              Value{{"invoke", "update_overlay"}, {"args_text", R"({"id": "a", "patch": {"size": 1, "size": 2}})"}},
              Value{{"invoke", "set_mode"}, {"args_text", R"({"mode": "edit", "mode": "play"})"}},
              invoke("get_state"), invoke("remove_all_overlays"), invoke("get_state")});
    EXPECT_EQ(errors_of(result.replies("set_mode")),
              (std::vector<std::string>{"mode must be edit or play", "ok",
                                        "invalid args `mode` for command `set_mode`: duplicate field `mode`"}));
    // Removing the same id twice is an error the second time and takes nothing else away, so one
    // of the two characters is left in the first get_state.
    EXPECT_EQ(errors_of(result.replies("remove_overlay")), (std::vector<std::string>{"ok", "Overlay not found"}));
    const auto updates = errors_of(result.replies("update_overlay"));
    ASSERT_EQ(updates.size(), 2u);
    // Repeated keys are sent as args_text because a parsed object can't hold a key twice. No
    // character is called "a" or "b", so this message also shows that the arguments are refused
    // before any lookup.
    EXPECT_EQ(updates[0], "invalid args `id` for command `update_overlay`: duplicate field `id`");
    // Only the start is compared, as the message for a key repeated inside the patch may go on
    // after the field's name.
    EXPECT_TRUE(updates[1].starts_with("invalid args `patch` for command `update_overlay`: duplicate field `size`"))
        << updates[1];
    const auto states = result.replies("get_state");
    ASSERT_EQ(states.size(), 2u);
    // Still the mode set by the one accepted set_mode call.
    EXPECT_EQ(value_of(states[0])["mode"], "play");
    EXPECT_EQ(value_of(states[0])["overlays"].size(), 1u);
    EXPECT_TRUE(value_of(states[1])["overlays"].empty());
    EXPECT_TRUE(Value::parse(read_text(dir.path() / "overlays.json"))["overlays"].empty());
}

TEST(CharactersThroughTheHarness, ADropOverTheOtherDisplayMovesTheCharacterThere) {
    const TempDir dir;
    const std::vector<std::string> monitors = {kLaptop, "--monitor=SIDE:1440,0,1920,1080"};
    const HarnessRun result = run(dir, {add_pal()}, monitors);
    const std::string id = value_of(result.reply("add_overlay"))["id"];
    // The call carries only the id, so the drop point comes from the pointer, which must be placed
    // first. Both runs get the same monitors in the same order; SIDE is second, hence
    // "stage-1-top" below.
    const HarnessRun moved =
        run(dir,
            {Value{{"pointer", {{"x", 2400}, {"y", 500}}}},
             Value{{"invoke", "stage_transfer"}, {"args", {{"id", id}}}, {"window", "stage-0-top"}}, invoke("get_state")},
            monitors);
    EXPECT_EQ(errors_of(moved.replies("stage_transfer")), std::vector<std::string>{"ok"});
    const Value overlay = value_of(moved.reply("get_state"))["overlays"][0];
    EXPECT_EQ(overlay["displayId"], display_id("SIDE"));
    // Relative to SIDE's own left edge and centred on the pointer, 90 being half of 180: x is 2400
    // - 1440 - 90 = 870 and y is 500 - 90 = 410.
    EXPECT_EQ(overlay["x"], 2400 - 1440 - 90.0);
    EXPECT_EQ(overlay["y"], 500 - 90.0);
    EXPECT_NE(moved.errors.find("overlay " + id + " transferred to another display"), std::string::npos);
    bool side_stage = false;
    for (const auto& window : moved.created_windows()) side_stage = side_stage || window["label"] == "stage-1-top";
    EXPECT_TRUE(side_stage);
}

TEST(CharactersThroughTheHarness, TheHideShortcutShowsCharactersHiddenByAMeetingAndTheTrayFollows) {
    const TempDir dir;
    // The recorder is never taken away in this script, so the second get_state differs from the
    // first because of the shortcut and not because the meeting ended. The ticks must come before
    // the first get_state, to let the program notice the recorder.
    const HarnessRun result =
        run(dir, {add_pal(), Value{{"recorders", {{{"pid", 4242}, {"appId", "us.zoom.xos"}, {"binary", "zoom"}}}}},
                  Value{{"tick", 6}}, invoke("get_state"), Value{{"shortcut", "CommandOrControl+Alt+H"}},
                  invoke("get_state")});
    const auto states = result.replies("get_state");
    ASSERT_EQ(states.size(), 2u) << result.errors;
    EXPECT_EQ(value_of(states[0])["autoHidden"], "meeting");
    EXPECT_EQ(value_of(states[1])["autoHidden"], nullptr);

    // The tray showed the meeting, then the override.
    std::vector<std::string> tooltips;
    for (const auto& line : result.lines) {
        // Equal neighbours are folded into one, so the list holds the changes of tooltip and not
        // the number of tray updates.
        if (line.contains("tray") && (tooltips.empty() || tooltips.back() != line["tray"]["tooltip"].get<std::string>())) {
            tooltips.push_back(line["tray"]["tooltip"]);
        }
    }
    EXPECT_EQ(tooltips, (std::vector<std::string>{"Tumbleby", "Tumbleby · Toplantı sırasında gizlendi",
                                                  "Tumbleby · Toplantıda gösteriliyor"}));
    // The stage page heard it too: hidden during the meeting, shown again at the end.
    std::vector<bool> hidden;
    for (const auto& event : result.events("tumbleby://stage-update")) {
        const bool now = event["payload"]["hidden"];
        // Folded in the same way; the first entry is the state before the meeting.
        if (hidden.empty() || hidden.back() != now) hidden.push_back(now);
    }
    EXPECT_EQ(hidden, (std::vector<bool>{false, true, false}));
}

TEST(CharactersThroughTheHarness, TheTrayMenuIsRebuiltOnEveryChange) {
    const TempDir dir;
    const HarnessRun result = run(dir, {add_pal(), invoke("set_mode", {{"mode", "play"}}),
                                        invoke("set_hidden", {{"hidden", true}}), invoke("set_all_paused", {{"paused", true}}),
                                        invoke("remove_all_overlays"), invoke("set_settings", {{"patch", {{"locale", "en"}}}})});
    // Each menu as "id label [x]" for the items that change.
    std::vector<std::string> menus;
    for (const auto& line : result.lines) {
        if (!line.contains("tray")) continue;
        std::string text;
        for (const auto& item : line["tray"]["menu"]) {
            // Entries of the menu that are not objects have no id to read, so they are passed
            // over.
            if (!item.is_object()) continue;
            const std::string id = item["id"];
            if (id != "tray|play" && id != "tray|hide" && id != "tray|pause" && id != "tray|removeall") continue;
            if (!text.empty()) text += ", ";
            text += item.value("label", "");
            // An item without "checked" counts as unticked, and one without "enabled" as usable,
            // so only departures from that are marked in the text.
            if (item.value("checked", false)) text += " [x]";
            if (!item.value("enabled", true)) text += " (grey)";
        }
        if (menus.empty() || menus.back() != text) menus.push_back(text);
    }
    // One line per step: the start with no characters, then the six commands in turn. Removal is
    // grey whenever there is nothing to remove, and the last line shows that a change of locale
    // relabels the menu at once.
    EXPECT_EQ(menus, (std::vector<std::string>{
                         "Oyun Modu, Tümünü Gizle, Tümünü Duraklat, Tüm Karakterleri Kaldır (grey)",
                         "Oyun Modu, Tümünü Gizle, Tümünü Duraklat, Tüm Karakterleri Kaldır",
                         "Oyun Modu [x], Tümünü Gizle, Tümünü Duraklat, Tüm Karakterleri Kaldır",
                         "Oyun Modu [x], Tümünü Göster, Tümünü Duraklat, Tüm Karakterleri Kaldır",
                         "Oyun Modu [x], Tümünü Göster, Devam Ettir, Tüm Karakterleri Kaldır",
                         "Oyun Modu [x], Tümünü Göster, Devam Ettir, Tüm Karakterleri Kaldır (grey)",
                         "Play Mode [x], Show All, Resume All, Remove All Characters (grey)",
                     }));
}

// Most changes leave the tray as it was: the icon is given a menu or a tooltip only when it
// differs from the one it shows (a StatusNotifier icon sends each menu it gets to the panel
// and registers there again).
TEST(CharactersThroughTheHarness, ChangesThatLeaveTheTrayAsItWasGiveTheIconNothing) {
    const TempDir dir;
    // Added in a run of its own, because the first character changes the menu (removal stops being
    // grey) and would put another tray line in the list below.
    const HarnessRun placed = run(dir, {add_pal()});
    const std::string id = value_of(placed.reply("add_overlay"))["id"];
    const HarnessRun result =
        run(dir, {invoke("update_overlay", {{"id", id}, {"patch", {{"x", 300}}}}),
                  invoke("update_overlay", {{"id", id}, {"patch", {{"size", 200}}}}),
                  invoke("set_settings", {{"patch", {{"theme", "light"}}}}), invoke("set_mode", {{"mode", "play"}}),
                  invoke("update_overlay", {{"id", id}, {"patch", {{"x", 400}}}}), invoke("get_state")});
    // Without this a refused patch would also leave the tray alone, and the test would pass
    // without having changed anything.
    ASSERT_EQ(errors_of(result.replies("update_overlay")), (std::vector<std::string>{"ok", "ok", "ok"})) << result.errors;
    std::vector<std::string> given;
    for (const auto& line : result.lines) {
        if (!line.contains("tray")) continue;
        // Stays "?" if a menu lacks the play item, which then shows up in the comparison.
        std::string play = "?";
        for (const auto& item : line["tray"]["menu"]) {
            if (item.is_object() && item["id"] == "tray|play") play = item.value("checked", false) ? "play" : "edit";
        }
        given.push_back(play + " · " + line["tray"]["tooltip"].get<std::string>());
    }
    // Repeats are not folded here, unlike in the tests above: a second identical menu would add an
    // entry and fail. Six commands give two tray lines, one at the start and one for set_mode.
    EXPECT_EQ(given, (std::vector<std::string>{"edit · Tumbleby", "play · Tumbleby"}));
}

}  // namespace
}  // namespace tumbleby
