// Other applications' windows from the window manager's stacking list, read again only after
// the X server told us that something relevant changed.

#include <algorithm>

#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

namespace {

constexpr const char* kRelevantProperties[] = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW", "_NET_WORKAREA",
    "_NET_WM_STATE",             "_NET_WM_DESKTOP",      "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS",
    "_NET_WM_WINDOW_OPACITY",    "_NET_WM_WINDOW_TYPE",
};

}  // namespace

void X11Desktop::drain_events() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case DestroyNotify:
                watched.erase(event.xdestroywindow.window);
                stale = true;
                break;
            case PropertyNotify:
                // Clients change their titles and user times all the time; only the properties
                // that move, hide or re-stack a window count.
                for (const char* name : kRelevantProperties) {
                    if (event.xproperty.atom == atom(name)) stale = true;
                }
                break;
            case ConfigureNotify:
            case MapNotify:
            case UnmapNotify:
            case ReparentNotify:
                stale = true;
                break;
            default:
                break;
        }
    }
}

std::vector<DesktopWindow> X11Desktop::windows() {
    std::lock_guard lock(mutex);
    drain_events();
    if (!stale) return cached_windows;
    stale = false;
    const auto stacking = cardinals(root, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    const auto desktop = current_desktop();
    std::vector<DesktopWindow> found;
    found.reserve(stacking.size());
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Window window = static_cast<Window>(*it);
        watch(window);
        if (auto read = read_window(window, desktop)) found.push_back(*read);
    }
    std::erase_if(watched, [&](Window w) { return std::ranges::find(stacking, w) == stacking.end(); });
    XFlush(display);
    // Events caused by our own reading (none expected) must not make the next call rescan.
    cached_windows = std::move(found);
    return cached_windows;
}

std::optional<DesktopWindow> X11Desktop::active_window() {
    std::lock_guard lock(mutex);
    const auto active = cardinals(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    if (active.empty() || active.front() == 0) return std::nullopt;
    return read_window(static_cast<Window>(active.front()), std::nullopt);
}

}  // namespace tumbleby::platform::linux_desktop
