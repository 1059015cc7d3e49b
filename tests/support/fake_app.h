// An App whose Core stands on a fresh data directory, on the fake platform with a fake clock
// (2026-06-15 12:00 UTC unless told otherwise) and without any network. Pages are admitted by
// `policy` (none of their calls, unless told otherwise).
#pragma once

#include <chrono>
#include <memory>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "store/loading.h"
#include "support/temp_dir.h"

namespace tumbleby::test_support {

struct FakeApp {
    explicit FakeApp(WallTime now = WallTime{std::chrono::seconds{1781524800}},
                     platform::CallPolicy policy = {"tumbleby-app", {}})
        : clock(now), runtime(clock), platform(std::move(policy)) {
        app = std::make_unique<App>(desktop_of(platform, services), runtime);
        auto loaded = store::init_storage(dir.path(), "0.0.0", clock, nullptr);
        app->manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
    }
    ~FakeApp() { runtime.shutdown(); }
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    Core& core() { return core_state(*app); }

    FakeClock clock;
    Runtime runtime;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    TempDir dir;
    std::unique_ptr<App> app;
};

}  // namespace tumbleby::test_support
