// Monitors from XRandR, each with the desktop's work area clipped to it.

#include <algorithm>

#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

namespace {

PhysRect intersect(const PhysRect& a, const PhysRect& b) {
    const long left = std::max<long>(a.x, b.x);
    const long top = std::max<long>(a.y, b.y);
    const long right = std::min<long>(long(a.x) + a.w, long(b.x) + b.w);
    const long bottom = std::min<long>(long(a.y) + a.h, long(b.y) + b.h);
    if (right <= left || bottom <= top) return a;  // a work area that misses the monitor: the frame
    return {std::int32_t(left), std::int32_t(top), std::int32_t(right - left), std::int32_t(bottom - top)};
}

}  // namespace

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
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        Monitor monitor;
        char* name = infos[i].name != None ? XGetAtomName(display, infos[i].name) : nullptr;
        monitor.name = name != nullptr ? name : "Display " + std::to_string(i);
        if (name != nullptr) XFree(name);
        monitor.number = monitor_number_for(monitor.name);
        monitor.primary = infos[i].primary != 0;
        monitor.frame = {infos[i].x, infos[i].y, infos[i].width, infos[i].height};
        monitor.work_area = work ? intersect(monitor.frame, *work) : monitor.frame;
        monitors.push_back(std::move(monitor));
    }
    XRRFreeMonitors(infos);
    // The display without a marked primary: the first monitor carries the panels.
    if (std::ranges::none_of(monitors, &Monitor::primary)) monitors.front().primary = true;
    return monitors;
}

}  // namespace tumbleby::platform::linux_desktop
