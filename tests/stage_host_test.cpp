// The stage windows on the fake desktop: reconciliation as displays come and go, payloads,
// click-through, platforms, automatic hiding and the fixes for stale page state. Every loop
// is driven one pass at a time with a fake clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <future>
#include <map>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "core/hub.h"
#include "platform/fake/awareness.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "stage/host.h"
#include "store/loading.h"
#include "support/desktop_window.h"
#include "support/stage_world.h"
#include "support/temp_dir.h"

namespace tumbleby::stage {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using test_support::second_monitor;
using test_support::desktop_window;

struct StageHostTest : ::testing::Test {
    FakeClock clock;
    Runtime runtime{clock};
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    platform::fake::FakeDesktop desktop;
    test_support::TempDir dir;
    std::unique_ptr<App> app;
    std::shared_ptr<StageHost> host;

    void SetUp() override { start(); }
    void TearDown() override { runtime.shutdown(); }

    void start() {
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        auto loaded = store::init_storage(dir.path(), "0.0.0", clock, nullptr);
        app->manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        host = install_stage_host(*app, desktop.awareness());
        auto state = core().lock_state();
        state->settings.weather = "off";
        host->refresh_displays(*state);
    }

    Core& core() { return core_state(*app); }
    platform::fake::FakeWindows& windows() { return platform.fake_windows_ref(); }
    platform::fake::FakeTransport& transport() { return platform.fake_transport_ref(); }

    void place(const std::string& id, const std::string& display, double x = 100, double y = 100, bool top = false) {
        OverlayInstance o;
        o.id = id;
        o.display_id = display;
        o.x = x;
        o.y = y;
        o.size = 180;
        o.always_on_top = top;
        core().lock_state()->overlays.overlays.push_back(o);
    }

    // A character that falls, so its stage needs platforms.
    void place_walker(const std::string& id, const std::string& display) {
        place(id, display);
        auto state = core().lock_state();
        auto& o = state->overlays.overlays.back();
        o.pet_mode = true;
        o.source.character = json::Value{{"behaviors", json::Value::array({{{"type", "gravity"}}})}};
    }

    std::string display_id(std::uint32_t number) { return "display-" + std::to_string(number); }

    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(seconds(1));
            host->tick_pass();
        }
    }

    std::vector<std::string> events(const std::string& label, const std::string& name) {
        std::vector<std::string> out;
        for (const auto& e : transport().emitted_to(label)) {
            if (e.name == name) out.push_back(e.payload);
        }
        return out;
    }
};

TEST_F(StageHostTest, SecondDisplayGetsItsStageAndLosingItMovesTheCharacters) {
    place("a", display_id(1));
    sync_all(*app, false);
    ASSERT_TRUE(windows().exists("stage-0-normal"));
    const auto spec = windows().created().front();
    EXPECT_EQ(spec.frame, (platform::Rect{0, 25, 1440, 875}));
    EXPECT_FALSE(spec.keep_above);
    EXPECT_TRUE(spec.sticky && spec.skip_taskbar && spec.transparent);
    EXPECT_FALSE(spec.focusable || spec.decorations || spec.resizable);
    EXPECT_EQ(spec.input, platform::InputShape::nowhere());
    EXPECT_EQ(events("stage-0-normal", "tumbleby://stage-update").size(), 1u);

    // A second display appears: the housekeeping loop finds it on its third pass.
    auto monitors = *desktop.monitors();
    monitors.push_back(second_monitor());
    desktop.set_monitors(monitors);
    place("b", display_id(2), 1000, 840);
    ticks(3);
    ASSERT_TRUE(windows().exists("stage-1-normal"));
    EXPECT_EQ(windows().window("stage-1-normal")->spec.frame, (platform::Rect{1440, 0, 1280, 1024}));

    // It goes away: its stage is destroyed, its character moves to the primary and is clamped.
    desktop.set_monitors({monitors.front()});
    ticks(3);
    EXPECT_FALSE(windows().exists("stage-1-normal"));
    EXPECT_TRUE(windows().exists("stage-0-normal"));
    auto state = core().lock_state();
    const auto& moved = state->overlays.overlays[1];
    EXPECT_EQ(moved.display_id, display_id(1));
    EXPECT_EQ(moved.x, 1000);  // kept
    EXPECT_EQ(moved.y, 875 - 180);  // clamped into the primary's work area
}

