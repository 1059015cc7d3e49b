// Other applications' windows on the current workspace, front to back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tumbleby::platform {

// Layers: 0 for ordinary windows, kAboveLayer for windows kept above others.
inline constexpr std::int32_t kAboveLayer = 3;

struct DesktopWindow {
    double x = 0;  // the outer frame, decorations included, in desktop points
    double y = 0;
    double width = 0;
    double height = 0;
    double alpha = 1.0;
    std::uint32_t number = 0;  // the desktop's id of the window
    std::int32_t pid = 0;      // 0 when unknown
    std::int32_t layer = 0;
    bool operator==(const DesktopWindow&) const = default;
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // Visible, managed windows on the current workspace, front to back, without minimised or
    // hidden windows, docks and desktop windows. Cheap while nothing changed.
    virtual std::vector<DesktopWindow> windows() = 0;
    // The focused window, when there is one.
    virtual std::optional<DesktopWindow> active_window() = 0;
};

}  // namespace tumbleby::platform
