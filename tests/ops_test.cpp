// The character operations and the stage commands on the fake desktop with a fake clock:
// placing, editing, removing and moving characters, the global switches, the first-run tips,
// and what the stage pages report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/dispatch.h"
#include "base/fake_clock.h"
#include "base/uuid.h"
#include "config/app_config.h"
#include "base/runtime.h"
#include "core/app.h"
#include "core/hub.h"
#include "core/input_hooks.h"
#include "ops/operations.h"
#include "platform/fake/awareness.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "stage/host.h"
#include "store/loading.h"
#include "support/temp_dir.h"

// The cases name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tumbleby::ops {
namespace {

using json::Value;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Not-a-number and infinity go through the same clamps as ordinary values. In the tables below
// both end on the lower limit: a size becomes 24, an opacity 0.1, and infinity does not turn into
// the upper limit. NaN as an x becomes 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Stands directly right of the first display, so it covers desktop x from 1440 up to 2720. Frame
// and work area are equal here, while the first display's work area starts at y 25. A desktop
// point therefore turns into a stage point by subtracting 1440 from x and nothing from y.
platform::Monitor second_monitor() {
    platform::Monitor m;
    m.number = 2;
    m.name = "FAKE-2";
    m.frame = {1440, 0, 1280, 1024};
    m.work_area = {1440, 0, 1280, 1024};
    return m;
}

// The source has no character description. Without a case that fills `character`, the overlay has
// no behaviours for pet mode and no idle sprite for a hat. The asset id is built from the slug, so
// the slug "cat" shows up in analytics as "seed:cat".
OverlaySource square_source(std::string slug = "pal") {
    OverlaySource source;
    source.asset_id = "seed:" + slug;
    source.slug = slug;
    source.name = slug;
    source.asset_type = "svg";
    source.origin = "builtin";
    return source;
}

// The grants of the real program: stage windows reach only the stage pages' commands.
platform::CallPolicy program_policy() {
    auto config = config::build_app_config();
    return {config->app_scheme, config->grants};
}

// Each case gets its own program on fakes. SetUp wires app, storage, stage host and transport
// together, then a case either calls the operations directly through `app` or sends a command as a
// named window through `call`. Results are read back from the Core's state, the analytics queue
// and the events the transport emitted. Time moves only with `clock`. Member order matters: the
// runtime is built from the clock and the app from the runtime, platform and services, so the app
// must be declared after them and is destroyed before them.
struct OpsTest : ::testing::Test {
    FakeClock clock;
    Runtime runtime{clock};
    // The command grants are in force in these cases, so the label given to `call` is part of the
    // input: the library window adds and removes characters, while stage windows send the `stage_`
    // commands.
    platform::fake::FakePlatform platform{program_policy()};
    platform::fake::FakeDesktopServices services;
    platform::fake::FakeDesktop desktop;
    test_support::TempDir dir;
    std::unique_ptr<App> app;
    std::shared_ptr<stage::StageHost> host;

    void SetUp() override {
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        auto loaded = store::init_storage(dir.path(), "0.0.0", clock, nullptr);
        // The app has to hold the Core before `core()` is used further down, because `core()`
        // looks it up through the app.
        app->manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        host = stage::install_stage_host(*app, desktop.awareness());
        platform.fake_transport_ref().set_command_handler(
            [this](platform::Invocation&& call) { return invoke_handler(*app, std::move(call)); });
        // The guard stays alive to the end of SetUp, and `refresh_displays` works on the state
        // already locked here instead of taking the lock itself.
        auto state = core().lock_state();
        // The stage info case reads this value back from the settings.
        state->settings.weather = "off";
        state->install.tips_shown = true;  // only the tips test wants them
        // Copies the desktop's monitors into the state. The operations find displays there, so a
        // later change of monitors needs another refresh, as in `two_displays`.
        host->refresh_displays(*state);
    }
    // Stops the runtime while the app and the platform still exist, before the members are
    // destroyed.
    void TearDown() override { runtime.shutdown(); }

    Core& core() { return core_state(*app); }
    platform::fake::FakeTransport& transport() { return platform.fake_transport_ref(); }

    // Puts the second monitor behind the first in the list, which keeps display-1 as the primary
    // and makes the new one display-2. Setting the monitors alone would leave the list in the
    // state as it was.
    void two_displays() {
        auto monitors = *desktop.monitors();
        monitors.push_back(second_monitor());
        desktop.set_monitors(monitors);
        host->refresh_displays(*core().lock_state());
    }

    // For cases that expect the placement to work. A refusal is reported with its error text and
    // an empty instance is returned, so the case runs on. A case that expects a refusal calls
    // `add_overlay_body` itself.
    OverlayInstance add(AddOverlayInput input) {
        auto placed = add_overlay_body(*app, input);
        EXPECT_TRUE(placed) << placed.error();
        return placed ? *placed : OverlayInstance{};
    }
    OverlayInstance add_default() { return add({.source = square_source()}); }

    // Reads what the state holds, as opposed to what an operation returned. The instance is a
    // copy, so it stays valid after the lock is released and later operations do not change it. An
    // unknown id fails the test but does not end it.
    OverlayInstance stored(const std::string& id) {
        auto state = core().lock_state();
        for (const auto& overlay : state->overlays.overlays) {
            if (overlay.id == id) return overlay;
        }
        ADD_FAILURE() << "no overlay " << id;
        return {};
    }

    // Hands out a copy made under the queue's lock. The queue grows during a case, so counts cover
    // everything recorded since SetUp, not just the latest operation.
    std::vector<Value> analytics() {
        auto queue = core().lock_analytics();
        return queue->events;
    }
    std::vector<Value> analytics_named(std::string_view name) {
        std::vector<Value> found;
        for (const auto& event : analytics()) {
            if (event["name"] == name) found.push_back(event);
        }
        return found;
    }

