// How wallpaper scenes are named: scene ids, the four times of day and the address of a
// scene's picture at one of them. Pure; the cache pruner uses it too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace tumbleby::wallpaper {

// In the order of the day, which is also the order the prefetch walks.
inline constexpr std::array<std::string_view, 4> kTimesOfDay = {"dawn", "day", "sunset", "night"};

// 1 to 40 characters, each "a" to "z", "0" to "9" or "-".
bool is_scene_id(std::string_view id);
bool is_time_of_day(std::string_view text);

// By local minutes since midnight: dawn 05:00-07:59, day 08:00-16:59, sunset 17:00-19:29,
// night the rest.
std::string_view time_of_day(int minutes_since_midnight);
std::string_view time_of_day_now(const Clock& clock);

// The base without trailing "/", "/wallpapers/", id, "-", time, ".jpg" and, with a version,
// "?v=" and the version.
std::string wallpaper_image_url(std::string_view base, std::string_view id, std::string_view time,
                                std::optional<std::uint32_t> v);

}  // namespace tumbleby::wallpaper
