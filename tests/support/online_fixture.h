// A Core over a fresh data directory on the fake platform with a fake clock, whose one HTTP
// client reaches the fake web service (loopback only) and whose API base points at it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "store/loading.h"
#include "support/fake_service.h"
#include "support/temp_dir.h"

namespace tumbleby::test_support {

// Starts the fake web service and gives `app` a client that reaches it; a test that cannot
// have either has nothing to report.
inline std::unique_ptr<FakeService> connect_to_fake_service(App& app) {
    auto started = FakeService::start(1);
    if (!started) {
        ADD_FAILURE() << started.error();
        std::abort();
    }
    auto client = net::HttpClient::create({.test_access = (*started)->test_access()});
    if (!client) {
        ADD_FAILURE() << client.error();
        std::abort();
    }
    app.http = std::move(*client);
    return std::move(*started);
}

struct OnlineFixture {
    OnlineFixture() : runtime(clock), app(desktop_of(platform, services), runtime) {
        service = connect_to_fake_service(app);
        auto loaded = store::init_storage(dir.path(), "1.2.3", clock, &services.credentials());
        saves = loaded.save_channel.receiver;
        app.manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        core().lock_state()->settings.api_base_url = service->origin();
    }
    ~OnlineFixture() { runtime.shutdown(); }

    Core& core() { return core_state(app); }
    // The store keys asked for since the last call.
    std::vector<store::StoreKey> saves_requested() { return saves->take_waiting(); }
    std::size_t requests_to(std::string_view path) { return service->requests(path).size(); }
    // The route the service answers `path` with; a null route instead points the API base at
    // an address the client refuses before connecting, as it would an unreachable host.
    void answer_with(std::string_view path, const nlohmann::json& route) {
        if (route.is_null()) {
            core().lock_state()->settings.api_base_url = service->origin("intranet");
            return;
        }
        nlohmann::json scripted = route;
        scripted["path"] = path;
        service->add_route(scripted);
    }

    TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    App app;
    std::unique_ptr<FakeService> service;
    std::shared_ptr<store::SaveChannel> saves;
};

}  // namespace tumbleby::test_support
