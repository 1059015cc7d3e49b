// The desktop around our windows on X11 (EWMH, XRandR, XScreenSaver), UPower and PulseAudio.
// Each X11 reader holds its own connection to the X server, so the cursor loop, the window
// tracker and the housekeeping loop never wait for one another or for the GTK main loop.
#pragma once

#include <memory>

#include "platform/awareness.h"

namespace tumbleby::platform::linux_desktop {

class X11Desktop;
class UPowerSource;
class PulseMicrophone;

// Owns one reader per concern and hands them out as `Awareness`.
class LinuxAwareness {
public:
    LinuxAwareness();
    ~LinuxAwareness();
    LinuxAwareness(const LinuxAwareness&) = delete;
    LinuxAwareness& operator=(const LinuxAwareness&) = delete;

    // Members whose service is missing (no X display, no sound server) stay null.
    Awareness awareness();

private:
    std::unique_ptr<X11Desktop> pointer_connection;   // the cursor loop's
    std::unique_ptr<X11Desktop> windows_connection;   // the window tracker's
    std::unique_ptr<X11Desktop> queries_connection;   // displays, idle, fullscreen, mirroring
    std::unique_ptr<UPowerSource> power;
    std::unique_ptr<PulseMicrophone> microphone;
};

}  // namespace tumbleby::platform::linux_desktop
