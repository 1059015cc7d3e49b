// Another program's window as the fake desktop lists it.
#pragma once

#include <cstdint>

#include "platform/desktop_windows.h"

namespace tumbleby::test_support {

inline platform::DesktopWindow desktop_window(std::uint32_t number, double x, double y, double width, double height,
                                              std::int32_t layer = 0) {
    platform::DesktopWindow window;
    window.number = number;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.layer = layer;
    return window;
}

}  // namespace tumbleby::test_support
