// The program's real set-up on the fake platform with a fake clock, with one HTTP client that
// reaches the fake web service (loopback only). The stores load as on a first start, so the
// API base stays on the official host, which the test client cannot reach, until a test
// points it at the service. The test calls set_up() once it has adjusted the neighbours.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/setup.h"
#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "support/online_fixture.h"
#include "support/temp_dir.h"

namespace tumbleby::test_support {

struct SetupProgram {
    SetupProgram() { service = connect_to_fake_service(*app); }
    ~SetupProgram() {
        runtime.shutdown();
        app.reset();  // Core goes, so the save worker ends
    }

    void set_up() { running = setup_app(*app, {dir.path(), "1.2.3", {"tumbleby"}, std::nullopt}); }

    TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime{clock};
    Running running;
    std::unique_ptr<App> app = std::make_unique<App>(desktop_of(platform, services), runtime);
    std::unique_ptr<FakeService> service;
};

}  // namespace tumbleby::test_support
