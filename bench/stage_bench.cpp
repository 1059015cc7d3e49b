// The stage loops' own cost: one window-tracker pass (cutting platforms and writing both
// payloads, or finding that nothing changed) and one cursor pass, with 50 and 200 other
// windows on the desktop. The real
// desktop's share (X11 round trips, CPU over a minute) is measured under Xvfb by
// tests/e2e/stage_bench.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "core/hub.h"
#include "platform/fake/awareness.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "stage/host.h"
#include "stage/platforms.h"
#include "store/loading.h"

namespace {

using namespace tumbleby;

// Windows scattered over two 1920 × 1080 displays, overlapping as on a busy desktop.
std::vector<platform::DesktopWindow> desktop_windows(int count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 3400), y(0, 900), w(120, 1200), h(80, 800);
    std::vector<platform::DesktopWindow> windows;
    for (int i = 0; i < count; ++i) {
        platform::DesktopWindow window;
        window.number = 0x400000u + std::uint32_t(i);
        window.x = x(random);
        window.y = y(random);
        window.width = w(random);
        window.height = h(random);
        windows.push_back(window);
    }
    return windows;
}

void BM_PlatformsFromWindows(benchmark::State& state) {
    const auto windows = desktop_windows(int(state.range(0)));
    const stage::PhysRect stage{0, 25, 1920, 1055};
    for (auto _ : state) {
        const auto tracked = stage::track_windows(windows, {}, {}, 0, {});
        const auto platforms = stage::cut_platforms(tracked.obstacles);
        benchmark::DoNotOptimize(stage::platforms_json(platforms, stage, 1.0));
        benchmark::DoNotOptimize(stage::window_rects_json(tracked.ordinary, stage, 1.0));
    }
}
BENCHMARK(BM_PlatformsFromWindows)->Arg(50)->Arg(200);

// The host on the fake desktop: two stages (normal with a walking pet, top with the weather).
struct Setup {
    FakeClock clock;
    Runtime runtime{clock};
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    platform::fake::FakeDesktop desktop;
    std::filesystem::path dir;
    std::unique_ptr<App> app;
    std::shared_ptr<stage::StageHost> host;

    explicit Setup(int windows) {
        dir = std::filesystem::temp_directory_path() / ("tumbleby-stage-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        app->manage(std::make_shared<Core>(store::init_storage(dir, "0.0.0", clock, nullptr), clock.monotonic_now()));
        host = stage::install_stage_host(*app, desktop.awareness());
        {
            auto state = core_state(*app).lock_state();
            state->settings.weather = "winter";
            host->refresh_displays(*state);
            OverlayInstance pet;
            pet.id = "pet";
            pet.display_id = state->displays.front().id;
            pet.size = 120;
            pet.pet_mode = true;
            pet.source.character = json::Value{{"behaviors", json::Value::array({{{"type", "gravity"}}})}};
            state->overlays.overlays.push_back(pet);
            state->overlays.mode = "play";
        }
        sync_all(*app, false);
        desktop.set_windows(desktop_windows(windows));
        desktop.set_pointer(platform::PointerState{500, 500, false});
    }
    ~Setup() {
        runtime.shutdown();
        app.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_TrackerPass(benchmark::State& state) {
    Setup setup(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(setup.host->tracker_pass());
}
BENCHMARK(BM_TrackerPass)->Arg(50)->Arg(200);

// One window moves before every pass: the lists are cut and compared again.
void BM_TrackerPassMoving(benchmark::State& state) {
    Setup setup(int(state.range(0)));
    auto windows = desktop_windows(int(state.range(0)));
    for (auto _ : state) {
        windows.front().x = double(int(windows.front().x + 1) % 1000);
        setup.desktop.set_windows(windows);
        benchmark::DoNotOptimize(setup.host->tracker_pass());
    }
}
BENCHMARK(BM_TrackerPassMoving)->Arg(50)->Arg(200);

void BM_CursorPass(benchmark::State& state) {
    Setup setup(int(state.range(0)));
    for (auto _ : state) {
        setup.clock.advance(std::chrono::milliseconds(50));
        benchmark::DoNotOptimize(setup.host->cursor_pass());
    }
}
BENCHMARK(BM_CursorPass)->Arg(50)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
