
/*
 * Asks the X screen saver extension for the time since the last user input, holding the
 * connection's lock throughout. A missing extension, a failed allocation or a failed query gives
 * zero, which reads as input just now.
 */
#include "platform/linux/x11_desktop.h"

#include <X11/extensions/scrnsaver.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

std::chrono::milliseconds X11Desktop::since_last_input() {
    std::lock_guard lock(mutex);
    int event_base = 0, error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return std::chrono::milliseconds(0);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) return std::chrono::milliseconds(0);
    std::chrono::milliseconds idle(0);
    if (XScreenSaverQueryInfo(display, root, info)) idle = std::chrono::milliseconds(info->idle);
    XFree(info);
    return idle;
}

}  // namespace tumbleby::platform::linux_desktop
