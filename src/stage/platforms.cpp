/*
 * Turns the desktop's window list into the ledges and rectangles a stage page receives as JSON.
 * track_windows() filters the windows once into obstacles and ordinary boxes, and cut_platforms()
 * keeps the uncovered pieces of their top edges. Both work in desktop coordinates, so one result
 * can serve several stages; the two JSON functions then clip it to one stage and convert it to
 * that stage's points. The list must run from front to back, since an earlier entry is taken to
 * cover a later one.
 */
#include "stage/platforms.h"

#include <algorithm>

#include "base/json/writer.h"

namespace tumbleby::stage {

namespace {

// Zero, negative and NaN scales all become 1, so the divisions below stay defined.
double scale_or_one(double scale) { return scale > 0 ? scale : 1.0; }

// Whole stage points, written as floating-point JSON numbers.
void put_points(json::CompactWriter& writer, double value) { writer.floating(double(round_to_i64(value))); }

}  // namespace

TrackedWindows track_windows(const std::vector<platform::DesktopWindow>& windows,
                             const std::set<std::uint64_t>& stage_numbers,
                             const std::set<std::uint64_t>& ordinary_numbers, std::int32_t own_pid,
                             const std::vector<PhysRect>& work_areas) {
    TrackedWindows tracked;
    for (const auto& window : windows) {
        // Kept as an obstacle, a stage window would cut away the edges behind it.
        if (stage_numbers.contains(window.number)) continue;
        if (window.layer < 0 || window.layer > 19) continue;
        if (!(window.alpha > 0)) continue;
        // Rounding comes first, so the size limits and the work-area comparison see whole pixels.
        const PhysRect r{round_to_i32(window.x), round_to_i32(window.y), round_to_i32(window.width),
                         round_to_i32(window.height)};
        if (r.w < 40 || r.h < 20) continue;
        if (own_pid != 0 && window.pid == own_pid) {
            if (window.layer != 0) continue;
            // An own window that exactly fills a work area is dropped unless its number is listed
            // as ordinary.
            if (!ordinary_numbers.contains(window.number) && std::ranges::find(work_areas, r) != work_areas.end()) continue;
        }
        // The sum is made in 64 bits and capped, so a far-off or huge window cannot overflow.
        const std::int32_t right = std::int32_t(std::min<std::int64_t>(std::int64_t(r.x) + r.w, INT32_MAX));
        const std::int32_t bottom = std::int32_t(std::min<std::int64_t>(std::int64_t(r.y) + r.h, INT32_MAX));
        // A narrow or higher-layer window still hides edges behind it, but carries no platform
        // itself.
        tracked.obstacles.push_back({window.number, r.x, r.y, right, bottom, window.layer == 0 && r.w >= 120});
        if (window.layer == 0) tracked.ordinary.push_back({r.x, r.y, right, bottom});
    }
    return tracked;
}

std::vector<Platform> cut_platforms(const std::vector<Obstacle>& obstacles) {
    std::vector<Platform> platforms;
    std::vector<std::pair<std::int32_t, std::int32_t>> segments;
    std::vector<std::pair<std::int32_t, std::int32_t>> cut;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const Obstacle& window = obstacles[i];
        if (!window.may_carry) continue;
        const std::int64_t edge = window.top;
        segments.assign(1, {window.left, window.right});
        for (std::size_t j = 0; j < i && !segments.empty(); ++j) {
            const Obstacle& front = obstacles[j];
            // The front window must reach the edge within a small tolerance: for an edge at 500, a
            // top of 502 still cuts and 503 does not; a bottom of 493 cuts and 492 does not.
            if (!(front.top <= edge + 2 && front.bottom > edge - 8)) continue;
            cut.clear();
            for (const auto& [left, right] : segments) {
                if (front.right <= left || front.left >= right) {
                    cut.emplace_back(left, right);
                    continue;
                }
                // Cutting 300–500 out of 100–900 leaves 100–300 and 500–900; a front window that
                // spans the segment leaves nothing.
                if (front.left > left) cut.emplace_back(left, front.left);
                if (front.right < right) cut.emplace_back(front.right, right);
            }
            segments.swap(cut);
        }
        int emitted = 0;
        for (const auto& [left, right] : segments) {
            if (std::int64_t(right) - left < 60) continue;
            std::string id = std::to_string(window.number);
            // Only pieces that are kept count: window 42 gives "42", then "42:1". An id can
            // therefore move to another piece when the covering changes.
            if (emitted > 0) id += ":" + std::to_string(emitted);
            ++emitted;
            platforms.push_back({std::move(id), left, right, window.top, window.left});
        }
    }
    return platforms;
}

std::string platforms_json(const std::vector<Platform>& platforms, const PhysRect& stage, double scale) {
    const double s = scale_or_one(scale);
    const std::int64_t sx = stage.x, sy = stage.y, sright = sx + stage.w, sbottom = sy + stage.h;
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_array();
    for (const auto& platform : platforms) {
        if (!(sy < platform.top && platform.top < sbottom)) continue;
        const std::int64_t left = std::max<std::int64_t>(platform.left, sx);
        // Negative when the platform lies beside the stage, which the width test also rejects.
        const std::int64_t visible = std::min<std::int64_t>(platform.right, sright) - left;
        if (visible < 60) continue;
        writer.begin_object();
        writer.key("id");
        writer.string(platform.id);
        writer.key("x");
        put_points(writer, double(left - sx) / s);
        writer.key("y");
        put_points(writer, double(platform.top - sy) / s);
        writer.key("width");
        put_points(writer, double(visible) / s);
        writer.key("wx");
        // Measured from the window's uncut left edge, so it can be negative: with the stage at
        // 1000, scale 2 and a platform of 900–1400 starting at its window's edge, x is 0, width
        // 200 and wx -50.
        put_points(writer, double(platform.wx - sx) / s);
        writer.end_object();
    }
    writer.end_array();
    return out;
}

// Boxes are clipped to the stage but not to each other, so overlapping windows are both written in
// full.
std::string window_rects_json(const std::vector<Box>& ordinary, const PhysRect& stage, double scale) {
    const double s = scale_or_one(scale);
    const std::int64_t sx = stage.x, sy = stage.y, sright = sx + stage.w, sbottom = sy + stage.h;
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_array();
    for (const auto& box : ordinary) {
        const std::int64_t left = std::max<std::int64_t>(box.left, sx);
        const std::int64_t top = std::max<std::int64_t>(box.top, sy);
        const std::int64_t right = std::min<std::int64_t>(box.right, sright);
        const std::int64_t bottom = std::min<std::int64_t>(box.bottom, sbottom);
        // A box outside the stage gives a negative extent and is dropped here too.
        if (right - left < 20 || bottom - top < 20) continue;
        writer.begin_array();
        put_points(writer, double(left - sx) / s);
        put_points(writer, double(top - sy) / s);
        put_points(writer, double(right - left) / s);
        put_points(writer, double(bottom - top) / s);
        writer.end_array();
    }
    writer.end_array();
    return out;
}

}  // namespace tumbleby::stage
