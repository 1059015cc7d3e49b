// The icon every window of the program shows by default: compiled in, so that windows have it
// before, and without, an installed icon theme entry.
#pragma once

namespace tumbleby::platform::linux_desktop {

// Sets GTK's default window icon; call once after GTK is initialised.
void set_default_window_icon();

}  // namespace tumbleby::platform::linux_desktop
