/*
 * Converts floating-point desktop sizes to whole numbers within the type's range, and works out
 * how large a character is drawn and where it may stand. clamp_to_display joins the parts: it
 * takes a usable drawing size from base_size, scales it with character_box, then limits the
 * position by the display's work area. Nothing is kept here between calls; the overlays passed in
 * are changed in place.
 */
#include "stage/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/core.h"

namespace tumbleby::stage {

namespace {

// Casting a double outside the integer's range is undefined, so both limits are tested before the
// cast. The upper test needs >=: the largest 64-bit integer becomes 2^63 as a double, one more
// than fits.
template <typename Int>
Int saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

double number_or_zero(const json::Value& value) { return value.is_number() ? value.get<double>() : 0.0; }

}  // namespace

std::string debug_text(const PhysRect& rect) {
    return fmt::format("PhysRect {{ x: {}, y: {}, w: {}, h: {} }}", rect.x, rect.y, rect.w, rect.h);
}

std::int32_t round_to_i32(double value) { return saturate<std::int32_t>(std::round(value)); }
std::int32_t floor_to_i32(double value) { return saturate<std::int32_t>(std::floor(value)); }
std::int64_t round_to_i64(double value) { return saturate<std::int64_t>(std::round(value)); }

PhysRect work_area_rect(const DisplayInfo& display) {
    return {round_to_i32(display.work_x), round_to_i32(display.work_y), round_to_i32(display.work_width),
            round_to_i32(display.work_height)};
}

PhysRect frame_rect(const DisplayInfo& display) {
    return {round_to_i32(display.x), round_to_i32(display.y), round_to_i32(display.width),
            round_to_i32(display.height)};
}

const OverlayInstance* find_overlay(const std::vector<OverlayInstance>& overlays, std::string_view id) {
    auto found = std::ranges::find(overlays, id, &OverlayInstance::id);
    return found == overlays.end() ? nullptr : &*found;
}

OverlayInstance* find_overlay(std::vector<OverlayInstance>& overlays, std::string_view id) {
    auto found = std::ranges::find(overlays, id, &OverlayInstance::id);
    return found == overlays.end() ? nullptr : &*found;
}

BoxSize base_size(const OverlaySource& source) {
    const json::Value& character = source.character;
    if (character.is_object()) {
        auto base = character.find("baseSize");
        if (base != character.end() && base->is_object()) {
            // Both sides must be above zero, or the next source is tried: a baseSize of 300 × 0 is
            // passed over as a whole. character_box divides by these values.
            double width = base->contains("width") ? number_or_zero((*base)["width"]) : 0.0;
            double height = base->contains("height") ? number_or_zero((*base)["height"]) : 0.0;
            if (width > 0 && height > 0) return {width, height};
        }
    }
    if (source.width > 0 && source.height > 0) return {source.width, source.height};
    return {200, 200};
}

BoxSize character_box(BoxSize base, double size) {
    // A 300 × 150 drawing at size 100 becomes 100 × 50; a 150 × 300 one becomes 50 × 100.
    if (base.width >= base.height) return {size, size * base.height / base.width};
    return {size * base.width / base.height, size};
}

void clamp_to_display(std::vector<OverlayInstance>& overlays, const std::vector<DisplayInfo>& displays,
                      std::string_view id) {
    OverlayInstance* overlay = find_overlay(overlays, id);
    if (overlay == nullptr) return;
    auto display = std::ranges::find(displays, overlay->display_id, &DisplayInfo::id);
    if (display == displays.end()) return;
    const BoxSize box = character_box(base_size(overlay->source), overlay->size);
    // Positions count from the work area's corner, so x = 1900 with a box of 200 in a room of 1920
    // becomes 1720. A box larger than the room goes to 0.
    auto clamp_axis = [](double position, double room, double extent) {
        if (!std::isfinite(position)) return 0.0;
        return std::round(std::min(std::max(position, 0.0), std::max(room - extent, 0.0)));
    };
    overlay->x = clamp_axis(overlay->x, display->work_width, box.width);
    overlay->y = clamp_axis(overlay->y, display->work_height, box.height);
}

}  // namespace tumbleby::stage
