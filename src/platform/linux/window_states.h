// What the window manager and the X server hold for one of our mapped windows, read back so
// that a state the manager or another program dropped can be asked for again, and only then.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace tumbleby::platform::linux_desktop {

struct WmStates {
    bool above = false;
    bool below = false;
    bool skip_taskbar = false;
    bool skip_pager = false;
    std::optional<unsigned long> desktop;  // _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop
};

inline constexpr unsigned long kEveryDesktop = 0xFFFFFFFF;

// The window's _NET_WM_STATE and _NET_WM_DESKTOP as they stand; none when it has no X window.
std::optional<WmStates> read_wm_states(GdkWindow* window);

// Whether the X server's input shape of the window is exactly `wanted` (window points).
bool input_shape_is(GdkWindow* window, const cairo_region_t* wanted);

}  // namespace tumbleby::platform::linux_desktop
