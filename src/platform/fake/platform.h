// The whole platform in memory, for tests: one line builds it.
//     fake::FakePlatform platform;              // grants: none
//     fake::FakePlatform platform(policy);      // grants and app scheme of the program
#pragma once

#include "platform/fake/event_loop.h"
#include "platform/fake/pages.h"
#include "platform/fake/transport.h"
#include "platform/fake/windows.h"
#include "platform/platform.h"

namespace tumbleby::platform::fake {

class FakePlatform final : public Platform {
public:
    explicit FakePlatform(CallPolicy policy = {"tumbleby-app", {}});

    EventLoop& loop() override { return fake_loop; }
    Windows& windows() override { return fake_windows; }
    Transport& transport() override { return fake_transport; }
    Pages& pages() override { return fake_pages; }

    FakeEventLoop& fake_loop_ref() { return fake_loop; }
    FakeWindows& fake_windows_ref() { return fake_windows; }
    FakeTransport& fake_transport_ref() { return fake_transport; }
    FakePages& fake_pages_ref() { return fake_pages; }

private:
    FakeEventLoop fake_loop;
    FakeWindows fake_windows;
    FakeTransport fake_transport;
    FakePages fake_pages;
};

}  // namespace tumbleby::platform::fake
