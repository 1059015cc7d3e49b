// Another application is fullscreen when the active window says so (_NET_WM_STATE_FULLSCREEN)
// or, borderless, covers a whole monitor.

#include <algorithm>

#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

bool X11Desktop::fullscreen_app_active(const std::set<std::uint64_t>& own_windows) {
    std::lock_guard lock(mutex);
    const auto active = cardinals(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    if (active.empty() || active.front() == 0) return false;
    const Window window = static_cast<Window>(active.front());
    if (own_windows.contains(window)) return false;
    auto read = read_window(window, std::nullopt);
    if (!read) return false;
    if (read->pid != 0 && read->pid == static_cast<std::int32_t>(getpid())) return false;
    const auto state = atoms(window, atom("_NET_WM_STATE"));
    if (std::ranges::find(state, atom("_NET_WM_STATE_FULLSCREEN")) != state.end()) return true;
    if (read->width < 100 || read->height < 100) return false;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    bool covers = false;
    for (int i = 0; monitors != nullptr && i < count && !covers; ++i) {
        const auto& m = monitors[i];
        covers = read->x <= m.x + 0.5 && read->y <= m.y + 0.5 && read->x + read->width >= m.x + m.width - 0.5 &&
                 read->y + read->height >= m.y + m.height - 0.5;
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return covers;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> (the window manager conventions);
// the same test GDK makes for gdk_screen_is_composited, on our own connection.
bool X11Desktop::compositing_manager_running() {
    std::lock_guard lock(mutex);
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, atom(name.c_str())) != 0;
}

}  // namespace tumbleby::platform::linux_desktop
