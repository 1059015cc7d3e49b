// Small helpers for GLib's C conventions, shared by the Linux facilities.
#pragma once

#include <glib.h>

#include <string>

namespace tumbleby::platform::linux_desktop {

// The error's message (or the fallback when there is none), freeing the error.
inline std::string take_error_text(GError* error, const char* fallback) {
    if (error == nullptr) return fallback;
    std::string text = error->message != nullptr && error->message[0] != '\0' ? error->message : fallback;
    g_error_free(error);
    return text;
}

}  // namespace tumbleby::platform::linux_desktop
