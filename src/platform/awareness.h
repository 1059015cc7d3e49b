// What the program learns about the desktop around its windows: one object per concern, each
// read from the thread that needs it. A member may be missing (no sound server, say); its
// readers then act as if it reported nothing.
#pragma once

#include "platform/compositing.h"
#include "platform/desktop_windows.h"
#include "platform/displays.h"
#include "platform/fullscreen.h"
#include "platform/idle.h"
#include "platform/microphone.h"
#include "platform/mirroring.h"
#include "platform/pointer.h"
#include "platform/power.h"

namespace tumbleby::platform {

struct Awareness {
    DisplaySource* displays = nullptr;
    DesktopWindows* windows = nullptr;  // the window tracker's own
    Pointer* pointer = nullptr;         // the cursor loop's own
    IdleTime* idle = nullptr;
    PowerSource* power = nullptr;
    FullscreenProbe* fullscreen = nullptr;
    Microphone* microphone = nullptr;
    Mirroring* mirroring = nullptr;
    Compositing* compositing = nullptr;  // missing: taken as running
};

}  // namespace tumbleby::platform