    // Sends the command through the transport and its grants, with the arguments as JSON text,
    // just as a page would. An answer that does not come within ten seconds fails the test and
    // yields a default reply. A refusal is a normal reply with `ok` false and the error text in
    // `value`.
    platform::Reply call(std::string_view label, std::string_view command, const Value& args = Value::object()) {
        auto reply = transport().invoke_as(label, command, args.dump()).wait(seconds(10));
        EXPECT_TRUE(reply.has_value()) << command;
        return reply.value_or(platform::Reply{});
    }
};

// ---- placing

TEST_F(OpsTest, ADefaultCharacterStandsBottomRightAndTheNextOneSteps156PointsLeft) {
    // With size 180 and a margin of 24 in a 1440 by 875 work area, x is 1440 - 180 - 24 = 1236 and
    // y is 875 - 180 - 24 = 671.
    const auto first = add_default();
    EXPECT_EQ(first.display_id, "display-1");
    EXPECT_EQ(first.size, 180);
    EXPECT_EQ(first.x, 1236);
    EXPECT_EQ(first.y, 671);
    EXPECT_TRUE(first.always_on_top);
    EXPECT_EQ(first.opacity, 1.0);
    EXPECT_EQ(first.speed, 1.0);
    EXPECT_TRUE(is_uuid_text(first.id));
    EXPECT_THAT(first.created_at, testing::EndsWith("Z"));
    const auto second = add_default();
    // The first spot is taken, so the search steps left in the same row: 1236 - 156 = 1080.
    EXPECT_EQ(second.x, 1236 - 156);
    EXPECT_EQ(second.y, 671);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(stored(second.id), second);
    // The time of placing is kept beside the overlay, under the same id. Removal works out the
    // length of stay from it.
    EXPECT_TRUE(core().lock_state()->added_at.contains(second.id));
    const auto added = analytics_named("character_added");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]["assetId"], "seed:pal");
    EXPECT_EQ(added[0]["props"], (Value{{"source", "library"}}));
}

TEST_F(OpsTest, SizesAreClampedAndRounded) {
    // Left out, the size is 180. Otherwise it is rounded to a whole number and held between 24 and
    // 2000: 99.5 gives 100, 180.4 gives 180, 10 gives 24 and 5000 gives 2000.
    const std::vector<std::pair<std::optional<double>, double>> cases = {
        {std::nullopt, 180}, {10, 24}, {5000, 2000}, {99.5, 100}, {kInf, 24}, {kNaN, 24}, {180.4, 180},
    };
    for (const auto& [size, expected] : cases) {
        EXPECT_EQ(add({.source = square_source(), .position = Point{0, 0}, .size = size}).size, expected);
    }
}

TEST_F(OpsTest, NamedPlacesAndPointsOnA1440By875WorkArea) {
    struct Case {
        PositionInput position;
        double x, y;
    };
    // Names are matched exactly, so "Center" with a capital counts as unknown and gets the default
    // bottom-right. Points are rounded and kept inside the work area: x 5000 becomes 1440 - 180 =
    // 1260 and y -10 becomes 0.
    const std::vector<Case> cases = {
        {std::string("center"), 630, 347.5 + 0.5},  // (875 - 180) / 2 = 347.5, rounded by the clamp
        {std::string("top-left"), 24, 24},
        {std::string("top-right"), 1236, 24},
        {std::string("bottom-left"), 24, 671},
        {std::string("bottom-right"), 1236, 671},
        {std::string("Center"), 1236, 671},
        {Point{5000, -10}, 1260, 0},
        {Point{100.4, 200.6}, 100, 201},
    };
    for (const auto& c : cases) {
        auto placed = add({.source = square_source(), .position = c.position});
        EXPECT_EQ(placed.x, c.x) << json::write_compact(c.position);
        EXPECT_EQ(placed.y, c.y) << json::write_compact(c.position);
        // Clears the spot for the next row. A character left at bottom-right would push the next
        // one with the same place 156 to the left.
        ASSERT_TRUE(remove_overlay_body(*app, placed.id));
    }
}

TEST_F(OpsTest, AnOccupiedTopLeftCornerIsKeptAfterTheFirstWrap) {
    add({.source = square_source(), .position = std::string("top-left")});
    const auto second = add({.source = square_source(), .position = std::string("top-left")});
    // 24 + 156 is free to the right, so the second one moves there.
    EXPECT_EQ(second.x, 180);
    EXPECT_EQ(second.y, 24);
    // A row full of characters: the search wraps upwards, finds y < 0 and keeps the corner.
    for (int i = 0; i < 8; ++i) add({.source = square_source(), .position = std::string("top-left")});
    const auto last = add({.source = square_source(), .position = std::string("top-left")});
    EXPECT_EQ(last.x, 24);
    EXPECT_EQ(last.y, 24);
}

TEST_F(OpsTest, TheDisplayIsTheNamedOneThenTheOneUnderThePointerThenThePrimary) {
    two_displays();
    EXPECT_EQ(add({.source = square_source(), .display_id = "display-2"}).display_id, "display-2");
    // x 2000 lies on the second display. The pointer counts only because "display-9" is not in the
    // list; in the line above, a known name was enough.
    desktop.set_pointer(platform::PointerState{2000, 500, false});
    EXPECT_EQ(add({.source = square_source(), .display_id = "display-9"}).display_id, "display-2");
    // With no pointer position to go by, the primary display is the last resort. The same holds
    // below for a pointer that lies on no display.
    desktop.set_pointer(std::nullopt);
    EXPECT_EQ(add({.source = square_source(), .display_id = "display-9"}).display_id, "display-1");
    desktop.set_pointer(platform::PointerState{-500, -500, false});
    EXPECT_EQ(add({.source = square_source()}).display_id, "display-1");
}

TEST_F(OpsTest, WithoutAnyDisplayAddingFailsAndChangesNothing) {
    desktop.set_monitors({});
    // The monitors of the desktop and the list kept in the state are both emptied, so neither can
    // supply a display.
    core().lock_state()->displays.clear();
    auto placed = add_overlay_body(*app, {.source = square_source()});
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error(), "No display found");
    // The refusal comes before anything is stored or recorded, so a failed add leaves no
    // half-placed character and no event.
    EXPECT_TRUE(core().lock_state()->overlays.overlays.empty());
    EXPECT_TRUE(analytics_named("character_added").empty());
}

