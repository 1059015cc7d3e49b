#include "platform/linux/x11_desktop.h"

#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

std::optional<PointerState> X11Desktop::read_pointer() {
    std::lock_guard lock(mutex);
    Window root_return = None;
    Window child = None;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen of the display: no position here.
    if (!XQueryPointer(display, root, &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
        return std::nullopt;
    }
    return PointerState{double(root_x), double(root_y), (mask & Button1Mask) != 0};
}

}  // namespace tumbleby::platform::linux_desktop