TEST_F(StageHostTest, TopLayerAndLabelsSurviveDisplayChurn) {
    place("a", display_id(1), 10, 10, true);
    sync_all(*app, false);
    ASSERT_TRUE(windows().exists("stage-0-top"));
    EXPECT_TRUE(windows().window("stage-0-top")->spec.keep_above);
    core().lock_state()->overlays.overlays[0].always_on_top = false;
    sync_all(*app, false);
    EXPECT_FALSE(windows().exists("stage-0-top"));
    EXPECT_TRUE(windows().exists("stage-0-normal"));
    core().lock_state()->overlays.overlays.clear();
    sync_all(*app, false);
    EXPECT_TRUE(windows().labels().empty());
    EXPECT_TRUE(host->runtime_copy().empty());
}

TEST_F(StageHostTest, ClicksPassThroughExceptOverWhatThePageReported) {
    setenv("TUMBLEBY_DEBUG_LOG", "", 1);
    host = install_stage_host(*app, desktop.awareness());
    unsetenv("TUMBLEBY_DEBUG_LOG");
    place("a", display_id(1));
    sync_all(*app, false);
    const auto input = [&] { return windows().window("stage-0-normal")->input; };
    const auto both = platform::InputShape::only({{100, 100, 180, 180}, {600, 500, 200, 80}});

    // The regions take the mouse from the first pass after the page reported them, with the
    // pointer far away: a press that comes with the pointer's arrival lands on them.
    desktop.set_pointer(platform::PointerState{1000, 150, false});
    host->cursor_pass();
    host->set_hit_rects("stage-0-normal", {{"a", 100, 100, 180, 180}, {"ui:break", 600, 500, 200, 80}}, true);
    host->cursor_pass();
    EXPECT_EQ(input(), both);

    testing::internal::CaptureStderr();
    desktop.set_pointer(platform::PointerState{150, 150, false});  // over the character, edit mode
    host->cursor_pass();
    EXPECT_EQ(input(), both);
    desktop.set_pointer(platform::PointerState{150, 150, true});  // pressed there: the whole window
    host->cursor_pass();
    EXPECT_EQ(input(), platform::InputShape::everywhere());
    desktop.set_pointer(platform::PointerState{1000, 150, false});
    host->cursor_pass();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(input(), both);
    EXPECT_NE(logged.find("stage-0-normal: ignore_cursor_events=false"), std::string::npos);
    EXPECT_NE(logged.find("stage-0-normal: ignore_cursor_events=true"), std::string::npos);

    // Play mode after a change of state: only the bubble's region, which survived the pruning.
    core().lock_state()->overlays.mode = "play";
    sync_all(*app, false);
    host->cursor_pass();
    EXPECT_EQ(input(), platform::InputShape::only({{600, 500, 200, 80}}));

    // Hidden: nothing takes the mouse, even the bubble.
    core().lock_state()->manual_hidden = true;
    sync_all(*app, false);
    host->cursor_pass();
    EXPECT_EQ(input(), platform::InputShape::nowhere());
}

TEST_F(StageHostTest, ReportedRegionsTakeTheMouseBeforeTheCursorLoopRuns) {
    // A bubble must take a click from the moment it shows, not one loop pass later.
    place("a", display_id(1));
    sync_all(*app, false);
    host->receive_hit_rects("stage-0-normal", {{"ui:break", 600, 500, 200, 80}});
    EXPECT_EQ(windows().window("stage-0-normal")->input, platform::InputShape::only({{600, 500, 200, 80}}));
    host->receive_hit_rects("stage-0-normal", {});
    EXPECT_EQ(windows().window("stage-0-normal")->input, platform::InputShape::nowhere());
}

TEST_F(StageHostTest, EveryOtherPassAsksEveryStageForItsWindowStatesAgain) {
    // A window manager may drop keep-above or every-desktop at any time: asking once at
    // creation is not enough.
    place("a", display_id(1));
    place("b", display_id(1), 300, 100, true);
    sync_all(*app, false);
    windows().clear_changes();
    ticks(6);
    std::map<std::string, int> asked;
    for (const auto& change : windows().changes()) {
        if (change.what == "reassert") ++asked[change.label];
    }
    EXPECT_EQ(asked, (std::map<std::string, int>{{"stage-0-normal", 3}, {"stage-0-top", 3}}));
}

