// The stage windows' decisions, without a desktop: geometry, the display list, the stage
// table and its payload, the cursor rules, platforms, auto-hide and the tick schedule.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "stage/autohide.h"
#include "stage/cursor_rules.h"
#include "stage/displays.h"
#include "stage/geometry.h"
#include "stage/platforms.h"
#include "stage/stage_table.h"
#include "stage/tick_rules.h"
#include "stage/weather.h"
#include "support/desktop_window.h"

namespace tumbleby::stage {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Builds a character with the fields these tests vary. The size is fixed at 180, so on a 1440-wide
// work area the largest x that keeps the box inside is 1440 - 180 = 1260, the number several tests
// expect. Tests that need a position, pet mode or a slug set it afterwards.
OverlayInstance overlay(std::string id, std::string display, bool top = false) {
    OverlayInstance o;
    o.id = std::move(id);
    o.display_id = std::move(display);
    o.always_on_top = top;
    o.size = 180;
    return o;
}

// The work area starts 25 below y = 0 and is 25 shorter than the display, as if a bar ran along
// the top. With the defaults that gives a 1440 by 875 area at y 25, which is where the stage
// rectangles further down come from. The name copies the id, so a test can change the name alone.
DisplayInfo display(std::string id, bool primary, double x, double width = 1440, double height = 900) {
    DisplayInfo d;
    d.id = std::move(id);
    d.name = d.id;
    d.primary = primary;
    d.x = x;
    d.width = width;
    d.height = height;
    d.work_x = x;
    d.work_y = 25;
    d.work_width = width;
    d.work_height = height - 25;
    return d;
}

// ---- geometry

TEST(Geometry, RoundingHalvesAwaySaturatesAndZeroesNaN) {
    // Both conversions take the same input so that their differences show: 2.5 rounds to 3 but
    // floors to 2, while -0.5 gives -1 either way. Casting NaN or an out-of-range double to an
    // integer is undefined in C++, so the helpers must settle those values themselves.
    struct Case { double in; std::int32_t rounded; std::int32_t floored; };
    const Case cases[] = {
        {2.5, 3, 2}, {-2.5, -3, -3}, {-0.5, -1, -1}, {0.49, 0, 0},
        {std::nan(""), 0, 0}, {1e12, INT32_MAX, INT32_MAX}, {-1e12, INT32_MIN, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_to_i32(c.in), c.rounded) << c.in;
        EXPECT_EQ(floor_to_i32(c.in), c.floored) << c.in;
    }
    // 1e300 is far beyond 64 bits, so the wide version has to saturate in the same way.
    EXPECT_EQ(round_to_i64(1e300), INT64_MAX);
}

TEST(Geometry, BaseSizeFallsBackFromDefinitionToSourceToDefault) {
    // Width and height are accepted or rejected as a pair. A text width of "100" or a width of 0
    // discards the valid height of 200 too, and the source's 30 by 40 is used. A source of 0 by 40
    // is equally unusable and leads to the 200 by 200 default.
    struct Case { json::Value character; double width, height; BoxSize expected; };
    const Case cases[] = {
        {json::Value{{"baseSize", {{"width", 100}, {"height", 200.5}}}}, 10, 10, {100, 200.5}},
        {json::Value{{"baseSize", {{"width", "100"}, {"height", 200}}}}, 30, 40, {30, 40}},
        {json::Value{{"baseSize", {{"width", 0}, {"height", 200}}}}, 30, 40, {30, 40}},
        {json::Value{{"baseSize", 5}}, 0, 40, {200, 200}},
        {json::Value(nullptr), 0, 0, {200, 200}},
    };
    for (const auto& c : cases) {
        OverlaySource source;
        source.character = c.character;
        source.width = c.width;
        source.height = c.height;
        EXPECT_EQ(base_size(source), c.expected) << c.character.dump();
    }
    // The longer side becomes the requested size and the other keeps the proportion: 100 by 200 at
    // 180 is scaled by 0.9 to 90 by 180. The next check turns the box on its side to show that
    // width can be the longer one.
    EXPECT_EQ(character_box({100, 200}, 180), (BoxSize{90, 180}));
    EXPECT_EQ(character_box({200, 100}, 180), (BoxSize{180, 90}));
}

TEST(Geometry, ClampKeepsTheBoxInsideTheWorkArea) {
    // Positions are relative to the work area, so the lowest y is 0 and not 25. An x of 5000 stops
    // at 1440 - 180 = 1260, and 100.4 is rounded to 100. NaN and infinity become 0; infinity is
    // not treated as a very large number that would land on the far edge.
    struct Case { double x, y, size; double want_x, want_y; };
    const Case cases[] = {
        {5000, -10, 180, 1260, 0},
        {std::nan(""), 100.4, 180, 0, 100},
        {-3, std::numeric_limits<double>::infinity(), 180, 0, 0},
        {700, 10, 2000, 0, 0},  // larger than the work area: pinned to 0
    };
    for (const auto& c : cases) {
        std::vector<OverlayInstance> overlays{overlay("a", "display-1")};
        overlays[0].x = c.x;
        overlays[0].y = c.y;
        overlays[0].size = c.size;
        clamp_to_display(overlays, {display("display-1", true, 0, 1440, 900)}, "a");
        EXPECT_EQ(overlays[0].x, c.want_x);
        EXPECT_EQ(overlays[0].y, c.want_y);
        // Clamping moves the character and leaves its size alone, even when 2000 cannot fit.
        EXPECT_EQ(overlays[0].size, c.size);
    }
    // A character whose display is not in the list has no work area to be clamped to, so its
    // position stays as it was. Moving it to another display is the job of apply_display_list.
    std::vector<OverlayInstance> lost{overlay("a", "display-9")};
    lost[0].x = 5000;
    clamp_to_display(lost, {display("display-1", true, 0)}, "a");
    EXPECT_EQ(lost[0].x, 5000);
}

// ---- display list

TEST(DisplayList, PrimaryFirstThenIdsAsBytes) {
    auto monitor = [](std::uint32_t n, bool primary) {
        platform::Monitor m;
        m.number = n;
        m.primary = primary;
        return m;
    };
    auto ids = [](const std::vector<DisplayInfo>& list) {
        std::vector<std::string> out;
        for (const auto& d : list) out.push_back(d.id);
        return out;
    };
    // The primary display comes first although its number is higher and it was passed second.
    EXPECT_EQ(ids(displays_from_monitors({monitor(1, false), monitor(2, true)})),
              (std::vector<std::string>{"display-2", "display-1"}));
    // With no primary the ids are compared as text, so "display-10" comes before "display-2"
    // because the character 1 sorts before 2. Sorting by number would give the opposite order.
    EXPECT_EQ(ids(displays_from_monitors({monitor(2, false), monitor(10, false)})),
              (std::vector<std::string>{"display-10", "display-2"}));
    // The number is the 32-bit FNV-1a of the output's name, so it survives restarts.
    EXPECT_EQ(platform::monitor_number_for("HDMI-1"), 0x1d804bc5u);
    EXPECT_NE(platform::monitor_number_for("HDMI-1"), platform::monitor_number_for("HDMI-2"));
}

TEST(DisplayList, UnpluggedDisplayMovesItsCharactersToThePrimary) {
    CoreState state;
    state.displays = {display("display-1", true, 0), display("display-2", false, 1440)};
    state.overlays.overlays = {overlay("a", "display-2"), overlay("b", "display-1")};
    // 1400 is past the limit of 1260, so the move to the primary must also clamp. The second
    // character already sits on the primary with an x of 9000, to show that characters which do
    // not change display are clamped in the same pass.
    state.overlays.overlays[0].x = 1400;
    state.overlays.overlays[0].y = 50;
    state.overlays.overlays[1].x = 9000;

    EXPECT_FALSE(apply_display_list(state, state.displays));  // same list: no change
    EXPECT_FALSE(apply_display_list(state, {}));              // nothing read: keep the list

    EXPECT_TRUE(apply_display_list(state, {display("display-1", true, 0)}));
    EXPECT_EQ(state.overlays.overlays[0].display_id, "display-1");
    EXPECT_EQ(state.overlays.overlays[0].x, 1260);  // kept, then clamped
    EXPECT_EQ(state.overlays.overlays[0].y, 50);
    EXPECT_EQ(state.overlays.overlays[1].x, 1260);  // the others are clamped too

    // A new name with identical geometry still counts as a change.
    auto renamed = state.displays;
    renamed[0].name = "Other";
    EXPECT_TRUE(apply_display_list(state, renamed));
    // A work area that shrinks by 40, as when a dock appears, counts as a change although the
    // display's own size is the same.
    auto docked = state.displays;
    docked[0].work_height -= 40;
    EXPECT_TRUE(apply_display_list(state, docked));
}

// ---- stage table

TEST(StageTable, WantedStagesFollowCharactersWeatherAndCelebration) {
    using Keys = std::vector<StageKey>;
    // Two characters share display-2 at the normal level and must yield one stage between them.
    // The one on display-1 is on top, so that display gets no normal stage. The expected keys are
    // sorted by display and then by level, whatever the order of the characters.
    const std::vector<OverlayInstance> chars{overlay("a", "display-2"), overlay("b", "display-1", true),
                                             overlay("c", "display-2")};
    EXPECT_EQ(wanted_stages(chars, false, std::nullopt),
              (Keys{{"display-1", "top"}, {"display-2", "normal"}}));
    // Weather needs a top stage on the displays that have characters. Display-1 has one already,
    // so display-2 is the one that gains a stage.
    EXPECT_EQ(wanted_stages(chars, true, std::nullopt),
              (Keys{{"display-1", "top"}, {"display-2", "normal"}, {"display-2", "top"}}));
    // A celebration makes do with a stage that its display already has, here the normal one. The
    // next check names a display without stages, and a top stage is added there.
    EXPECT_EQ(wanted_stages(chars, false, std::string("display-2")), (Keys{{"display-1", "top"}, {"display-2", "normal"}}));
    EXPECT_EQ(wanted_stages(chars, false, std::string("display-3")),
              (Keys{{"display-1", "top"}, {"display-2", "normal"}, {"display-3", "top"}}));
    // Weather alone opens no stage: without characters there is no display to show it on.
    EXPECT_TRUE(wanted_stages({}, true, std::nullopt).empty());
}

TEST(StageTable, LabelsKeepTheirIndexAcrossUnplugging) {
    // The index outlives the individual calls. It hands out a number the first time it meets a
    // display and keeps it, which is why the same object is passed throughout this test.
    StageIndex index;
    const std::vector<DisplayInfo> both{display("display-1", true, 0), display("display-2", false, 1440)};
    // Two stages on one display share its number and differ in the level at the end of the label:
    // stage-1-normal and stage-1-top.
    auto desired = desired_stages({{"display-1", "normal"}, {"display-2", "normal"}, {"display-2", "top"}}, both, index);
    ASSERT_EQ(desired.size(), 3u);
    EXPECT_EQ(desired[0].label, "stage-0-normal");
    EXPECT_EQ(desired[1].label, "stage-1-normal");
    EXPECT_EQ(desired[2].label, "stage-1-top");
    // The stage covers the work area and not the whole display, hence y 25 and height 875.
    EXPECT_EQ(desired[1].rect, (PhysRect{1440, 25, 1440, 875}));

    // display-2 gone: its stage is left out; back again: the same index.
    EXPECT_EQ(desired_stages({{"display-2", "normal"}}, {both[0]}, index).size(), 0u);
    EXPECT_EQ(desired_stages({{"display-2", "normal"}}, both, index)[0].label, "stage-1-normal");
    // Asking for the label of an unknown display registers it with the next free number. The time
    // display-2 spent unplugged did not free or use up a number, so display-3 gets 2.
    EXPECT_EQ(index.label("display-3", "normal"), "stage-2-normal");

    EXPECT_EQ(index.parse("stage-1-top"), (std::pair<std::string, std::string>{"display-2", "top"}));
    // These fail for different reasons: a number that was not handed out, an empty number, a
    // missing level, a missing prefix, and a number with a letter after it. The last one would get
    // through a parser that stops at the first non-digit.
    for (const char* bad : {"stage-7-normal", "stage--top", "stage-1", "library", "stage-1x-top"}) {
        EXPECT_FALSE(index.parse(bad).has_value()) << bad;
    }
}

TEST(StageTable, RebuildPrunesCharacterRectsButKeepsInterfaceRegions) {
    std::map<std::string, StageWindow> stages{{"stage-0-normal", {"stage-0-normal", "display-1", "normal", {0, 25, 1440, 875}}},
                                              {"stage-0-top", {"stage-0-top", "display-1", "top", {0, 25, 1440, 875}}}};
    // The characters are on one display but at different levels, so each of the two stages must
    // pick up its own. The second is decor with pet mode on, which separates the pet flag from the
    // walker flag.
    std::vector<OverlayInstance> chars{overlay("a", "display-1"), overlay("b", "display-1", true)};
    chars[0].pet_mode = true;
    chars[0].click_through = true;
    chars[1].pet_mode = true;
    chars[1].source.slug = "torii";
    StageRuntimeTable table;
    // An entry without a matching stage window must disappear in the rebuild, leaving the two real
    // stages.
    table["gone"] = {};
    rebuild_runtime(table, stages, chars, {display("display-1", true, 0)}, true);
    ASSERT_EQ(table.size(), 2u);
    const auto& normal = table["stage-0-normal"];
    EXPECT_TRUE(normal.has_pet);
    EXPECT_FALSE(normal.has_walker);
    // Weather is on for this rebuild, but the normal stage is not marked for it; the top stage
    // below is.
    EXPECT_FALSE(normal.weather_top);
    EXPECT_EQ(normal.click_through_ids, (std::set<std::string>{"a"}));
    const auto& top = table["stage-0-top"];
    EXPECT_TRUE(top.is_top && top.weather_top && top.has_walker);
    EXPECT_FALSE(top.has_pet);  // decor does not count as a pet

    auto& runtime = table["stage-0-normal"];
    // The rectangles cover three cases: a character on this stage, an interface region with the
    // "ui:" prefix, and a character that belongs to the top stage. The last is stale here and must
    // go, while the interface region stays although no character has its id.
    runtime.hit_rects = {{"a", 0, 0, 10, 10}, {"ui:break", 5, 5, 50, 20}, {"b", 1, 1, 1, 1}};
    // The last cursor report and the mouse state describe what the window was last told. Losing
    // them in a rebuild would make the table disagree with the live window.
    runtime.last_cursor = {CursorReport::Kind::point, 3, 4};
    runtime.ignoring_mouse = false;
    // The work area shrinks from 875 to 835 between the rebuilds, so the new rectangle has to be
    // taken over while the remembered state is kept.
    stages["stage-0-normal"].rect = {0, 25, 1440, 835};
    rebuild_runtime(table, stages, chars, {display("display-1", true, 0)}, true);
    const auto& after = table["stage-0-normal"];
    ASSERT_EQ(after.hit_rects.size(), 2u);
    EXPECT_EQ(after.hit_rects[0].id, "a");
    EXPECT_EQ(after.hit_rects[1].id, "ui:break");
    EXPECT_EQ(after.last_cursor, (CursorReport{CursorReport::Kind::point, 3, 4}));
    EXPECT_FALSE(after.ignoring_mouse);
    EXPECT_EQ(after.rect.h, 835);
}

TEST(StageTable, PayloadCarriesTheStagesShareAndTheWeatherInForce) {
    CoreState state;
    state.overlays.mode = "play";
    state.overlays.all_paused = true;
    state.auto_hidden = true;
    // The middle character is on the same display but on top, so the normal stage's payload must
    // leave it out and keep the order of the other two.
    state.overlays.overlays = {overlay("a", "display-1"), overlay("b", "display-1", true), overlay("c", "display-1")};
    // This path is internal state and must not reach the stage. The check below accepts a missing
    // key as well as a null.
    state.settings.wallpaper_restore = "/home/u/.wall.jpg";
    const auto payload = json::Value::parse(build_stage_payload(state, "display-1", "normal", "off"));
    ASSERT_EQ(payload["overlays"].size(), 2u);
    EXPECT_EQ(payload["overlays"][0]["id"], "a");
    EXPECT_EQ(payload["overlays"][1]["id"], "c");
    EXPECT_EQ(payload["mode"], "play");
    EXPECT_EQ(payload["hidden"], true);
    EXPECT_EQ(payload["allPaused"], true);
    // The weather passed as an argument replaces the one in the settings, so the stage is told
    // what is in force and not what was chosen.
    EXPECT_EQ(payload["settings"]["weather"], "off");
    EXPECT_TRUE(!payload["settings"].contains("wallpaperRestore") || payload["settings"]["wallpaperRestore"].is_null());
    // Key order is checked on the raw text, since a parsed value need not keep the order in which
    // the keys were written.
    const std::string text = build_stage_payload(state, "display-1", "normal", "off");
    EXPECT_LT(text.find("\"overlays\""), text.find("\"mode\""));
    EXPECT_LT(text.find("\"allPaused\""), text.find("\"settings\""));

    // The flag switches weather off regardless of the kind stored in the settings.
    state.flags["weather_enabled"] = false;
    EXPECT_EQ(weather_kind(state), "off");
    EXPECT_TRUE(is_decor_slug(state.overlays.overlays[0].source) == false);
}

TEST(Weather, AutoMeansWinterFromTheEleventhOfNovemberToFebruary) {
    // Automatic weather is tested on both sides of its limits: off on 10 November and on from the
    // 11th, still on for 29 February and off on 1 March. A named season is active whatever the
    // date, and "off" stays off even in December.
    struct Case { std::string kind; int month, day; bool active; };
    const Case cases[] = {{"auto", 11, 10, false}, {"auto", 11, 11, true}, {"auto", 2, 29, true},
                          {"auto", 3, 1, false},   {"off", 12, 24, false}, {"summer", 3, 1, true}};
    for (const auto& c : cases) {
        CivilTime day;
        day.month = c.month;
        day.day = c.day;
        EXPECT_EQ(weather_season_active(c.kind, day), c.active) << c.kind << " " << c.month << "/" << c.day;
    }
}

TEST(Weather, SeasonsOfDatesAndTheSeasonShown) {
    // November is split between two seasons: the 10th is autumn and the 11th is winter. The other
    // boundaries fall on the first of a month, so comparing months alone would get the first ten
    // days of November wrong.
    struct DateCase { int month, day; std::string season; };
    const DateCase dates[] = {{12, 1, "winter"},  {1, 15, "winter"}, {2, 29, "winter"},  {3, 1, "spring"},
                              {5, 31, "spring"},  {6, 1, "summer"},  {8, 31, "summer"},  {9, 1, "autumn"},
                              {11, 10, "autumn"}, {11, 11, "winter"}, {11, 30, "winter"}};
    for (const auto& c : dates) {
        CivilTime day;
        day.month = c.month;
        day.day = c.day;
        EXPECT_EQ(season_of_date(day), c.season) << c.month << "/" << c.day;
    }
    // A season chosen by name is shown on any date, such as spring in January. Automatic mode
    // shows winter or nothing, so July gives no season although the date itself is in summer.
    // "Winter" with a capital is not taken as the named season, or it would be shown on 1 June.
    struct ShownCase { std::string kind; int month, day; std::optional<std::string> shown; };
    const ShownCase shown[] = {{"spring", 1, 10, "spring"}, {"auto", 11, 10, std::nullopt}, {"auto", 11, 11, "winter"},
                               {"auto", 7, 1, std::nullopt}, {"off", 1, 1, std::nullopt},    {"", 2, 29, "winter"},
                               {"Winter", 6, 1, std::nullopt}, {"autumn", 6, 1, "autumn"}};
    for (const auto& c : shown) {
        CivilTime day;
        day.month = c.month;
        day.day = c.day;
        EXPECT_EQ(season_for(c.kind, day), c.shown) << c.kind << " " << c.month << "/" << c.day;
    }
}

// ---- cursor rules

StageRuntime cursor_stage() {
    StageRuntime s;
    // The stage starts at x 100 on the desktop while the rectangles below are relative to the
    // stage. A pointer at (130, 30) is therefore at (30, 30) locally, inside "a", and one at (310,
    // 210) is at (210, 210), inside "ui:break".
    s.rect = {100, 0, 400, 300};
    s.hit_rects = {{"a", 10, 10, 50, 50}, {"ui:break", 200, 200, 40, 20}, {"ct", 100, 100, 20, 20}};
    // This rectangle is reported like the others, but its character lets clicks pass, so it must
    // not catch the mouse.
    s.click_through_ids = {"ct"};
    return s;
}

TEST(CursorRules, IgnoreTable) {
    // The state before the decision is an input, because a held button freezes it: a drag that
    // began on a character keeps the mouse after leaving it, and a press that began elsewhere
    // stays ignored. Being hidden overrides the rest. In play mode characters do not catch the
    // mouse, and interface regions do so when they are shown.
    struct Case {
        const char* what;
        std::pair<int, int> pointer;
        bool edit, hidden, held, ui_shown, ignoring_now;
        bool ignore;
    };
    const Case cases[] = {
        {"edit over character", {130, 30}, true, false, false, false, true, false},
        {"edit on rect's right edge", {160, 60}, true, false, false, false, true, false},
        {"edit off character", {300, 100}, true, false, false, false, true, true},
        {"edit drag off keeps", {300, 100}, true, false, true, false, false, false},
        {"press elsewhere after leaving", {300, 100}, true, false, true, false, true, true},
        {"play over character", {130, 30}, false, false, false, false, true, true},
        {"play over ui, shown", {310, 210}, false, false, false, true, true, false},
        {"play over ui, not shown", {310, 210}, false, false, false, false, true, true},
        {"play ui drag keeps", {0, 0}, false, false, true, true, false, false},
        {"hidden over ui", {310, 210}, false, true, false, true, false, true},
        {"click-through rect", {210, 110}, true, false, false, false, true, true},
        {"column past the right edge", {500, 30}, true, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        StageRuntime s = cursor_stage();
        s.ui_shown = c.ui_shown;
        s.ignoring_mouse = c.ignoring_now;
        // The extra rectangle runs from 390 to 440 locally, past the stage's width of 400. The
        // pointer at desktop x 500 is at 400 locally: inside the rectangle but one column outside
        // the stage, so it must be ignored. A rectangle's own right edge, by contrast, counts as
        // inside.
        if (std::string(c.what) == "column past the right edge") s.hit_rects.push_back({"a", 390, 0, 50, 50});
        PointerInput input{std::pair{c.pointer.first, c.pointer.second}, c.held, c.edit, c.hidden};
        EXPECT_EQ(decide_stage(s, input).ignore, c.ignore) << c.what;
    }
}

TEST(CursorRules, LocalPointUsesScaleOneForZeroAndRoundsHalvesAway) {
    StageRuntime s = cursor_stage();
    // A scale of 0 would mean dividing by zero, so it is treated as 1 and (150, 20) becomes (50,
    // 20) once the stage's origin is taken off.
    s.scale = 0;
    s.has_pet = true;
    auto d = decide_stage(s, {std::pair{150, 20}, false, false, false});
    ASSERT_TRUE(d.local);
    EXPECT_EQ(*d.local, (std::pair<std::int64_t, std::int64_t>{50, 20}));
    s.scale = 2;
    // The origin is subtracted before scaling: (105 - 100) / 2 = 2.5 and 3 / 2 = 1.5. Rounding
    // halves to even would turn the first into 2.
    d = decide_stage(s, {std::pair{105, 3}, false, false, false});
    EXPECT_EQ(*d.local, (std::pair<std::int64_t, std::int64_t>{3, 2}));  // 2.5 and 1.5 away from zero
    EXPECT_FALSE(decide_stage(s, {std::nullopt, false, false, false}).local);
    // The stage has a pet, which would want the cursor, yet hiding it takes precedence.
    EXPECT_FALSE(decide_stage(s, {std::pair{150, 20}, false, false, true}).wants_cursor);
}

TEST(CursorRules, InputShapeIsWhatIsClickableWhereverThePointerIs) {
    // The shape must not wait for the loop to see the pointer over a region: a press sent the
    // moment the pointer arrives is tested by the X server against the shape in force then.
    using platform::InputShape;
    // The shape is in physical pixels: at scale 2 the rectangle at 10, 10 sized 50 by 50 becomes
    // 20, 20 sized 100 by 100. The click-through rectangle appears in none of the expected shapes.
    const InputShape character_and_bubble = InputShape::only({{20, 20, 100, 100}, {400, 400, 80, 40}});
    const InputShape bubble = InputShape::only({{400, 400, 80, 40}});
    // The ignore value is the outcome of decide_stage. Together with a held button it tells a
    // press that began on a region from one that began elsewhere. The first opens the whole window
    // so that the drag can go on outside the region; the second leaves the usual shape in place.
    struct Case {
        const char* what;
        bool edit, hidden, held, ui_shown, ignore;
        InputShape shape;
    };
    const Case cases[] = {
        {"edit, pointer elsewhere", true, false, false, true, true, character_and_bubble},
        {"edit, pointer over a region", true, false, false, true, false, character_and_bubble},
        {"edit, no bubble shown", true, false, false, false, true, InputShape::only({{20, 20, 100, 100}})},
        {"play, pointer elsewhere", false, false, false, true, true, bubble},
        {"play, nothing shown", false, false, false, false, true, InputShape::nowhere()},
        {"press that began on a region", true, false, true, true, false, InputShape::everywhere()},
        {"press that began elsewhere", true, false, true, true, true, character_and_bubble},
        {"hidden", true, true, false, true, true, InputShape::nowhere()},
    };
    for (const auto& c : cases) {
        StageRuntime s = cursor_stage();
        s.ui_shown = c.ui_shown;
        s.scale = 2;
        // No pointer position is given in any row, so the shape has to come from the regions and
        // the mode alone.
        EXPECT_EQ(input_shape_for(s, {std::nullopt, c.held, c.edit, c.hidden}, c.ignore), c.shape) << c.what;
    }
}

TEST(CursorRules, ReportsAreSpacedAndSentOnChange) {
    const MonoTime t0{seconds(100)};
    StageRuntime s = cursor_stage();
    StageDecision d{true, true, std::pair<std::int64_t, std::int64_t>{5, 6}};
    auto first = due_report(s, d, t0);
    ASSERT_TRUE(first);
    // The caller stores what it sent and when; later calls compare against these two fields.
    // Without this step the same position would be due again straight away.
    s.last_cursor = *first;
    s.last_cursor_at = t0;
    EXPECT_FALSE(due_report(s, d, t0 + milliseconds(200)));  // unchanged
    d.local = std::pair<std::int64_t, std::int64_t>{6, 6};
    // Reports are at least 50 ms apart, so a changed position waits at 49 ms and goes out at 50.
    EXPECT_FALSE(due_report(s, d, t0 + milliseconds(49)));  // too soon
    EXPECT_TRUE(due_report(s, d, t0 + milliseconds(50)));
    // A pointer that has no local position is reported too, as an explicit null, so the stage does
    // not keep following the last known point.
    d.local.reset();
    EXPECT_EQ(due_report(s, d, t0 + milliseconds(60))->kind, CursorReport::Kind::null);
    // A reset stage gets its value again even when it equals the last one sent.
    d.local = std::pair<std::int64_t, std::int64_t>{5, 6};
    s.last_cursor.kind = CursorReport::Kind::nothing_sent;
    EXPECT_TRUE(due_report(s, d, t0 + milliseconds(60)));
    // The last report is still marked as not sent and five seconds have passed, so a report would
    // otherwise be due. A stage that does not want the cursor gets none.
    d.wants_cursor = false;
    EXPECT_FALSE(due_report(s, d, t0 + seconds(5)));
}

TEST(CursorRules, WaitTable) {
    const MonoTime now{seconds(100)};
    // The rows follow the order of precedence. Hidden beats edit mode and the notes and waits 1000
    // ms, as does an empty stage. Edit mode or the first note gives 33 ms and the second note 50.
    // The third note alone gives 50 ms until two seconds after the last time, then 150: 1999 ms is
    // still quick and 2000 is not. With nothing going on the wait is 300 ms.
    struct Case { bool hidden, empty, edit; LoopNotes notes; MonoTime last; Wait wait; };
    const Case cases[] = {
        {true, false, true, {true, true, true}, now, {milliseconds(1000), true}},
        {false, true, false, {}, now, {milliseconds(1000), true}},
        {false, false, true, {}, now, {milliseconds(33), false}},
        {false, false, false, {true, false, false}, now, {milliseconds(33), false}},
        {false, false, false, {false, true, true}, now - seconds(9), {milliseconds(50), false}},
        {false, false, false, {false, false, true}, now - milliseconds(1999), {milliseconds(50), false}},
        {false, false, false, {false, false, true}, now - seconds(2), {milliseconds(150), false}},
        {false, false, false, {}, now, {milliseconds(300), true}},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_wait(c.hidden, c.empty, c.edit, c.notes, now, c.last), c.wait);
}

// ---- platforms

platform::DesktopWindow win(std::uint32_t number, double x, double y, double w, double h, std::int32_t layer = 0) {
    return test_support::desktop_window(number, x, y, w, h, layer);
}

std::vector<Platform> platforms_of(const std::vector<platform::DesktopWindow>& windows) {
    // Nothing is excluded here: no stage numbers, no library window, no work areas, and a process
    // id of 0. The tests that use this helper therefore see the cutting rules and not the filter.
    return cut_platforms(track_windows(windows, {}, {}, 0, {}).obstacles);
}

TEST(Platforms, NarrowWindowsCutButDoNotCarry) {
    // Front to back: a 119-wide window cuts the edge behind it; a 39-wide one does nothing.
    auto cut = platforms_of({win(1, 300, 95, 119, 100), win(2, 600, 95, 39, 100), win(3, 100, 100, 800, 400)});
    ASSERT_EQ(cut.size(), 2u);
    // The last number is the left edge of the window itself, which stays 100 for both pieces even
    // though the second piece starts at 300 + 119 = 419. The pieces of one window share its
    // number, and the later one gets a suffix.
    EXPECT_EQ(cut[0], (Platform{"3", 100, 300, 100, 100}));
    EXPECT_EQ(cut[1], (Platform{"3:1", 419, 900, 100, 100}));
}

TEST(Platforms, CoveringRulesAtTheEdges) {
    // The back window's top edge is at 100. A front window covers it when its top is at most 102
    // and its bottom is below 92: 42 + 50 = 92 does not reach, 43 + 50 = 93 does.
    struct Case { const char* what; double front_y, front_h; bool covers; };
    const Case cases[] = {
        {"top 2 below the edge covers", 102, 50, true},
        {"top 3 below does not", 103, 50, false},
        {"bottom 8 above does not", 42, 50, false},
        {"bottom 7 above covers", 43, 50, true},
    };
    for (const auto& c : cases) {
        auto cut = platforms_of({win(1, 0, c.front_y, 2000, c.front_h), win(2, 100, 100, 800, 400)});
        // The front window spans the full width of the back one, so the back window has either its
        // whole edge or nothing. The search goes by id because the front window may carry a
        // platform of its own.
        const bool back_has_platform = std::ranges::any_of(cut, [](const Platform& p) { return p.id == "2"; });
        EXPECT_EQ(back_has_platform, !c.covers) << c.what;
    }
}

TEST(Platforms, ShortSegmentsAreDroppedAndNotCounted) {
    // Segments 59, 100 and 60 long: the first is dropped, ids count emitted platforms only.
    auto cut = platforms_of({win(1, 159, 90, 40, 100), win(2, 299, 90, 40, 100), win(3, 100, 100, 259, 300)});
    // Here the pieces are 59, 100 and 20 long, and the middle one alone is long enough.
    ASSERT_EQ(cut.size(), 1u);
    // Widening the back window to 300 makes the last piece 400 - 340 = 60, which is just enough.
    // The first piece, from 100 to 159, is still one short.
    auto two = platforms_of({win(1, 159, 90, 41, 100), win(2, 300, 90, 40, 100), win(3, 100, 100, 300, 300)});
    ASSERT_EQ(two.size(), 2u);
    // The dropped first piece uses up no suffix, so the piece starting at 200 has the plain id.
    EXPECT_EQ(two[0].id, "3");
    EXPECT_EQ(two[0].left, 200);
    EXPECT_EQ(two[1].id, "3:1");
    EXPECT_EQ(two[1].left, 340);
}

TEST(Platforms, WindowsThatDoNotCount) {
    std::vector<platform::DesktopWindow> windows{win(1, 0, 0, 500, 500), win(2, 0, 0, 500, 500, 20),
                                                 win(3, 0, 25, 1440, 875), win(4, 0, 0, 200, 200),
                                                 win(5, 10, 10, 300, 300), win(6, 0, 0, 40, 19)};
    windows[2].pid = 77;
    windows[3].pid = 77;
    windows[3].layer = 3;
    windows[4].alpha = 0;
    // Each window is left out for its own reason: 1 is a known stage, 2 is on layer 20, 3 is ours
    // and fills the work area exactly, 4 is ours on a raised layer, 5 is fully transparent and 6
    // is just 19 high.
    auto tracked = track_windows(windows, {1}, {}, 77, {{0, 25, 1440, 875}});
    EXPECT_TRUE(tracked.obstacles.empty());
    // Our own ordinary window that is not a work area (the library window) counts.
    auto library = track_windows({win(9, 10, 10, 600, 400)}, {}, {}, 77, {{0, 25, 1440, 875}});
    windows[0].pid = 77;
    EXPECT_EQ(library.obstacles.size(), 1u);
    EXPECT_EQ(library.ordinary.size(), 1u);
    // Exactly a work area, ours and not yet known as a stage: left out, unless it is the
    // library window (maximised), which counts like any other window.
    EXPECT_TRUE(track_windows({windows[2]}, {}, {}, 77, {{0, 25, 1440, 875}}).ordinary.empty());
    EXPECT_EQ(track_windows({windows[2]}, {}, {3}, 77, {{0, 25, 1440, 875}}).ordinary.size(), 1u);
    // An above window is an obstacle, not an ordinary window.
    auto above = track_windows({win(9, 10, 10, 600, 400, platform::kAboveLayer)}, {}, {}, 0, {});
    EXPECT_EQ(above.obstacles.size(), 1u);
    // Such a window can cover the edges behind it, but nothing may stand on it.
    EXPECT_FALSE(above.obstacles[0].may_carry);
    EXPECT_TRUE(above.ordinary.empty());
}

TEST(Platforms, StagePointsAndTexts) {
    // Platform 7 starts 40 left of the stage, so it is trimmed to 1700 - 1440 = 260 while wx keeps
    // the window's real left edge at -40. Platform 8 lies wholly to the left. Platform 9 is at y
    // 900, exactly the stage's bottom edge of 25 + 875, and platform 10 overlaps the stage by 59,
    // one less than the shortest useful piece.
    const std::vector<Platform> platforms{{"7", 1400, 1700, 300, 1400}, {"8", 0, 100, 25, 0}, {"9", 0, 1500, 900, 0},
                                          {"10", 1380, 1499, 400, 1380}};
    const PhysRect stage{1440, 25, 1440, 875};
    EXPECT_EQ(platforms_json(platforms, stage, 1.0), R"([{"id":"7","x":0.0,"y":275.0,"width":260.0,"wx":-40.0}])");
    // At scale 2 the height 275 becomes 137.5 and is rounded up to 138. Trimming comes before
    // scaling, so the same platform qualifies.
    EXPECT_EQ(platforms_json(platforms, stage, 2.0), R"([{"id":"7","x":0.0,"y":138.0,"width":130.0,"wx":-20.0}])");
    EXPECT_EQ(platforms_json({}, stage, 1.0), "[]");
    // The input gives left, top, right and bottom, the output x, y, width and height. The first
    // rectangle is cut at the stage's left and top edges to 30 by 475. The third is 19 wide and
    // too narrow to be listed.
    EXPECT_EQ(window_rects_json({{1430, 0, 1470, 500}, {1450, 100, 1600, 300}, {1450, 100, 1469, 300}}, stage, 1.0),
              "[[0.0,0.0,30.0,475.0],[10.0,75.0,150.0,200.0]]");
}

// ---- auto-hide

TEST(AutoHide, MeetingApplications) {
    // An application id matches as a whole or up to a dot, so "us.zoom.Zoom" is found and
    // "us.zoomer" is not. Spaces around it and letter case do not matter. Without an id the binary
    // name decides, where "firefox-esr" counts as a browser but "zoomer" does not count as Zoom.
    struct Case { const char* id; const char* binary; std::optional<std::string> name; };
    const Case cases[] = {
        {"us.zoom", "", "Zoom"},
        {"us.zoom.Zoom", "", "Zoom"},
        {"us.zoomer", "", std::nullopt},
        {"  COM.Microsoft.Teams2 ", "", "Microsoft Teams"},
        {"org.mozilla.firefox", "", "browser"},
        {"com.slack.Slack", "", "Slack"},
        {"", "firefox-esr", "browser"},
        {"", "zoom", "Zoom"},
        {"", "zoomer", std::nullopt},
        {"org.gnome.Recorder", "gnome-sound-recorder", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(meeting_app_name(c.id, c.binary), c.name) << c.id << "/" << c.binary;
    // The second number is the process id. The first recorder belongs to process 42, which is the
    // caller's own, so it is skipped even though it names a meeting application, and the search
    // goes on to the next one.
    const std::vector<platform::Recorder> recorders{{1, 42, "us.zoom.Zoom", "zoom"}, {2, 7, "", "slack"}};
    EXPECT_EQ(find_meeting_app(recorders, 42), "Slack");
    EXPECT_EQ(find_meeting_app({recorders[0]}, 42), std::nullopt);
}

TEST(AutoHide, MirrorSignature) {
    // Outputs with the same second value show the same picture: a and b form a mirrored set and c
    // stands alone. The signature must not depend on the order in which they are listed or on
    // extra outputs outside the set.
    const platform::ActiveOutput a{"HDMI-1", 5}, b{"eDP-1", 5}, c{"DP-2", 9};
    EXPECT_EQ(mirror_signature({a, b}), mirror_signature({b, a}));
    EXPECT_EQ(mirror_signature({a, b, c}), mirror_signature({b, a}));
    EXPECT_EQ(mirror_signature({a}), std::nullopt);
    EXPECT_EQ(mirror_signature({a, c}), std::nullopt);
    // A 64-bit hash written as 16 hexadecimal digits. The check after this one lists b before a
    // and expects the hash of the sorted names.
    EXPECT_EQ(mirror_signature({a, b})->size(), 16u);
    // FNV-1a 64 of "a|b".
    EXPECT_EQ(mirror_signature({{"b", 1}, {"a", 1}}), "e726b11905478f76");
}

struct AutoHideFixture : ::testing::Test {
    AutoHideDetail detail;
    AppSettings settings;
    // The start is well above zero, so a "not yet announced" state cannot be mistaken for a recent
    // announcement at time zero by accident of the clock.
    MonoTime now{seconds(10000)};
    std::vector<std::string> mirror_ok;
};

TEST_F(AutoHideFixture, ReasonsInPriorityOrderAndOverridesEndWithTheirReason) {
    // Both reasons hold at once, and the meeting must be the one that is named and announced.
    detail.fullscreen_detected = true;
    detail.meeting_detected = true;
    auto out = decide_autohide(detail, settings, now, false);
    EXPECT_TRUE(out.changed && out.auto_hidden);
    EXPECT_EQ(out.reason, AutoHideReason::meeting);
    EXPECT_EQ(out.announce, AutoHideReason::meeting);

    // Showing overrides the two current reasons together. If it covered just the meeting, the
    // fullscreen reason would hide the characters again in the next decision.
    auto shown = show_for_now(detail, mirror_ok);
    EXPECT_TRUE(shown.overrides_added);
    out = decide_autohide(detail, settings, now, true);
    EXPECT_FALSE(out.auto_hidden);
    EXPECT_TRUE(detail.shown_in_meeting);
    EXPECT_EQ(out.capture_log, true);

    // The fullscreen reason ends and starts again: only it hides again.
    detail.fullscreen_detected = false;
    // This pass in between is needed: an override is dropped when a decision sees its reason gone.
    // Switching the flag off and on without it would leave the override in place.
    decide_autohide(detail, settings, now, false);
    detail.fullscreen_detected = true;
    out = decide_autohide(detail, settings, now, false);
    EXPECT_EQ(out.reason, AutoHideReason::fullscreen);
    EXPECT_TRUE(detail.shown_in_meeting);

    // The meeting ends: its override goes and capture comes back.
    detail.meeting_detected = false;
    out = decide_autohide(detail, settings, now, false);
    EXPECT_EQ(out.capture_log, false);
    EXPECT_TRUE(out.capture_windows);
    // The fullscreen override went earlier and the meeting's goes now, so no bits are left.
    EXPECT_EQ(detail.overridden, 0);

    // Fullscreen is still detected at this point; turning the setting off is enough to stop it
    // from hiding anything.
    settings.hide_in_fullscreen = false;
    out = decide_autohide(detail, settings, now, true);
    EXPECT_FALSE(out.auto_hidden);
}

TEST_F(AutoHideFixture, AnnouncedAtMostOncePerHalfHour) {
    // The first decision ends the fullscreen reason and the second starts it afresh, so each call
    // looks like a new reason that could be announced.
    auto toggle = [&](MonoTime at) {
        detail.fullscreen_detected = false;
        decide_autohide(detail, settings, at, false);
        detail.fullscreen_detected = true;
        return decide_autohide(detail, settings, at, false).announce;
    };
    EXPECT_EQ(toggle(now), AutoHideReason::fullscreen);
    EXPECT_EQ(toggle(now + seconds(1799)), std::nullopt);
    // The half hour runs from the last announcement. The silent attempt at 1799 seconds did not
    // restart it, or this one would be silent too.
    EXPECT_EQ(toggle(now + seconds(1800)), AutoHideReason::fullscreen);
    EXPECT_EQ(toggle(now), std::nullopt);  // the clock reads earlier: nothing
}

TEST_F(AutoHideFixture, ShowingForNowRemembersTheMirrorSet) {
    settings.hide_when_projecting = true;
    // The list holds eight entries and is full, so remembering a new set pushes out the oldest, at
    // the front.
    mirror_ok = {"1", "2", "3", "4", "5", "6", "7", "8"};
    auto lines = apply_detection(detail, mirror_ok, std::string("sig"), std::nullopt, now);
    EXPECT_EQ(lines, (std::vector<std::string>{"screen mirrored (Duplicate)"}));
    decide_autohide(detail, settings, now, false);
    auto out = show_for_now(detail, mirror_ok);
    EXPECT_TRUE(out.settings_save);
    EXPECT_EQ(mirror_ok, (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "sig"}));
    // Remembering again moves it to the end without a duplicate.
    mirror_ok = {"sig", "x"};
    // The override from the first round is cleared so that the reason is in force again and can be
    // overridden once more.
    detail.overridden = 0;
    show_for_now(detail, mirror_ok);
    EXPECT_EQ(mirror_ok, (std::vector<std::string>{"x", "sig"}));

    // A later run sees the set as allowed.
    AutoHideDetail later;
    // A fresh detail with the same list stands for a new start of the program: what carries over
    // is the list, not the override.
    lines = apply_detection(later, mirror_ok, std::string("sig"), std::nullopt, now);
    EXPECT_EQ(lines, (std::vector<std::string>{"screen mirrored to a display the user allowed"}));
    EXPECT_FALSE(later.projecting_detected);
    // The end of mirroring is logged for an allowed set as well, so the detail must remember the
    // signature even when it does not count as projecting.
    lines = apply_detection(later, mirror_ok, std::nullopt, std::nullopt, now);
    EXPECT_EQ(lines, (std::vector<std::string>{"screen no longer mirrored"}));
}

TEST_F(AutoHideFixture, MeetingIsReleasedEightSecondsAfterTheLastSighting) {
    auto lines = apply_detection(detail, mirror_ok, std::nullopt, std::string("Zoom"), now);
    EXPECT_EQ(lines, (std::vector<std::string>{"microphone in use by a meeting app (Zoom)"}));
    // Seeing the same application again logs nothing but renews the time of the last sighting,
    // from which the release is counted.
    EXPECT_TRUE(apply_detection(detail, mirror_ok, std::nullopt, std::string("Zoom"), now + seconds(3)).empty());
    lines = apply_detection(detail, mirror_ok, std::nullopt, std::nullopt, now + seconds(6));
    EXPECT_EQ(lines, (std::vector<std::string>{"microphone free"}));
    EXPECT_TRUE(detail.meeting_detected);  // 3 s after the last sighting
    // 10 - 3 = 7 seconds is one short of the release, and the next call at 11 reaches the 8. The
    // log line about the microphone came at the first miss, so the log and the flag part ways in
    // between.
    apply_detection(detail, mirror_ok, std::nullopt, std::nullopt, now + seconds(10));
    EXPECT_TRUE(detail.meeting_detected);
    apply_detection(detail, mirror_ok, std::nullopt, std::nullopt, now + seconds(11));
    EXPECT_FALSE(detail.meeting_detected);
}

// ---- tick schedule and environment

TEST(Tick, ScheduleByPassNumber) {
    // The environment is sent on even passes and needs a stage; the pal visit shares the rhythm
    // without that need. Detection runs at multiples of three. The update check falls on pass 20
    // and again on 21600 but not on 120, so it is not simply a multiple of 20.
    struct Case { std::uint64_t k; bool stages; TickPlan expected; };
    auto plan = [](bool env, bool pal, bool detect, bool flush, bool fetch, bool bubble, bool update) {
        return TickPlan{env, pal, detect, flush, fetch, bubble, update};
    };
    const Case cases[] = {
        {1, true, plan(false, false, false, false, false, false, false)},
        {2, true, plan(true, true, false, false, false, false, false)},
        {2, false, plan(false, true, false, false, false, false, false)},
        {3, true, plan(false, false, true, false, false, false, false)},
        {20, true, plan(true, true, false, false, false, false, true)},
        {30, true, plan(true, true, true, true, false, false, false)},
        {120, true, plan(true, true, true, true, false, true, false)},
        {21600, false, plan(false, true, true, true, true, true, true)},
    };
    for (const auto& c : cases) {
        // The elapsed time is set to as many seconds as there were passes, as though a pass took
        // one second.
        const TickPlan got = plan_pass(c.k, c.stages, seconds(c.k));
        const TickPlan& e = c.expected;
        // The fields are compared one by one so that a failure shows which job is off and on which
        // pass.
        EXPECT_EQ(got.environment, e.environment) << c.k;
        EXPECT_EQ(got.pal_visit, e.pal_visit) << c.k;
        EXPECT_EQ(got.detection, e.detection) << c.k;
        EXPECT_EQ(got.flush_analytics, e.flush_analytics) << c.k;
        EXPECT_EQ(got.announcements_fetch, e.announcements_fetch) << c.k;
        EXPECT_EQ(got.announcement_bubble, e.announcement_bubble) << c.k;
        EXPECT_EQ(got.update_check, e.update_check) << c.k;
    }
}

TEST(Tick, EnvironmentPayloadAndBatteryCache) {
    // The text is compared as a whole, which fixes the key order and the 57.0 form of the battery
    // level. An unknown level is written as null and not as 0, which would read as an empty
    // battery.
    EXPECT_EQ(env_payload_json({57.0, 1234, true, false}),
              R"({"idleMs":1234,"battery":57.0,"onBattery":true,"fullscreenApp":false})");
    EXPECT_EQ(env_payload_json({std::nullopt, 0, false, true}),
              R"({"idleMs":0,"battery":null,"onBattery":false,"fullscreenApp":true})");
    // Idle time must fit an unsigned number: negative values and NaN become 0, fractions are cut
    // off and not rounded, and values too large stop at the maximum.
    EXPECT_EQ(to_idle_ms(-5), 0u);
    EXPECT_EQ(to_idle_ms(std::nan("")), 0u);
    EXPECT_EQ(to_idle_ms(1999.9), 1999u);
    EXPECT_EQ(to_idle_ms(1e30), std::numeric_limits<std::uint64_t>::max());

    BatteryCache cache;
    int reads = 0;
    // Counts the real reads, which is how the test tells a cached answer from a new one.
    auto read = [&] { ++reads; return platform::PowerReading{true, 50.0}; };
    const MonoTime t0{seconds(50)};
    cache.get(t0, read);
    cache.get(t0 + milliseconds(9999), read);
    EXPECT_EQ(reads, 1);
    // Ten seconds after the read the cached value is stale, even though it was asked for a
    // millisecond earlier. A hit does not extend its life, or steady polling would keep an old
    // reading for good.
    cache.get(t0 + seconds(10), read);
    EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace tumbleby::stage
