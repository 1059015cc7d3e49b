/*
 * Cuts the bands that docks reserve out of each monitor's frame. `monitor_work_areas` first turns
 * whatever the desktop's own rectangle cuts beyond the docks into one more strut, then runs
 * `work_area_of` for each frame over the same list. The sums are done in 64 bits and narrowed only
 * for the result.
 */
#include "platform/work_areas.h"

#include <algorithm>
#include <limits>

namespace tumbleby::platform {

namespace {

constexpr std::int64_t kWholeEdge = std::numeric_limits<std::int32_t>::max();

// Whether the inclusive span [start, end] meets [from, from + length).
bool spans(std::int64_t start, std::int64_t end, std::int64_t from, std::int64_t length) {
    // Both ends of the span count, but `from + length` lies just outside: rows 0 to 1079 miss a
    // monitor that starts at 1080, rows 0 to 1080 meet it.
    return start <= end && start < from + length && end >= from;
}

}  // namespace

Strut Strut::whole_edges(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom) {
    return {left, right, top, bottom, 0, kWholeEdge, 0, kWholeEdge, 0, kWholeEdge, 0, kWholeEdge};
}

PhysRect work_area_of(const PhysRect& monitor, std::int64_t screen_width, std::int64_t screen_height,
                      const std::vector<Strut>& struts) {
    std::int64_t left = monitor.x;
    std::int64_t top = monitor.y;
    std::int64_t right = std::int64_t(monitor.x) + monitor.w;
    std::int64_t bottom = std::int64_t(monitor.y) + monitor.h;
    for (const Strut& s : struts) {
        std::int64_t l = left, t = top, r = right, b = bottom;
        // Strut widths are measured from the screen's edge, not the monitor's. With `max`, a 48
        // wide left band moves a monitor at x 0 to 48 and leaves one at x 1920 alone.
        if (s.left > 0 && spans(s.left_start_y, s.left_end_y, monitor.y, monitor.h)) l = std::max(l, s.left);
        if (s.right > 0 && spans(s.right_start_y, s.right_end_y, monitor.y, monitor.h)) {
            r = std::min(r, screen_width - s.right);
        }
        if (s.top > 0 && spans(s.top_start_x, s.top_end_x, monitor.x, monitor.w)) t = std::max(t, s.top);
        if (s.bottom > 0 && spans(s.bottom_start_x, s.bottom_end_x, monitor.x, monitor.w)) {
            b = std::min(b, screen_height - s.bottom);
        }
        // Drops this strut with all its edges but keeps the cuts of those before it, so the result
        // never becomes empty through a strut.
        if (r <= l || b <= t) continue;
        left = l, top = t, right = r, bottom = b;
    }
    return {std::int32_t(left), std::int32_t(top), std::int32_t(right - left), std::int32_t(bottom - top)};
}

std::vector<PhysRect> monitor_work_areas(const std::vector<PhysRect>& frames, std::int64_t screen_width,
                                         std::int64_t screen_height, std::vector<Strut> struts,
                                         const std::optional<PhysRect>& desktop_area) {
    if (desktop_area) {
        // The deepest band on each edge, whatever span it covers.
        std::int64_t left = 0, right = 0, top = 0, bottom = 0;
        for (const Strut& s : struts) {
            left = std::max(left, s.left);
            right = std::max(right, s.right);
            top = std::max(top, s.top);
            bottom = std::max(bottom, s.bottom);
        }
        const PhysRect& w = *desktop_area;
        const std::int64_t cut_left = w.x;
        const std::int64_t cut_top = w.y;
        const std::int64_t cut_right = screen_width - (std::int64_t(w.x) + w.w);
        const std::int64_t cut_bottom = screen_height - (std::int64_t(w.y) + w.h);
        // On a screen 1080 high, a desktop area with y 32 and height 1048 cuts 32 at the top and 0
        // at the bottom. Without a top dock that becomes a 32 deep strut; with a dock of 32 or
        // more it adds nothing, as the dock already accounts for it.
        const Strut unexplained = Strut::whole_edges(cut_left > left ? cut_left : 0, cut_right > right ? cut_right : 0,
                                                     cut_top > top ? cut_top : 0, cut_bottom > bottom ? cut_bottom : 0);
        if (unexplained != Strut::whole_edges(0, 0, 0, 0)) struts.push_back(unexplained);
    }
    std::vector<PhysRect> areas;
    areas.reserve(frames.size());
    for (const PhysRect& frame : frames) areas.push_back(work_area_of(frame, screen_width, screen_height, struts));
    return areas;
}

}  // namespace tumbleby::platform