TEST_F(StageHostTest, AReloadedPageEndsAStaleDrag) {
    place("a", display_id(1));
    sync_all(*app, false);
    host->set_drag_state("stage-0-normal", true);
    EXPECT_TRUE(core().dragging.load());
    host->stage_ready("stage-0-top");  // another stage: the drag goes on
    EXPECT_TRUE(core().dragging.load());
    host->stage_ready("stage-0-normal");
    EXPECT_FALSE(core().dragging.load());
}

TEST_F(StageHostTest, ADragWidensItsStageOverEveryDisplayUntilItEnds) {
    place("a", display_id(1));
    sync_all(*app, false);
    const platform::Rect own{0, 25, 1440, 875};
    const auto frame = [&] { return windows().window("stage-0-normal")->frame; };
    // One display: the window has nowhere further to reach.
    EXPECT_EQ(host->set_drag_state("stage-0-normal", true), std::nullopt);
    host->set_drag_state("stage-0-normal", false);
    EXPECT_EQ(frame(), own);

    auto monitors = *desktop.monitors();
    monitors.push_back(second_monitor());
    desktop.set_monitors(monitors);
    ticks(3);
    const auto reach = host->set_drag_state("stage-0-normal", true);
    EXPECT_EQ(reach, (platform::Rect{0, -25, 2720, 1024}));  // from the stage's own corner
    EXPECT_EQ(frame(), (platform::Rect{0, 0, 2720, 1024}));
    // What the loops and the page's regions go by stays the stage's own area.
    EXPECT_EQ(host->runtime_copy().at("stage-0-normal").rect, (PhysRect{0, 25, 1440, 875}));
    sync_all(*app, false);
    EXPECT_EQ(frame(), (platform::Rect{0, 0, 2720, 1024}));

    host->set_drag_state("stage-0-normal", false);
    EXPECT_EQ(frame(), own);

    // A page that reloads mid-drag never ends it: its window goes back all the same.
    host->set_drag_state("stage-0-normal", true);
    host->stage_ready("stage-0-normal");
    EXPECT_EQ(frame(), own);
    EXPECT_FALSE(core().dragging.load());
}

TEST_F(StageHostTest, AStageWhosePageLostItsProcessIsLoadedAgainThreeTimesAMinute) {
    place("a", display_id(1));
    sync_all(*app, false);
    const std::string label = "stage-0-normal";
    const auto reloads = [&] {
        return std::ranges::count(windows().changes(), std::string("reload"), &platform::fake::WindowChange::what);
    };
    const auto process_ended = [&] { host->on_window_event({platform::WindowEventKind::web_process_ended, label}); };
    host->set_hit_rects(label, {{"a", 100, 100, 180, 180}}, true);
    desktop.set_pointer(platform::PointerState{150, 150, false});
    host->cursor_pass();
    ASSERT_EQ(windows().window(label)->input, platform::InputShape::only({{100, 100, 180, 180}}));

    // The page is gone: its regions with it, so the empty window takes no click; it loads again.
    process_ended();
    EXPECT_EQ(reloads(), 1);
    EXPECT_TRUE(host->runtime_copy().at(label).hit_rects.empty());
    host->cursor_pass();
    EXPECT_EQ(windows().window(label)->input, platform::InputShape::nowhere());
    testing::internal::CaptureStderr();
    host->stage_ready(label);
    host->stage_ready(label);  // a later start of the same page is an ordinary one
    const std::string back = testing::internal::GetCapturedStderr();
    EXPECT_NE(back.find("stage stage-0-normal: its page is back"), std::string::npos) << back;
    EXPECT_EQ(back.find("is back", back.find("is back") + 1), std::string::npos) << back;

    // Ends spread over more than a minute keep being mended.
    clock.advance(seconds(25));
    process_ended();
    clock.advance(seconds(25));
    process_ended();
    clock.advance(seconds(11));  // the first reload is a minute old now
    process_ended();
    EXPECT_EQ(reloads(), 4);
    EXPECT_FALSE(core().lock_state()->stage_pages_failed);

    // A fourth end within one minute: no more reloads, and the state says why for the tray.
    clock.advance(seconds(1));
    testing::internal::CaptureStderr();
    process_ended();
    process_ended();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reloads(), 4);
    EXPECT_TRUE(core().lock_state()->stage_pages_failed);
    EXPECT_NE(logged.find("stage stage-0-normal: its web process ended 4 times within a minute; the characters could not be "
                          "shown"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("could not be shown", logged.find("could not be shown") + 1), std::string::npos) << "said twice";

    // Its window made anew (the characters went and came back) starts with a fresh allowance.
    auto removed = core().lock_state()->overlays.overlays;
    core().lock_state()->overlays.overlays.clear();
    sync_all(*app, false);
    EXPECT_FALSE(core().lock_state()->stage_pages_failed);
    core().lock_state()->overlays.overlays = removed;
    sync_all(*app, false);
    process_ended();
    EXPECT_EQ(reloads(), 5);
}

