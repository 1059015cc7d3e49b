// The window tracker's geometry: other windows' top edges cut into walkable platforms where
// no window in front covers them, and both lists converted to one stage's points as the JSON
// texts of "tumbleby://platforms" and "tumbleby://window-rects".
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"
#include "stage/geometry.h"

namespace tumbleby::stage {

struct Obstacle {
    std::uint32_t number = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool may_carry = false;  // an ordinary window at least 120 points wide
};

struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

struct TrackedWindows {
    std::vector<Obstacle> obstacles;  // front to back
    std::vector<Box> ordinary;        // layer-0 windows, front to back
};

// Keeps the windows that count: not a stage window (`stage_numbers`), layer 0..19, visible, at
// least 40 × 20; of this process only ordinary windows, and of those a window exactly the size
// of a screen's work area only when it is one of `ordinary_numbers` (the library window, which
// may be maximised): any other such window is taken for a stage whose number is not known yet.
TrackedWindows track_windows(const std::vector<platform::DesktopWindow>& windows,
                             const std::set<std::uint64_t>& stage_numbers,
                             const std::set<std::uint64_t>& ordinary_numbers, std::int32_t own_pid,
                             const std::vector<PhysRect>& work_areas);

struct Platform {
    std::string id;
    std::int32_t left = 0, right = 0, top = 0, wx = 0;
    bool operator==(const Platform&) const = default;
};

// The visible parts, 60 points or longer, of every carrying window's top edge.
std::vector<Platform> cut_platforms(const std::vector<Obstacle>& obstacles);

// [{"id","x","y","width","wx"}, ...] in the stage's points.
std::string platforms_json(const std::vector<Platform>& platforms, const PhysRect& stage, double scale);
// [[x, y, width, height], ...] of the ordinary windows clipped to the stage.
std::string window_rects_json(const std::vector<Box>& ordinary, const PhysRect& stage, double scale);

}  // namespace tumbleby::stage
