#include "platform/linux/rendering_mode.h"

#include <tuple>

namespace tumbleby::platform::linux_desktop {

namespace {

// The first release line after the fault was fixed upstream; check this again when newer
// releases reach the distributions.
constexpr WebKitVersion kFirstSound{2, 52, 0};

}  // namespace

bool cheap_mode_is_sound(WebKitVersion version) {
    return std::tie(version.major, version.minor, version.micro) >=
           std::tie(kFirstSound.major, kFirstSound.minor, kFirstSound.micro);
}

WebKitVersion running_webkit_version() {
    return {webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()};
}

void apply_rendering_mode(WebKitSettings* settings) {
    // Otherwise the default mode stays: correct everywhere, expensive on software GL.
    if (cheap_mode_is_sound(running_webkit_version())) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace tumbleby::platform::linux_desktop
