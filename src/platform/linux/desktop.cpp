/*
 * Starts GTK and owns the event loop, web context, transport and windows behind the platform
 * interface. They are built in that order because the transport takes the loop, and the windows
 * take all three; the destructor goes the other way.
 */
#include "platform/linux/desktop.h"

#include <gtk/gtk.h>

#include "platform/linux/event_loop.h"
#include "platform/linux/transport.h"
#include "platform/linux/web_context.h"
#include "platform/linux/window_icon.h"
#include "platform/linux/window.h"

namespace tumbleby::platform::linux_desktop {

Result<std::unique_ptr<DesktopPlatform>> DesktopPlatform::create(PageSettings settings) {
    // Keep-above, input shapes and the window queries are X11 features.
    gdk_set_allowed_backends("x11");
    // Opens the display, so the choice of backend has to come before it.
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the X display");
    set_default_window_icon();
    // The constructor is private, which make_unique could not call.
    std::unique_ptr<DesktopPlatform> desktop(new DesktopPlatform());
    desktop->event_loop = std::make_unique<GtkEventLoop>();
    // The settings are not moved from here, since WebContext still needs them whole.
    CallPolicy policy{settings.app_scheme, settings.grants};
    desktop->web = std::make_unique<WebContext>(settings);
    desktop->web_transport = std::make_unique<WebTransport>(*desktop->event_loop, std::move(policy));
    desktop->gtk_windows = std::make_unique<GtkWindows>(*desktop->event_loop, *desktop->web, *desktop->web_transport);
    return desktop;
}

DesktopPlatform::~DesktopPlatform() {
    // Windows first: their views hold the transport's content managers and the context.
    gtk_windows.reset();
    web_transport.reset();
    web.reset();
    event_loop.reset();
}

EventLoop& DesktopPlatform::loop() { return *event_loop; }
Windows& DesktopPlatform::windows() { return *gtk_windows; }
Transport& DesktopPlatform::transport() { return *web_transport; }
Pages& DesktopPlatform::pages() { return *web; }

// The posted call keeps a plain pointer to the loop and not to this object.
void DesktopPlatform::raise_reopen() {
    event_loop->post_main([loop = event_loop.get()] { loop->raise_reopen(); });
}

}  // namespace tumbleby::platform::linux_desktop
