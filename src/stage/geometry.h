// The shared geometry of stages and characters, in points of the one global desktop space
// (origin at the top-left corner of the primary display, y growing downward).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "platform/displays.h"
#include "types/overlays.h"

namespace tumbleby::stage {

using platform::PhysRect;

// "PhysRect { x: 0, y: 25, w: 1440, h: 875 }", the form the log lines use.
std::string debug_text(const PhysRect& rect);

// Floating point to whole numbers: halves away from zero (or floored), saturated at the
// type's limits, not-a-number giving 0.
std::int32_t round_to_i32(double value);
std::int32_t floor_to_i32(double value);
std::int64_t round_to_i64(double value);

// A display's work area and frame as integer rectangles.
PhysRect work_area_rect(const DisplayInfo& display);
PhysRect frame_rect(const DisplayInfo& display);

struct BoxSize {
    double width = 0;
    double height = 0;
    bool operator==(const BoxSize&) const = default;
};

const OverlayInstance* find_overlay(const std::vector<OverlayInstance>& overlays, std::string_view id);
OverlayInstance* find_overlay(std::vector<OverlayInstance>& overlays, std::string_view id);

// The drawing's size: the definition's `baseSize`, else the source's own size, else 200 × 200.
BoxSize base_size(const OverlaySource& source);

// The on-screen box of a character: its longer side equals `size`.
BoxSize character_box(BoxSize base, double size);

// Keeps the character's box inside its display's work area; nothing happens when the
// character or its display is not found. The size never changes.
void clamp_to_display(std::vector<OverlayInstance>& overlays, const std::vector<DisplayInfo>& displays,
                      std::string_view id);

}  // namespace tumbleby::stage