TEST_F(StageHostTest, AnotherWindowsPageEventsLeaveTheStagesAlone) {
    place("a", display_id(1));
    sync_all(*app, false);
    host->set_hit_rects("stage-0-normal", {{"a", 100, 100, 180, 180}}, true);
    for (int i = 0; i < 5; ++i) host->on_window_event({platform::WindowEventKind::web_process_ended, "library"});
    EXPECT_EQ(std::ranges::count(windows().changes(), std::string("reload"), &platform::fake::WindowChange::what), 0);
    EXPECT_EQ(host->runtime_copy().at("stage-0-normal").hit_rects.size(), 1u);
    EXPECT_FALSE(core().lock_state()->stage_pages_failed);
}

TEST_F(StageHostTest, PlatformsAreSentOnChangeOnly) {
    place_walker("a", display_id(1));
    sync_all(*app, false);
    platform::DesktopWindow term = desktop_window(0x400001, 100, 300, 500, 300);
    const platform::DesktopWindow other = desktop_window(0x500001, 700, 200, 500, 300);
    desktop.set_windows({term, other});
    host->tracker_pass();
    auto sent = events("stage-0-normal", "tumbleby://platforms");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], R"([{"id":"4194305","x":100.0,"y":275.0,"width":500.0,"wx":100.0},)"
                       R"({"id":"5242881","x":700.0,"y":175.0,"width":500.0,"wx":700.0}])");
    host->tracker_pass();
    EXPECT_EQ(events("stage-0-normal", "tumbleby://platforms").size(), 1u);
    term.x = 150;
    desktop.set_windows({term, other});
    host->tracker_pass();
    sent = events("stage-0-normal", "tumbleby://platforms");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].find(R"("wx":150.0)"), std::string::npos);
    // Hidden: cleared once, then nothing.
    core().lock_state()->manual_hidden = true;
    sync_all(*app, false);
    host->tracker_pass();
    host->tracker_pass();
    sent = events("stage-0-normal", "tumbleby://platforms");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "[]");
    // A reloaded page gets its list again.
    core().lock_state()->manual_hidden = false;
    sync_all(*app, false);
    host->tracker_pass();
    host->stage_ready("stage-0-normal");
    host->tracker_pass();
    EXPECT_EQ(events("stage-0-normal", "tumbleby://platforms").size(), 5u);
}

// The library window is ours but ordinary: maximised (exactly the work area) it covers the
// top of a terminal behind it, so that edge carries nothing; moved off, the edge is free again.
TEST_F(StageHostTest, AMaximisedLibraryWindowCoversTheEdgesBehindIt) {
    place_walker("a", display_id(1));
    sync_all(*app, false);
    platform::WindowSpec spec;
    spec.label = "library";
    spec.page = "/index.html";
    ASSERT_TRUE(windows().create(spec));
    const auto library_number = windows().native_id("library");
    ASSERT_TRUE(library_number);
    platform::DesktopWindow library = desktop_window(static_cast<std::uint32_t>(*library_number), 0, 25, 1440, 875);
    library.pid = static_cast<std::int32_t>(getpid());
    const platform::DesktopWindow term = desktop_window(0x400001, 100, 300, 500, 300);

    desktop.set_windows({library, term});
    host->tracker_pass();
    auto sent = events("stage-0-normal", "tumbleby://platforms");
    ASSERT_EQ(sent.size(), 1u);
    // The library's own top is the stage's top edge, and the terminal's is covered.
    EXPECT_EQ(sent[0], "[]");

    library.height = 200;  // no longer over the terminal's top
    library.y = 500;
    desktop.set_windows({library, term});
    host->tracker_pass();
    sent = events("stage-0-normal", "tumbleby://platforms");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].find(R"({"id":"4194305","x":100.0,"y":275.0,"width":500.0,"wx":100.0})"), std::string::npos) << sent[1];
}

