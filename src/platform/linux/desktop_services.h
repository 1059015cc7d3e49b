// The desktop services on Linux. GTK-bound work (tray, menus, shortcuts, the file dialog) is
// handed to the main thread through the event loop, waiting at most kMainCallTimeout; the
// rest runs on the caller's thread.
// This header includes no desktop library.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop_services.h"
#include "platform/event_loop.h"

namespace tumbleby::platform::linux_desktop {

struct DesktopServicesOptions {
    std::string app_id = "app.tumbleby.desktop";  // bus name, autostart file, runtime folder
    std::string app_name = "Tumbleby";            // notification sender, autostart entry name
};

class DesktopPlatform;

// Main thread, after DesktopPlatform::create; the platform must outlive the services.
std::unique_ptr<DesktopServices> make_desktop_services(DesktopPlatform& platform, DesktopServicesOptions options = {});

// Without windows (small programs on the services): file drops are refused. GTK must be
// initialised and the loop must outlive the services.
std::unique_ptr<DesktopServices> make_desktop_services(EventLoop& loop, DesktopServicesOptions options = {});

}  // namespace tumbleby::platform::linux_desktop
