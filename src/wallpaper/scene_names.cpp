/*
 * Checks scene ids and times of day, turns a clock reading into a time of day and builds picture
 * addresses, with no state kept.
 */
#include "wallpaper/scene_names.h"

#include <algorithm>

#include <fmt/format.h>

namespace tumbleby::wallpaper {

bool is_scene_id(std::string_view id) {
    // The narrow alphabet matters because wallpaper_image_url inserts the id unescaped: no "/",
    // "?" or "." can get into the address.
    return !id.empty() && id.size() <= 40 && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool is_time_of_day(std::string_view text) { return std::ranges::find(kTimesOfDay, text) != kTimesOfDay.end(); }

std::string_view time_of_day(int minutes) {
    // Each range excludes its end: 479 is "dawn", 480 is "day", 1170 is "night".
    if (minutes >= 300 && minutes < 480) return "dawn";
    if (minutes >= 480 && minutes < 1020) return "day";
    if (minutes >= 1020 && minutes < 1170) return "sunset";
    return "night";
}

std::string_view time_of_day_now(const Clock& clock) {
    const LocalTime now = clock.local_now();
    // At 17:29 this gives 17 * 60 + 29 = 1049, "sunset".
    return time_of_day(now.hour * 60 + now.minute);
}

std::string wallpaper_image_url(std::string_view base, std::string_view id, std::string_view time,
                                std::optional<std::uint32_t> v) {
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string url = fmt::format("{}/wallpapers/{}-{}.jpg", base, id, time);
    if (v) url += fmt::format("?v={}", *v);
    return url;
}

}  // namespace tumbleby::wallpaper
