// What the other areas of the program ask of the stage host: the stage windows and the desktop
// readings. The host answers through its hooks; where none was installed (no desktop awareness)
// there are no stage windows, no idle time and no fullscreen program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"

namespace tumbleby::stage {

// The stage windows that exist now; the caller may hold the state lock.
std::vector<StageName> stage_windows(App& app);

// The label of the existing stage window of that display on the top layer or the normal one;
// none without one. The caller may hold the state lock.
std::optional<std::string> presenting_stage(App& app, std::string_view display_id, bool top);

// Whether this program makes stage windows at all: a desktop where they are made as characters
// need them, so a character without one now gets its stage soon.
bool makes_stages(App& app);

// How long no input reached the desktop.
std::uint64_t idle_millis(App& app);

// Whether the last reading saw another program fullscreen; the caller holds the state lock.
bool fullscreen_app_reported(App& app, const CoreState& state);

}  // namespace tumbleby::stage
