// Each monitor's own work area from the space that docks and panels reserve. A dock reserves
// a band along one edge of the whole screen (the X root window), limited to a span of that
// edge; the band takes from a monitor only what it covers of it, so a panel on one monitor
// leaves the others whole (the desktop's single work-area rectangle cuts them all).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/displays.h"

namespace tumbleby::platform {

// A dock's reserved space as its _NET_WM_STRUT_PARTIAL gives it: the width of the band along
// each edge of the screen and, for each, the first and last row or column it spans. A plain
// _NET_WM_STRUT spans the whole edge (`whole_edges`).
struct Strut {
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    std::int64_t left_start_y = 0, left_end_y = 0, right_start_y = 0, right_end_y = 0;
    std::int64_t top_start_x = 0, top_end_x = 0, bottom_start_x = 0, bottom_end_x = 0;

    static Strut whole_edges(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom);
    bool operator==(const Strut&) const = default;
};

// The monitor's frame minus every band that overlaps it; the screen is the root window. A band
// that would leave nothing of the monitor is ignored (a dock that lies about its size).
PhysRect work_area_of(const PhysRect& monitor, std::int64_t screen_width, std::int64_t screen_height,
                      const std::vector<Strut>& struts);

// The work area of each monitor, in the order of `frames`. `desktop_area` is the window
// manager's one rectangle (_NET_WORKAREA): where it cuts an edge deeper than any dock's band
// does (space the manager keeps for a panel of its own, or margins), that cut is kept along the
// whole edge, as the manager asks.
std::vector<PhysRect> monitor_work_areas(const std::vector<PhysRect>& frames, std::int64_t screen_width,
                                         std::int64_t screen_height, std::vector<Strut> struts,
                                         const std::optional<PhysRect>& desktop_area);

}  // namespace tumbleby::platform