TEST_F(OpsTest, PetModeNeedsAnEnabledBehaviourOrADecorAndTheFlag) {
    struct Case {
        const char* slug;
        const char* character;
        std::optional<bool> asked;
        bool flag;
        bool pet;
    };
    // An explicit request beats the flag; the flag decides only when nothing was asked. With a
    // walk behaviour, asked true and flag false gives pet mode, and asked false with the flag on
    // does not. Asking cannot make up for missing behaviours: the list must be an array with at
    // least one entry whose `enabled` is not exactly false. The text "no" and the bare 7 therefore
    // count as enabled, while an empty array, an object or null do not. The two decor slugs
    // qualify without a character.
    const std::vector<Case> cases = {
        {"pal", R"({"behaviors":[{"id":"walk"}]})", std::nullopt, true, true},
        {"pal", R"({"behaviors":[{"id":"walk"}]})", std::nullopt, false, false},
        {"pal", R"({"behaviors":[{"id":"walk"}]})", true, false, true},
        {"pal", R"({"behaviors":[{"id":"walk"}]})", false, true, false},
        {"pal", R"({"behaviors":[{"enabled":false},{"enabled":false}]})", true, true, false},
        {"pal", R"({"behaviors":[{"enabled":false},{"enabled":"no"}]})", true, true, true},
        {"pal", R"({"behaviors":[{"enabled":false},7]})", true, true, true},
        {"pal", R"({"behaviors":[]})", true, true, false},
        {"pal", R"({"behaviors":{"id":"walk"}})", true, true, false},
        {"pal", "null", true, true, false},
        {"kiraz-agaci", "null", true, true, true},
        {"bonsai", "null", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        // The flag is set anew for each row, because the state lives on through the whole loop.
        core().lock_state()->flags["pet_behaviors_enabled"] = c.flag;
        OverlaySource source = square_source(c.slug);
        source.character = Value::parse(c.character);
        EXPECT_EQ(add({.source = source, .position = Point{0, 0}, .pet_mode = c.asked}).pet_mode, c.pet)
            << c.slug << " " << c.character;
    }
}

// ---- duplicating, replacing, removing

TEST_F(OpsTest, ADuplicateOfACharacterAtTheOriginIsClampedTo32And0) {
    auto original = add({.source = square_source(), .position = Point{0, 0}, .size = 120});
    auto copy = duplicate_overlay_body(*app, original.id);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, original.id);
    // The copy stands 32 to the right of the original, and y ends on 0, the top limit of the work
    // area.
    EXPECT_EQ(copy->x, 32);
    EXPECT_EQ(copy->y, 0);
    EXPECT_EQ(copy->size, 120);
    // A duplicate goes to the end of the list, not next to its original.
    EXPECT_EQ(core().lock_state()->overlays.overlays.back().id, copy->id);
    EXPECT_EQ(analytics_named("character_added").back()["props"], (Value{{"source", "duplicate"}}));
}

TEST_F(OpsTest, AnIdThatIsNotPlacedFailsEveryOperationAndRecordsNothing) {
    add_default();
    // Needed for the `stage_transfer_body` check below. Without a pointer on some display that
    // operation succeeds before it looks at the id, so "nope" would not be reported.
    desktop.set_pointer(platform::PointerState{100, 100, false});
    const auto before = core().lock_state()->overlays;
    // Placing the first character has already recorded an event, so the check compares with this
    // count and not with zero.
    const size_t events = analytics().size();
    EXPECT_EQ(duplicate_overlay_body(*app, "nope").error(), "Overlay not found");
    EXPECT_EQ(replace_overlay_source_body(*app, "nope", square_source("cat")).error(), "Overlay not found");
    EXPECT_EQ(remove_overlay_body(*app, "nope").error(), "Overlay not found");
    EXPECT_EQ(update_overlay_body(*app, "nope", {.size = 50}).error(), "Overlay not found");
    EXPECT_EQ(stage_transfer_body(*app, "nope").error(), "Overlay not found");
    EXPECT_EQ(core().lock_state()->overlays, before);
    EXPECT_EQ(analytics().size(), events);
}

TEST_F(OpsTest, RemovingTwiceFailsTheSecondTimeAndReportsHowLongTheCharacterStayed) {
    const auto placed = add_default();
    // The length of stay is measured on the monotonic clock: 5 seconds after placing gives a
    // `durationMs` of 5000.
    clock.advance(seconds(5));
    ASSERT_TRUE(remove_overlay_body(*app, placed.id));
    EXPECT_FALSE(core().lock_state()->added_at.contains(placed.id));
    const auto removed = analytics_named("character_removed");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]["props"]["durationMs"], 5000);
    // The second removal finds neither the overlay nor its entry in `added_at`, and must not
    // record another event.
    EXPECT_EQ(remove_overlay_body(*app, placed.id).error(), "Overlay not found");
    EXPECT_EQ(analytics_named("character_removed").size(), 1u);
}

TEST_F(OpsTest, ReplacingTheSourceKeepsTheCharacterAndReportsItsAge) {
    auto placed = add({.source = square_source(), .position = Point{300, 300}, .size = 200});
    // Gives the character values that differ from the defaults, so that the checks below can tell
    // kept settings from freshly created ones.
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.opacity = 0.5, .mirror = true}));
    clock.advance(seconds(90));
    OverlaySource wide = square_source("cat");
    // A base size of 400 by 100 comes with the new source, yet the overlay keeps its own size of
    // 200.
    wide.character = Value::parse(R"({"baseSize":{"width":400,"height":100}})");
    auto changed = replace_overlay_source_body(*app, placed.id, wide);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->id, placed.id);
    EXPECT_EQ(changed->source.slug, "cat");
    EXPECT_EQ(changed->size, 200);
    EXPECT_EQ(changed->opacity, 0.5);
    EXPECT_TRUE(changed->mirror);
    EXPECT_FALSE(changed->pet_mode);
    const auto removed = analytics_named("character_removed");
    // In analytics a replacement is a removal of the old asset followed by an addition of the new
    // one. The age runs from the original placing, 90 seconds or 90000 ms, since the edit in
    // between does not restart it.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]["assetId"], "seed:pal");
    EXPECT_EQ(removed[0]["props"]["durationMs"], 90000);
    EXPECT_EQ(analytics_named("character_added").back()["props"], (Value{{"source", "replace"}}));
    EXPECT_EQ(analytics_named("character_added").back()["assetId"], "seed:cat");
}

TEST_F(OpsTest, RemovingAllReportsEachCharacterInOrderAndForgetsEveryEntry) {
    const auto a = add_default();
    clock.advance(seconds(2));
    const auto b = add({.source = square_source("cat")});
    // An entry with no overlay behind it. Removing all must clear it as well, but without an
    // event: the two events counted below belong to the two real characters.
    core().lock_state()->added_at["stale"] = {clock.monotonic_now(), false};
    clock.advance(seconds(1));
    remove_all_overlays_body(*app);
    EXPECT_TRUE(core().lock_state()->overlays.overlays.empty());
    EXPECT_TRUE(core().lock_state()->added_at.empty());
    const auto removed = analytics_named("character_removed");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0]["assetId"], "seed:pal");
    // The first character was there for 2 + 1 = 3 seconds, the second only for the last one.
    EXPECT_EQ(removed[0]["props"]["durationMs"], 3000);
    EXPECT_EQ(removed[1]["assetId"], "seed:cat");
    EXPECT_EQ(removed[1]["props"]["durationMs"], 1000);
}

