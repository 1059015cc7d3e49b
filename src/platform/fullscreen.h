// Whether another application's window is fullscreen.
#pragma once

#include <cstdint>
#include <set>

namespace tumbleby::platform {

class FullscreenProbe {
public:
    virtual ~FullscreenProbe() = default;
    // True when the active window is fullscreen on some display, ignoring the given windows
    // (ours) and windows of this process.
    virtual bool fullscreen_app_active(const std::set<std::uint64_t>& own_windows) = 0;
};

}  // namespace tumbleby::platform
