// The display list kept in the state: built from the desktop's monitors, compared, and, when
// it changed, the characters of vanished displays moved to the primary one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "platform/displays.h"

namespace tumbleby::stage {

// "display-" and the number; primary first, then by id as raw bytes (stable).
std::vector<DisplayInfo> displays_from_monitors(const std::vector<platform::Monitor>& monitors);

// Field by field, in order.
bool same_displays(const std::vector<DisplayInfo>& a, const std::vector<DisplayInfo>& b);

// Replaces the state's list when `fresh` differs and is not empty; the characters of displays
// that left go to the primary display (keeping x and y) and every character is clamped into
// its display. True when the list was replaced.
bool apply_display_list(CoreState& state, std::vector<DisplayInfo> fresh);

// The smallest rectangle that holds every display's work area: where a stage's window reaches
// while one of its characters is dragged, so the character stays drawn under the pointer over
// any display. None when that is the stage's own rectangle (one display, or mirrored ones).
std::optional<platform::PhysRect> drag_reach(const std::vector<DisplayInfo>& displays, const platform::PhysRect& stage);

// The id of the primary display, or of the first one; empty for an empty list.
std::string primary_display_id(const std::vector<DisplayInfo>& displays);

}  // namespace tumbleby::stage
