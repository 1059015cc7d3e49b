// The wallpaper cycle: every 300 s it looks whether the scene that follows the clock needs the
// picture of another time of day, fetches it and puts it on the desktop, and stops the scene
// when the web service refuses it to this account or when the user chose a picture of their
// own meanwhile. It ends once Core's `quitting` is set.
#pragma once

#include <chrono>

#include "core/app.h"

namespace tumbleby::wallpaper {

inline constexpr std::chrono::seconds kCyclePause{300};

// The first pass comes 300 s from now, each later one 300 s after the previous pass ended.
// Passes run on the blocking pool; the waits between them hold no thread.
void start_wallpaper_cycle(App& app);

// One pass; false once the program is stopping (the cycle then ends).
bool wallpaper_cycle_pass(App& app);

}  // namespace tumbleby::wallpaper