// ---- moving between displays

TEST_F(OpsTest, ADropOverAnotherDisplayCentresTheCharacterOnThePointer) {
    two_displays();
    const auto placed = add({.source = square_source(), .display_id = "display-1", .position = Point{100, 100}});
    // Stands for a drag in progress. A transfer that takes effect has to end it, or the flag would
    // stay set after the drop.
    core().dragging = true;
    desktop.set_pointer(platform::PointerState{2000, 500, false});
    ASSERT_TRUE(stage_transfer_body(*app, placed.id));
    const auto moved = stored(placed.id);
    EXPECT_EQ(moved.display_id, "display-2");
    // The pointer is turned into a stage point of the target display and half the size is taken
    // off: x is 2000 - 1440 - 90 = 470 and y is 500 - 90 = 410.
    EXPECT_EQ(moved.x, 2000 - 1440 - 90);
    EXPECT_EQ(moved.y, 500 - 90);
    EXPECT_FALSE(core().dragging);

    // Near the far corner: centred, then clamped into the work area.
    desktop.set_pointer(platform::PointerState{100, 880, false});
    ASSERT_TRUE(stage_transfer_body(*app, placed.id));
    EXPECT_EQ(stored(placed.id).display_id, "display-1");
    EXPECT_EQ(stored(placed.id).x, 10);
    // Display 1's work area starts at y 25, so centring gives 880 - 25 - 90 = 765, and the clamp
    // brings it down to 695. x needs no clamp: 100 - 90 = 10.
    EXPECT_EQ(stored(placed.id).y, 875 - 180);
}

TEST_F(OpsTest, ADropOverAnotherDisplayKeepsTheCharacterWhereItsStageDrewIt) {
    two_displays();
    const auto placed = add({.source = square_source(), .display_id = "display-1", .position = Point{100, 100}});
    // Drawn beyond the right edge of display 1's stage (work area at 0,25), let go with the
    // pointer near its left edge, not its middle.
    desktop.set_pointer(platform::PointerState{1530, 400, false});
    // The pointer only chooses the display; the drawn point fixes the position. That point is
    // relative to the stage the character came from, so its desktop position is 1500, 325, which
    // is 60, 325 on display 2. Centring on the pointer would have given 0, 310.
    ASSERT_TRUE(stage_transfer_body(*app, placed.id, Point{1500, 300}));
    const auto moved = stored(placed.id);
    EXPECT_EQ(moved.display_id, "display-2");
    EXPECT_EQ(moved.x, 1500 - 1440);
    EXPECT_EQ(moved.y, 300 + 25);
}

TEST_F(OpsTest, ADropOutsideTheStageOnItsOwnDisplayLandsOnTheStageAndANowhereDropChangesNothing) {
    const auto placed = add({.source = square_source(), .position = Point{100, 100}});
    core().dragging = true;
    // Over the top panel, outside the stage window that covers the work area.
    desktop.set_pointer(platform::PointerState{700, 12, false});
    ASSERT_TRUE(stage_transfer_body(*app, placed.id));
    // Starts from the full record as placed, so the comparison also shows that a drop on the same
    // display changes nothing but x and y.
    auto expected = placed;
    expected.x = 700 - 90;
    // The pointer is above the work area: 12 - 25 - 90 is negative and is held at 0.
    expected.y = 0;
    EXPECT_EQ(stored(placed.id), expected);
    EXPECT_FALSE(core().dragging);

    core().dragging = true;
    // The two ways of dropping nowhere: no pointer position at all, and a pointer that lies on no
    // display. Both return success before the id is looked up, which is why an id that was never
    // placed is accepted here.
    for (auto pointer : {std::optional<platform::PointerState>{}, std::optional(platform::PointerState{-50, -50, false})}) {
        desktop.set_pointer(pointer);
        ASSERT_TRUE(stage_transfer_body(*app, "not-even-placed"));
        EXPECT_TRUE(core().dragging);  // no effect at all
    }
}

// ---- editing

TEST_F(OpsTest, PatchNumbersAreClampedNeverRefused) {
    struct Case {
        OverlayPatch patch;
        // Points at the one field of the overlay that the row checks, so a single loop serves
        // patches of size, opacity, speed and position.
        double OverlayInstance::* field;
        double expected;
    };
    // Size and position are rounded to whole numbers, halves upwards here: 180.5 gives 181 and
    // 300.5 gives 301. Opacity is only clamped, so 0.42 stays. Speed is held between 0.25 and 4.
    // The position limit depends on the size: with 180, x ends at 1440 - 180 = 1260.
    const std::vector<Case> cases = {
        {{.size = 10}, &OverlayInstance::size, 24},
        {{.size = 2000.4}, &OverlayInstance::size, 2000},
        {{.size = 180.5}, &OverlayInstance::size, 181},
        {{.size = kNaN}, &OverlayInstance::size, 24},
        {{.opacity = 0}, &OverlayInstance::opacity, 0.1},
        {{.opacity = kInf}, &OverlayInstance::opacity, 0.1},
        {{.opacity = 0.42}, &OverlayInstance::opacity, 0.42},
        {{.speed = 10}, &OverlayInstance::speed, 4},
        {{.speed = -1}, &OverlayInstance::speed, 0.25},
        {{.x = 1e9}, &OverlayInstance::x, 1440 - 180},
        {{.x = kNaN}, &OverlayInstance::x, 0},
        {{.y = -1e9}, &OverlayInstance::y, 0},
        {{.y = 300.5}, &OverlayInstance::y, 301},
    };
    for (const auto& c : cases) {
        const auto placed = add({.source = square_source(), .position = Point{500, 300}});
        auto changed = update_overlay_body(*app, placed.id, c.patch);
        ASSERT_TRUE(changed);
        EXPECT_EQ((*changed).*c.field, c.expected) << json::write_compact(c.patch);
        // What the operation returns must be the record as stored, after clamping, because callers
        // go on with the returned one.
        EXPECT_EQ(stored(placed.id), *changed);
    }
}

