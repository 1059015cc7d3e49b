/*
 * Turns the desktop's monitors into a sorted display list and, when that list changed, puts it
 * into the state and brings the characters' displays and positions in line with it. The list comes
 * in a fixed order, so apply_display_list can compare it with the stored one entry by entry. Drags
 * take a separate path: drag_reach only reads the list and gives a rectangle back.
 */
#include "stage/displays.h"

#include <algorithm>

#include "stage/geometry.h"

namespace tumbleby::stage {

std::vector<DisplayInfo> displays_from_monitors(const std::vector<platform::Monitor>& monitors) {
    std::vector<DisplayInfo> displays;
    displays.reserve(monitors.size());
    for (const auto& monitor : monitors) {
        DisplayInfo info;
        info.id = "display-" + std::to_string(monitor.number);
        info.name = monitor.name;
        info.primary = monitor.primary;
        info.x = monitor.frame.x;
        info.y = monitor.frame.y;
        info.width = monitor.frame.w;
        info.height = monitor.frame.h;
        info.work_x = monitor.work_area.x;
        info.work_y = monitor.work_area.y;
        info.work_width = monitor.work_area.w;
        info.work_height = monitor.work_area.h;
        info.scale_factor = 1.0;
        displays.push_back(std::move(info));
    }
    // Ids compare as text, so "display-10" comes before "display-2" when neither is primary. The
    // fixed order also keeps same_displays from seeing a change when the desktop merely lists its
    // monitors in another order.
    std::ranges::stable_sort(displays, [](const DisplayInfo& a, const DisplayInfo& b) {
        if (a.primary != b.primary) return a.primary;
        return a.id < b.id;
    });
    return displays;
}

bool same_displays(const std::vector<DisplayInfo>& a, const std::vector<DisplayInfo>& b) {
    auto same = [](const DisplayInfo& l, const DisplayInfo& r) {
        return l.id == r.id && l.name == r.name && l.primary == r.primary && l.x == r.x && l.y == r.y &&
               l.width == r.width && l.height == r.height && l.work_x == r.work_x && l.work_y == r.work_y &&
               l.work_width == r.work_width && l.work_height == r.work_height &&
               l.scale_factor == r.scale_factor;
    };
    return std::ranges::equal(a, b, same);
}

std::optional<PhysRect> drag_reach(const std::vector<DisplayInfo>& displays, const PhysRect& stage) {
    // Edges are kept in 64 bits so that adding a width to a position cannot overflow. A stage at
    // 0,0 of 1920 × 1040 with a second work area at 1920,0 of 1280 × 1024 gives 0,0 and 3200 ×
    // 1040.
    std::int64_t left = stage.x, top = stage.y;
    std::int64_t right = left + stage.w, bottom = top + stage.h;
    for (const auto& display : displays) {
        const PhysRect area = work_area_rect(display);
        // An empty work area would still pull the rectangle toward its position.
        if (area.w <= 0 || area.h <= 0) continue;
        left = std::min<std::int64_t>(left, area.x);
        top = std::min<std::int64_t>(top, area.y);
        right = std::max<std::int64_t>(right, std::int64_t(area.x) + area.w);
        bottom = std::max<std::int64_t>(bottom, std::int64_t(area.y) + area.h);
    }
    const PhysRect reach{round_to_i32(double(left)), round_to_i32(double(top)), round_to_i32(double(right - left)),
                         round_to_i32(double(bottom - top))};
    if (reach == stage) return std::nullopt;
    return reach;
}

std::string primary_display_id(const std::vector<DisplayInfo>& displays) {
    auto primary = std::ranges::find(displays, true, &DisplayInfo::primary);
    if (primary != displays.end()) return primary->id;
    return displays.empty() ? std::string() : displays.front().id;
}

bool apply_display_list(CoreState& state, std::vector<DisplayInfo> fresh) {
    if (fresh.empty() || same_displays(fresh, state.displays)) return false;
    state.displays = std::move(fresh);
    const std::string primary = primary_display_id(state.displays);
    auto& overlays = state.overlays.overlays;
    for (auto& overlay : overlays) {
        // This must come before the clamping, which does nothing for a character whose display is
        // not in the list. The new list is not empty here, so there is a display to move to.
        if (std::ranges::find(state.displays, overlay.display_id, &DisplayInfo::id) == state.displays.end()) {
            overlay.display_id = primary;
        }
    }
    for (std::size_t i = 0; i < overlays.size(); ++i) clamp_to_display(overlays, state.displays, overlays[i].id);
    return true;
}

}  // namespace tumbleby::stage
