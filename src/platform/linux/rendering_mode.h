// How WebKit draws our pages. The one place that decides it.
//
// On software GL (llvmpipe: Xvfb and every machine without a GPU driver) the accelerated
// mode costs about 16 times the CPU of the non-accelerated one for the same animated
// transparent page, but the non-accelerated mode of WebKitGTK 2.50.x leaves trails behind
// moving content on transparent pages. The cheaper mode is therefore used only from the
// first release that no longer has that fault.
#pragma once

#include <webkit2/webkit2.h>

namespace tumbleby::platform::linux_desktop {

struct WebKitVersion {
    unsigned major = 0, minor = 0, micro = 0;
};

// True when the non-accelerated mode draws transparent pages correctly.
bool cheap_mode_is_sound(WebKitVersion version);

// The running library's version.
WebKitVersion running_webkit_version();

// Applies the choice to the settings every web view is created with.
void apply_rendering_mode(WebKitSettings* settings);

}  // namespace tumbleby::platform::linux_desktop