TEST_F(OpsTest, BooleansCopyDisplaysMustBeListedAndPetModeNeedsBehaviours) {
    two_displays();
    // The y of 800 does not fit and is stored as 875 - 180 = 695; x 1200 fits.
    const auto placed = add({.source = square_source(), .position = Point{1200, 800}});
    auto changed = update_overlay_body(*app, placed.id,
                                       {.display_id = "display-9", .mirror = true, .click_through = true, .pet_mode = true});
    ASSERT_TRUE(changed);
    // An unlisted display is passed over while the other fields of the same patch still apply.
    EXPECT_EQ(changed->display_id, "display-1");
    EXPECT_TRUE(changed->mirror);
    EXPECT_TRUE(changed->click_through);
    EXPECT_FALSE(changed->pet_mode);  // no behaviour to take part with
    EXPECT_TRUE(changed->always_on_top);

    changed = update_overlay_body(*app, placed.id, {.display_id = "display-2", .always_on_top = false});
    EXPECT_EQ(changed->display_id, "display-2");
    EXPECT_FALSE(changed->always_on_top);
    // x 1200 is too far right for a width of 1280 and becomes 1100. y stays at 695, since display
    // 2 would allow up to 1024 - 180 = 844.
    EXPECT_EQ(changed->x, 1280 - 180);  // not recomputed, only clamped into the new work area
    EXPECT_EQ(changed->y, 875 - 180);
}

TEST_F(OpsTest, HatsNeedAnAvailableHatAndAWearableCharacter) {
    const auto placed = add_default();
    // No built-in sprite carries a head anchor yet: every hat request leaves the character bare.
    auto changed = update_overlay_body(*app, placed.id, {.accessories = WornAccessories{"santa-hat"}});
    ASSERT_TRUE(changed);
    // The update succeeds and drops only the hat; as nothing is worn in the end, no event is
    // recorded.
    EXPECT_FALSE(changed->accessories.head);
    EXPECT_TRUE(analytics_named("accessory_worn").empty());

    // The second argument is the set of extra hats. "santa-hat" needs no entry there, "crown"
    // does, and "top-hat" is refused even when it is listed.
    EXPECT_TRUE(is_hat_available("santa-hat", {}));
    EXPECT_FALSE(is_hat_available("crown", {}));
    EXPECT_TRUE(is_hat_available("crown", {"crown"}));
    EXPECT_FALSE(is_hat_available("top-hat", {"top-hat"}));

    // Passing a set of anchors makes the rows independent of the table that ships with the
    // program.
    const std::set<std::string> anchors = {"pal-idle.svg"};
    struct Case {
        const char* origin;
        const char* character;
        bool wearable;
    };
    // The idle state's sprite is looked up by bare file name: folders with either kind of slash, a
    // query and a fragment are cut off, so "seed/pals/pal-idle.svg?v=2" is found as
    // "pal-idle.svg". The animation must be of type svg, its `src` a string and the origin
    // "builtin". A broken sibling state, such as the 5 under "a", does not spoil a good idle
    // state.
    const std::vector<Case> cases = {
        {"builtin", R"({"states":{"idle":{"animation":{"type":"svg","src":"seed/pals/pal-idle.svg?v=2"}}}})", true},
        {"builtin", R"({"states":{"idle":{"animation":{"type":"svg","src":"C:\\art\\pal-idle.svg#x"}}}})", true},
        {"builtin", R"({"states":{"a":5,"idle":{"animation":{"type":"svg","src":"pal-idle.svg"}}}})", true},
        {"builtin", R"({"states":{"idle":{"animation":{"type":"gif","src":"pal-idle.svg"}}}})", false},
        {"builtin", R"({"states":{"idle":{"animation":{"type":"svg","src":"pal-walk.svg"}}}})", false},
        {"builtin", R"({"states":{"idle":{"animation":{"type":"svg","src":7}}}})", false},
        {"local", R"({"states":{"idle":{"animation":{"type":"svg","src":"pal-idle.svg"}}}})", false},
        {"builtin", "null", false},
    };
    for (const auto& c : cases) {
        OverlaySource source = square_source();
        source.origin = c.origin;
        source.character = Value::parse(c.character);
        EXPECT_EQ(can_wear_hat(source, anchors), c.wearable) << c.origin << " " << c.character;
    }
}

// The anchors the program ships with the built-in art: a built-in character drawn with one of
// their sprites can wear a hat; a sprite the table does not name cannot.
TEST(Hats, TheShippedAnchorTableNamesTheBuiltInSprites) {
    OverlaySource source = square_source();
    source.origin = "builtin";
    source.character = Value::parse(R"({"states":{"idle":{"animation":{"type":"svg","src":"seed/pal-idle.svg"}}}})");
    // Called without a set of anchors, the check falls back to the built-in table.
    EXPECT_TRUE(can_wear_hat(source));
    source.character = Value::parse(R"({"states":{"idle":{"animation":{"type":"svg","src":"seed/no-such-sprite.svg"}}}})");
    EXPECT_FALSE(can_wear_hat(source));
}

// Fills in the fields the cases do not vary. `title` and `since` stay unset, so a case that needs
// them has to add them.
Countdown countdown(std::string preset, std::string date, std::string time, std::string repeat = "yearly") {
    return {.preset = std::move(preset), .date = std::move(date), .time = std::move(time), .repeat = std::move(repeat),
            .display = "board", .progress = false, .remind = true};
}

TEST_F(OpsTest, AnInvalidCountdownIsIgnoredWhileTheRestOfThePatchApplies) {
    const auto placed = add({.source = square_source(), .position = Point{10, 10}});
    const Countdown good = countdown("newyear", "2027-01-01", "00:00");
    // The patch field has two levels of optional. Left out, it keeps the countdown; present but
    // empty, it removes it; present with a value, it sets it. The cases below use all three.
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.countdown = std::optional(good)}));
    ASSERT_EQ(analytics_named("countdown_set").size(), 1u);
    EXPECT_EQ(analytics_named("countdown_set")[0]["props"],
              (Value{{"preset", "newyear"}, {"repeat", "yearly"}, {"display", "board"}}));

    // Each row has one feature that gets it refused: the hour 24, a year before 2000, 29 February
    // in a common year, an unknown repeat, an unknown preset, and a custom countdown without a
    // title.
    const std::vector<Countdown> bad = {
        countdown("newyear", "2027-01-01", "24:00"), countdown("newyear", "1999-12-31", "10:00"),
        countdown("newyear", "2023-02-29", "10:00"), countdown("newyear", "2027-01-01", "10:00", "daily"),
        countdown("party", "2027-01-01", "10:00"),   countdown("custom", "2027-01-01", "10:00"),
    };
    for (const auto& patch_countdown : bad) {
        auto changed = update_overlay_body(*app, placed.id, {.size = 100, .countdown = std::optional(patch_countdown)});
        ASSERT_TRUE(changed);
        // A refused countdown leaves the earlier one in place instead of clearing it, and the new
        // size still arrives.
        EXPECT_EQ(changed->countdown, good) << patch_countdown.date << " " << patch_countdown.time;
        EXPECT_EQ(changed->size, 100);
    }
    // The same again records nothing; a change of `remind` alone does; null removes it.
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.countdown = std::optional(good)}));
    EXPECT_EQ(analytics_named("countdown_set").size(), 1u);
    Countdown quiet = good;
    quiet.remind = false;
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.countdown = std::optional(quiet)}));
    EXPECT_EQ(analytics_named("countdown_set").size(), 2u);
    // A patch that does not mention the countdown must not touch it.
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.size = 90}));
    EXPECT_EQ(stored(placed.id).countdown, quiet);
    ASSERT_TRUE(update_overlay_body(*app, placed.id, {.countdown = std::optional<Countdown>()}));
    EXPECT_FALSE(stored(placed.id).countdown);
    // Removing the countdown records no event, so the count stays at two.
    EXPECT_EQ(analytics_named("countdown_set").size(), 2u);
}