TEST_F(StageHostTest, FullscreenHidesTheStagesAndLeavingShowsThem) {
    place("a", display_id(1));
    sync_all(*app, false);
    desktop.set_fullscreen(true);
    testing::internal::CaptureStderr();
    ticks(2);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("fullscreen app: true"), std::string::npos);
    EXPECT_NE(logged.find("auto-hide: overlays hidden (fullscreen)"), std::string::npos);
    EXPECT_FALSE(windows().window("stage-0-normal")->visible);
    EXPECT_TRUE(core().hidden.load());
    auto env = events("stage-0-normal", "tumbleby://env");
    ASSERT_EQ(env.size(), 1u);
    EXPECT_EQ(env[0], R"({"idleMs":0,"battery":null,"onBattery":false,"fullscreenApp":true})");

    desktop.set_fullscreen(false);
    testing::internal::CaptureStderr();
    ticks(2);
    logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("auto-hide: overlays shown"), std::string::npos);
    EXPECT_TRUE(windows().window("stage-0-normal")->visible);
}

TEST_F(StageHostTest, AMeetingApplicationRecordingHidesAndShowingForNowOverrides) {
    place("a", display_id(1));
    sync_all(*app, false);
    desktop.set_recorders({{7, 4242, "us.zoom.Zoom", "zoom"}});
    testing::internal::CaptureStderr();
    ticks(3);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("microphone in use by a meeting app (Zoom)"), std::string::npos);
    EXPECT_NE(logged.find("auto-hide: overlays hidden (meeting)"), std::string::npos);
    EXPECT_TRUE(core().lock_state()->auto_hidden);

    host->show_for_now();
    EXPECT_FALSE(core().lock_state()->auto_hidden);
    EXPECT_TRUE(host->autohide_copy().shown_in_meeting);

    desktop.set_recorders({});
    ticks(12);
    EXPECT_FALSE(host->autohide_copy().meeting_detected);
    EXPECT_EQ(host->autohide_copy().overridden, 0);
}

TEST_F(StageHostTest, EnvironmentEverySecondPassAndPowerAtMostEveryTenSeconds) {
    ticks(4);
    EXPECT_FALSE(host->last_env());  // no stage: no environment pass
    place("a", display_id(1));
    sync_all(*app, false);
    desktop.set_power({true, 57.0});
    ticks(12);
    ASSERT_TRUE(host->last_env());
    EXPECT_EQ(host->last_env()->battery, 57.0);
    EXPECT_EQ(events("stage-0-normal", "tumbleby://env").size(), 6u);
    EXPECT_EQ(desktop.power_reads(), 2);
}

TEST_F(StageHostTest, ACharacterThatStaysAMinuteIsReportedUsedOnceAndOneRemovedBeforeIsNot) {
    place("stays", display_id(1));
    place("leaves", display_id(1));
    {
        auto state = core().lock_state();
        state->overlays.overlays[0].source.asset_id = "seed:blob";
        state->overlays.overlays[1].source.asset_id = "seed:cat";
        state->added_at["stays"] = {clock.monotonic_now(), false};
        state->added_at["leaves"] = {clock.monotonic_now(), false};
    }
    const auto used = [&] {
        std::vector<std::string> assets;
        for (const auto& event : core().lock_analytics()->events) {
            if (event["name"] == "character_used") assets.push_back(event["assetId"]);
        }
        return assets;
    };
    ticks(30);
    core().lock_state()->overlays.overlays.pop_back();
    ticks(29);
    EXPECT_TRUE(used().empty());
    ticks(1);
    EXPECT_EQ(used(), std::vector<std::string>{"seed:blob"});
    ticks(120);
    EXPECT_EQ(used(), std::vector<std::string>{"seed:blob"});
}

// At the program's end the exit joins the three loops: each must end at once, not after its
// pause. On this clock the housekeeping loop's second never passes unless the loops' stop cuts
// it short.
TEST_F(StageHostTest, StoppedLoopsEndWithoutWaitingOutTheirPauses) {
    place("a", display_id(1));
    sync_all(*app, false);
    auto threads = std::make_shared<std::vector<NamedThread>>(start_stage_threads(host));
    core().quitting = true;
    host->stop_loops();
    auto joined = std::async(std::launch::async, [threads] { threads->clear(); });
    const bool ended = joined.wait_for(seconds(30)) == std::future_status::ready;
    runtime.shutdown();  // lets a loop that missed the stop go, so the test ends either way
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace tumbleby::stage
