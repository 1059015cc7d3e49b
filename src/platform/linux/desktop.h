// The Linux desktop behind the platform interfaces: GTK 3, WebKitGTK 4.1 and X11.
// This header includes no desktop library, so the program's entry can use it.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/page_settings.h"
#include "platform/platform.h"

namespace tumbleby::platform::linux_desktop {

class GtkEventLoop;
class WebContext;
class WebTransport;
class GtkWindows;

class DesktopPlatform final : public Platform {
public:
    // Connects to the X display (GDK's X11 backend, also under XWayland) on the calling
    // thread, which becomes the main thread. Fails when no display can be opened.
    static Result<std::unique_ptr<DesktopPlatform>> create(PageSettings settings);
    ~DesktopPlatform() override;

    EventLoop& loop() override;
    Windows& windows() override;
    Transport& transport() override;
    Pages& pages() override;

    // Any thread: the reopen run event (the desktop has no dock; a second launch that asks
    // the running program to show itself raises it).
    void raise_reopen();
    // The backend's own windows, for desktop services that attach to a web view.
    GtkWindows& native_windows() { return *gtk_windows; }

private:
    DesktopPlatform() = default;
    std::unique_ptr<GtkEventLoop> event_loop;
    std::unique_ptr<WebContext> web;
    std::unique_ptr<WebTransport> web_transport;
    std::unique_ptr<GtkWindows> gtk_windows;
};

}  // namespace tumbleby::platform::linux_desktop