TEST(CountdownRules, TitlesDatesAndPresets) {
    // Runs of whitespace, including the no-break and ideographic spaces, shrink to one space and
    // the ends are trimmed. Control, zero-width and direction characters vanish without leaving a
    // space, so "tab\x01stop" becomes "tabstop", and a title with nothing left counts as none. The
    // limit is 24 characters, not bytes: the Turkish row keeps 24 letters and spaces although most
    // take two bytes. Trimming also follows the cut: in the alphabet row the 24th character is a
    // space, which leaves 23.
    const std::vector<std::pair<std::string, std::optional<std::string>>> titles = {
        {"  Exam   day\t\n", "Exam day"},
        {" \u200b \u2066\ufeff ", std::nullopt},
        {"\u202eevil\u202c", "evil"},
        {"a\u00a0\u3000b", "a b"},
        {std::string(30, 'x'), std::string(24, 'x')},
        {"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw"},
        {"çğıöşü çğıöşü çğıöşü çğıöşü", "çğıöşü çğıöşü çğıöşü çğı"},
        {"tab\x01stop\x7f", "tabstop"},
    };
    for (const auto& [text, expected] : titles) EXPECT_EQ(clean_title(text), expected) << text;

    // Years run from 2000 to 2100, both included. 2100 is not a leap year, so its 29 February is
    // refused while that of 2024 is accepted.
    for (const char* good : {"2024-02-29", "2000-01-01", "2100-12-31", "2026-11-20"}) EXPECT_TRUE(is_valid_date_text(good)) << good;
    // Besides impossible dates these rows break the fixed shape of four, two and two digits with
    // hyphens. A sign in place of a digit, as in "+024", must not pass as a number.
    for (const char* bad : {"2100-02-29", "2023-02-29", "1999-12-31", "2101-01-01", "2024-13-01", "2024-00-10", "2024-1-01",
                            "2024/01/01", "2024-01-1a", "+024-01-01", "2024-04-31", ""}) {
        EXPECT_FALSE(is_valid_date_text(bad)) << bad;
    }

    auto custom = countdown("custom", "2027-05-01", "09:30", "once");
    custom.title = "  My   trip ";
    // `since` is treated more mildly than the date: a bad one is dropped and the countdown itself
    // is kept.
    custom.since = "2026-13-01";
    const auto kept = checked_countdown(custom);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "My trip");
    EXPECT_FALSE(kept->since);
    auto weekend = countdown("weekend", "2027-05-01", "09:30", "weekly");
    // Only a custom countdown keeps its own title; the weekend preset loses it but keeps a valid
    // `since`.
    weekend.title = "dropped";
    weekend.since = "2026-01-01";
    EXPECT_FALSE(checked_countdown(weekend)->title);
    EXPECT_EQ(checked_countdown(weekend)->since, "2026-01-01");

    for (const char* name : {"newyear", "weekend"}) {
        const auto preset = countdown_quick_preset(name);
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->preset, name);
        // A quick preset has to pass the check unchanged, otherwise choosing it would store
        // something other than what was offered.
        EXPECT_EQ(checked_countdown(*preset), preset);
    }
    EXPECT_FALSE(countdown_quick_preset("payday"));
    EXPECT_EQ(size_preset("small"), 96);
    EXPECT_EQ(size_preset("large"), 320);
    // An unknown size name falls back to 180, the same size a character gets when none is given.
    EXPECT_EQ(size_preset("huge"), 180);
}

// ---- switches

TEST_F(OpsTest, ModeChangesAreCheckedAndOnlyRealChangesAreRecorded) {
    // The mode is compared as exact text: other capitals, a trailing space or an empty string are
    // refused and leave the mode at "edit".
    for (const char* bad : {"Edit", "", "PLAY", "edit "}) {
        EXPECT_EQ(set_mode_body(*app, bad).error(), "mode must be edit or play");
    }
    EXPECT_EQ(core().lock_state()->overlays.mode, "edit");
    ASSERT_TRUE(set_mode_body(*app, "play"));
    // The Core keeps `edit` as a separate flag beside the mode in the state, and a mode change has
    // to update both.
    EXPECT_FALSE(core().edit);
    core().dragging = true;
    // Setting the mode it already has still ends a drag in progress, but it adds no event, which
    // the list at the end confirms.
    ASSERT_TRUE(set_mode_body(*app, "play"));
    EXPECT_FALSE(core().dragging);
    ASSERT_TRUE(set_mode_body(*app, "edit"));
    EXPECT_TRUE(core().edit);
    std::vector<Value> modes;
    for (const auto& event : analytics_named("mode_changed")) modes.push_back(event["props"]);
    EXPECT_THAT(modes, testing::ElementsAre(Value{{"mode", "play"}}, Value{{"mode", "edit"}}));
}

TEST_F(OpsTest, PausingAllReachesEveryStage) {
    add_default();
    sync_all(*app, false);
    // Drops what placing and syncing have sent, so the events counted below come from the pause
    // alone.
    transport().clear_emitted();
    set_all_paused_body(*app, true);
    EXPECT_TRUE(core().lock_state()->overlays.all_paused);
    const auto updates = transport().emitted_to("stage-0-top");
    ASSERT_FALSE(updates.empty());
    // The last event sent to the stage is the one that has to carry the new value.
    EXPECT_EQ(Value::parse(updates.back().payload)["allPaused"], true);
    set_all_paused_body(*app, true);  // the same value is pushed again
    EXPECT_EQ(transport().emitted_to("stage-0-top").size(), updates.size() + 1);
}

// ---- first-run tips

