// A Core on the fake desktop with its stage host and a fake clock that starts at `start`: the
// housekeeping loop runs one pass at a time, when the test says. English texts, no weather.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/json/value.h"
#include "base/runtime.h"
#include "core/app.h"
#include "platform/fake/awareness.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "stage/host.h"
#include "store/loading.h"
#include "support/temp_dir.h"

namespace tumbleby::test_support {

// A second monitor, right of the fake desktop's first one.
inline platform::Monitor second_monitor() {
    platform::Monitor m;
    m.number = 2;
    m.name = "FAKE-2";
    m.frame = {1440, 0, 1280, 1024};
    m.work_area = {1440, 0, 1280, 1024};
    return m;
}

struct StageWorld {
    explicit StageWorld(WallTime start) : clock(start) {
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        auto loaded = store::init_storage(dir.path(), "0.0.0", clock, nullptr);
        app->manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        host = stage::install_stage_host(*app, desktop.awareness());
        auto state = core().lock_state();
        state->settings.weather = "off";
        state->settings.locale = "en";
        host->refresh_displays(*state);
    }
    ~StageWorld() { runtime.shutdown(); }

    Core& core() { return core_state(*app); }

    // A character on `display`, kept on top or not.
    OverlayInstance& place(const std::string& id, const std::string& display = "display-1", bool top = false) {
        OverlayInstance o;
        o.id = id;
        o.display_id = display;
        o.size = 180;
        o.always_on_top = top;
        auto state = core().lock_state();
        return state->overlays.overlays.emplace_back(std::move(o));
    }

    // Passes of the housekeeping loop, one second apart.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(std::chrono::seconds(1));
            host->tick_pass();
        }
    }

    // The payloads of the events of that name sent to the window with that label.
    std::vector<json::Value> sent(const std::string& label, std::string_view name) {
        std::vector<json::Value> out;
        for (const auto& e : platform.fake_transport_ref().emitted_to(label)) {
            if (e.name == name) out.push_back(json::Value::parse(e.payload));
        }
        return out;
    }

    FakeClock clock;
    Runtime runtime{clock};
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    platform::fake::FakeDesktop desktop;
    TempDir dir;
    std::unique_ptr<App> app;
    std::shared_ptr<stage::StageHost> host;
};

}  // namespace tumbleby::test_support
