// Monitors from XRandR, each with its own work area: the docks' reserved bands that cover it,
// and what the window manager keeps beyond them.

#include <algorithm>

#include "platform/linux/x11_desktop.h"
#include "platform/work_areas.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

Result<std::vector<Monitor>> X11Desktop::monitors() {
    std::lock_guard lock(mutex);
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
    if (infos == nullptr || count <= 0) {
        if (infos != nullptr) XRRFreeMonitors(infos);
        return make_error("no monitors");
    }
    // _NET_WORKAREA holds one rectangle per workspace over the whole screen.
    std::optional<PhysRect> work;
    const auto areas = cardinals(root, atom("_NET_WORKAREA"), XA_CARDINAL);
    const unsigned long desktop = current_desktop().value_or(0);
    if (areas.size() >= 4 * (desktop + 1)) {
        const auto* a = &areas[4 * desktop];
        work = PhysRect{std::int32_t(a[0]), std::int32_t(a[1]), std::int32_t(a[2]), std::int32_t(a[3])};
    }
    // The reserved space of every dock on this desktop, from the window manager's client list.
    std::vector<Strut> struts;
    for (unsigned long client : cardinals(root, atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
        const auto on = cardinal(client, atom("_NET_WM_DESKTOP"));
        if (on && *on != 0xFFFFFFFFUL && *on != desktop) continue;
        const auto partial = cardinals(client, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 12);
        if (partial.size() == 12) {
            auto v = [&](int i) { return std::int64_t(partial[i] & 0xFFFFFFFFUL); };
            struts.push_back({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11)});
            continue;
        }
        const auto plain = cardinals(client, atom("_NET_WM_STRUT"), XA_CARDINAL, 4);
        if (plain.size() == 4) {
            auto v = [&](int i) { return std::int64_t(plain[i] & 0xFFFFFFFFUL); };
            struts.push_back(Strut::whole_edges(v(0), v(1), v(2), v(3)));
        }
    }
    ::Window root_return = 0;
    int ignored_x = 0, ignored_y = 0;
    unsigned int screen_width = 0, screen_height = 0, border = 0, depth = 0;
    XGetGeometry(display, root, &root_return, &ignored_x, &ignored_y, &screen_width, &screen_height, &border, &depth);
    std::vector<PhysRect> frames;
    for (int i = 0; i < count; ++i) frames.push_back({infos[i].x, infos[i].y, infos[i].width, infos[i].height});
    const auto work_areas = monitor_work_areas(frames, screen_width, screen_height, std::move(struts), work);
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        Monitor monitor;
        char* name = infos[i].name != None ? XGetAtomName(display, infos[i].name) : nullptr;
        monitor.name = name != nullptr ? name : "Display " + std::to_string(i);
        if (name != nullptr) XFree(name);
        monitor.number = monitor_number_for(monitor.name);
        monitor.primary = infos[i].primary != 0;
        monitor.frame = frames[i];
        monitor.work_area = work_areas[i];
        monitors.push_back(std::move(monitor));
    }
    XRRFreeMonitors(infos);
    // The display without a marked primary: the first monitor carries the panels.
    if (std::ranges::none_of(monitors, &Monitor::primary)) monitors.front().primary = true;
    return monitors;
}

}  // namespace tumbleby::platform::linux_desktop