TEST_F(OpsTest, TheFirstRunTipsComeOnceAndStopWhenTheModeTurnsToPlay) {
    {
        auto state = core().lock_state();
        state->install.tips_shown = false;
        state->settings.onboarding_done = false;
        state->settings.locale = "en";
    }
    const auto placed = add_default();
    // The flag is set as soon as the character is placed, before the first tip appears, so a
    // second character cannot start another round meanwhile.
    EXPECT_TRUE(core().lock_state()->install.tips_shown);
    // Other events go to the same stage window, so the tips are picked out by name. Each one must
    // point at the first character, including those seen after the second was added.
    auto tips = [&] {
        std::vector<std::string> texts;
        for (const auto& event : transport().emitted_to("stage-0-top")) {
            if (event.name == "tumbleby://tip") {
                const Value payload = Value::parse(event.payload);
                EXPECT_EQ(payload["overlayId"], placed.id);
                texts.push_back(payload["text"]);
            }
        }
        return texts;
    };
    // Checks both sides of the delay: nothing at 1499 ms, the first tip at 1500 ms. The next one
    // follows 4500 ms later.
    clock.advance(milliseconds(1499));
    EXPECT_TRUE(tips().empty());
    clock.advance(milliseconds(1));
    EXPECT_THAT(tips(), testing::ElementsAre("Drag me anywhere."));
    clock.advance(milliseconds(4500));
    EXPECT_THAT(tips(), testing::ElementsAre("Drag me anywhere.", "Right-click me for size, speed & more."));
    // Turning to play ends the round: neither the next 4500 ms nor the minute after brings another
    // tip, and going back to edit does not resume it.
    ASSERT_TRUE(set_mode_body(*app, "play"));
    clock.advance(milliseconds(4500));
    clock.advance(seconds(60));
    EXPECT_EQ(tips().size(), 2u);

    // A second character does not start them again.
    ASSERT_TRUE(set_mode_body(*app, "edit"));
    add_default();
    clock.advance(seconds(20));
    EXPECT_EQ(tips().size(), 2u);
}

TEST_F(OpsTest, AnyLocaleButEnglishGivesTurkishTips) {
    {
        auto state = core().lock_state();
        state->install.tips_shown = false;
        state->settings.onboarding_done = false;
        // Only the exact text "en" selects English. A regional form such as "en-US" is treated
        // like any other locale.
        state->settings.locale = "en-US";
    }
    add_default();
    clock.advance(milliseconds(1500));
    const auto events = transport().emitted_to("stage-0-top");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(Value::parse(events.back().payload)["text"], "Beni istediğin yere sürükle.");
}

// ---- stage commands

TEST_F(OpsTest, StageReadyAnswersTheStageInfoOfAWellFormedLabelOnly) {
    const auto placed = add_default();
    sync_all(*app, false);
    const auto reply = call("stage-0-top", "stage_ready");
    ASSERT_TRUE(reply.ok) << reply.value;
    // Compared as raw text, so the order of the keys up to "settings" is checked as well as the
    // values. The bounds are those of the work area, 1440 by 875, not of the whole screen.
    EXPECT_THAT(reply.value, testing::StartsWith(R"({"label":"stage-0-top","displayId":"display-1",)"
                                                 R"("bounds":{"width":1440,"height":875,"scaleFactor":1.0},)"
                                                 R"("layer":"top","mode":"edit","hidden":false,"allPaused":false,)"
                                                 R"("settings":{)"));
    const Value info = Value::parse(reply.value);
    ASSERT_EQ(info["overlays"].size(), 1u);
    EXPECT_EQ(info["overlays"][0]["id"], placed.id);
    EXPECT_EQ(info["settings"]["weather"], "off");
    // The normal layer of the same display: no characters there.
    EXPECT_EQ(Value::parse(call("stage-0-normal", "stage_ready").value)["overlays"].size(), 0u);
    // A plus sign before the index is accepted, and the answer carries the label as sent, not a
    // tidied form of it.
    EXPECT_EQ(Value::parse(call("stage-+0-top", "stage_ready").value)["label"], "stage-+0-top");

    // Two kinds of refusal. A label whose index is missing, not a number or too large (4294967296
    // is one more than 32 bits can hold), or that has no layer, is no stage label. "stage-7-top"
    // is well formed, but no stage has that number.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"stage-", "not a stage window"},          {"stage-x-top", "not a stage window"},
        {"stage-4294967296-top", "not a stage window"}, {"stage-0", "not a stage window"},
        {"stage--top", "not a stage window"},      {"stage-7-top", "unknown stage"},
    };
    for (const auto& [label, error] : refused) {
        const auto answer = call(label, "stage_ready");
        EXPECT_FALSE(answer.ok) << label;
        EXPECT_EQ(answer.value, error) << label;
    }
}

TEST_F(OpsTest, StageReadyFromTheStageOfAnUnpluggedDisplayAnswersDisplayGone) {
    two_displays();
    // The only character stands on display 2, yet its stage is "stage-0-top". The number in a
    // label is therefore not the number of the display.
    add({.source = square_source(), .display_id = "display-2"});
    sync_all(*app, false);
    ASSERT_TRUE(call("stage-0-top", "stage_ready").ok);
    // Shortens the list in the state directly and leaves the stage as it is. Display 2 is gone
    // while its page still asks, as can happen between unplugging and the next sync.
    core().lock_state()->displays.resize(1);
    const auto answer = call("stage-0-top", "stage_ready");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "display gone");
}

TEST_F(OpsTest, WithoutACompositingManagerNoStageIsShownUntilOneRuns) {
    desktop.set_compositing(false);
    add_default();
    EXPECT_FALSE(platform.fake_windows_ref().exists("stage-0-top"));
    // The state remembers why no stage is shown. The character itself is placed all the same, so
    // its stage can appear later without adding it again.
    EXPECT_TRUE(core().lock_state()->compositor_missing);
    // The housekeeping loop looks every third pass.
    auto three_passes = [&] {
        for (int pass = 0; pass < 3; ++pass) {
            clock.advance(seconds(1));
            host->tick_pass();
        }
    };
    desktop.set_compositing(true);
    three_passes();
    EXPECT_TRUE(platform.fake_windows_ref().exists("stage-0-top"));
    EXPECT_FALSE(core().lock_state()->compositor_missing);
    // And it goes again when the manager stops.
    desktop.set_compositing(false);
    three_passes();
    EXPECT_FALSE(platform.fake_windows_ref().exists("stage-0-top"));
}

TEST_F(OpsTest, ADragReportedByAPageThatThenReloadsIsOver) {
    add_default();
    sync_all(*app, false);
    // The report is tied to the window that sent it, not just to the shared flag. That is what
    // lets the checks below tell a reload of the dragging page from one of another stage.
    ASSERT_TRUE(call("stage-0-top", "stage_drag_state", Value{{"dragging", true}}).ok);
    EXPECT_TRUE(core().dragging);
    // Another stage starting anew leaves the drag alone; the dragging page's own restart ends it.
    ASSERT_TRUE(call("stage-0-normal", "stage_ready").ok);
    EXPECT_TRUE(core().dragging);
    ASSERT_TRUE(call("stage-0-top", "stage_ready").ok);
    EXPECT_FALSE(core().dragging);
    ASSERT_TRUE(call("stage-0-top", "stage_drag_state", Value{{"dragging", true}}).ok);
    ASSERT_TRUE(call("stage-0-top", "stage_drag_state", Value{{"dragging", false}}).ok);
    EXPECT_FALSE(core().dragging);
}

TEST_F(OpsTest, HitRectsDropNonFiniteRecordsAndSetTheInterfaceFlag) {
    add_default();
    sync_all(*app, false);
    auto rects = [](const std::vector<Value>& list) { return Value{{"rects", Value(list)}}; };
    auto rect = [](std::string id, double width = 10) {
        return Value{{"id", std::move(id)}, {"x", 1}, {"y", 2}, {"width", width}, {"height", 4}};
    };
    // Takes a fresh copy on each call, so every check sees the state after the latest report. The
    // entry is returned by value, because the map it comes from is a temporary. A missing label
    // would throw.
    auto runtime_entry = [&] { return host->runtime_copy().at("stage-0-top"); };

    ASSERT_TRUE(call("stage-0-top", "stage_set_hit_rects", rects({rect("ui:pal")})).ok);
    EXPECT_TRUE(runtime_entry().ui_shown);
    // The flag follows the prefix "ui:", even with nothing behind it. "ui" without the colon does
    // not count, as the next report shows. Each report replaces the list of the one before.
    ASSERT_TRUE(call("stage-0-top", "stage_set_hit_rects", rects({rect("ui"), rect("ui:")})).ok);
    EXPECT_TRUE(runtime_entry().ui_shown);
    EXPECT_EQ(runtime_entry().hit_rects.size(), 2u);
    ASSERT_TRUE(call("stage-0-top", "stage_set_hit_rects", rects({rect("ui")})).ok);
    EXPECT_FALSE(runtime_entry().ui_shown);

    // NaN cannot travel in JSON; a record with one is dropped on arrival all the same.
    host->receive_hit_rects("stage-0-top", {HitRect{"ui:wx", 0, 0, kNaN, 5}, HitRect{"c", 0, 0, 5, 5}});
    EXPECT_EQ(runtime_entry().hit_rects, (std::vector<HitRect>{HitRect{"c", 0, 0, 5, 5}}));
    EXPECT_FALSE(runtime_entry().ui_shown);

    // A window without an entry is answered and changes nothing.
    EXPECT_TRUE(call("stage-5-top", "stage_set_hit_rects", rects({rect("ui:pal")})).ok);
    EXPECT_FALSE(host->runtime_copy().contains("stage-5-top"));
}

TEST_F(OpsTest, MoveReportsRoundHalvesAwayFromZeroThenClamp) {
    const auto placed = add({.source = square_source(), .position = Point{500, 500}});
    ASSERT_TRUE(call("stage-0-top", "stage_overlay_moved", {{"id", placed.id}, {"x", 10.5}, {"y", 200.5}}).ok);
    // 10.5 gives 11 and 200.5 gives 201; rounding halves to even would give 10 and 200. Below,
    // -10.5 is held at 0 and 5000 at 695.
    EXPECT_EQ(stored(placed.id).x, 11);
    EXPECT_EQ(stored(placed.id).y, 201);
    ASSERT_TRUE(call("stage-0-top", "stage_overlay_moved", {{"id", placed.id}, {"x", -10.5}, {"y", 5000}}).ok);
    EXPECT_EQ(stored(placed.id).x, 0);
    EXPECT_EQ(stored(placed.id).y, 875 - 180);
    // A report for an unknown character is answered as a success, unlike the edit operations,
    // since a page may still report a character that has just been removed.
    EXPECT_TRUE(call("stage-0-top", "stage_overlay_moved", {{"id", "nobody"}, {"x", 1}, {"y", 1}}).ok);
}

TEST_F(OpsTest, CommandsAnswerWithTheRecordsAsStored) {
    // The command checks the source first, and a source without states is refused.
    OverlaySource source = square_source();
    source.character = Value::parse(R"({"states":{"idle":{"animation":{"src":"seed/pal.svg"}}}})");
    auto reply = call("library", "add_overlay",
                      {{"input", {{"source", json::Value::parse(json::write_compact(source))}, {"size", 5000}}}});
    ASSERT_TRUE(reply.ok) << reply.value;
    const Value placed = Value::parse(reply.value);
    // The answer holds the clamped 2000 and not the 5000 that was sent, so a page can take over
    // the record as it is.
    EXPECT_EQ(placed["size"], 2000);
    const std::string id = placed["id"];
    reply = call("library", "update_overlay", {{"id", id}, {"patch", {{"opacity", 0}}}});
    ASSERT_TRUE(reply.ok) << reply.value;
    EXPECT_EQ(Value::parse(reply.value)["opacity"], 0.1);
    reply = call("library", "duplicate_overlay", {{"id", id}});
    ASSERT_TRUE(reply.ok) << reply.value;
    EXPECT_EQ(call("library", "set_all_paused", {{"paused", true}}).value, "null");
    EXPECT_EQ(call("library", "remove_overlay", {{"id", id}}).value, "null");
    // When a command fails, `value` holds the plain error text; when one without a result
    // succeeds, it holds "null".
    EXPECT_EQ(call("library", "remove_overlay", {{"id", id}}).value, "Overlay not found");
    EXPECT_EQ(call("stage-0-top", "stage_transfer", {{"id", id}}).value, "null");  // no pointer: nothing to do
    // The duplicate is still placed at this point, so there is something left to remove.
    EXPECT_EQ(call("library", "remove_all_overlays").value, "null");
    EXPECT_TRUE(core().lock_state()->overlays.overlays.empty());
    // The refusal comes from the x sent as text. The id is gone too, but a missing id alone would
    // have been answered as a success.
    EXPECT_EQ(call("stage-0-top", "stage_overlay_moved", {{"id", id}, {"x", "1"}, {"y", 1}}).ok, false);
}

}  // namespace
}  // namespace tumbleby::ops
