/*
 * Rewrites freshly loaded settings in place, one rule after another. Order matters for the
 * addresses: local development ones are replaced first, then those that are not http, then slashes
 * are stripped, and the API host is judged last. The theme migration comes at the end and
 * overrides the theme check at the top.
 */
#include "store/settings_repair.h"

#include "base/text.h"
#include "checks/checks.h"

#include <algorithm>
#include <cstdint>

namespace tumbleby::store {

namespace {

constexpr std::uint16_t kLocalApiPort = 4000;
constexpr std::uint16_t kLocalWebPort = 5173;

void clamp(std::uint32_t& value, std::uint32_t low, std::uint32_t high) {
    value = std::clamp(value, low, high);
}

void strip_trailing_slashes(std::string& text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
}

void default_when_blank(std::string& accelerator, const std::string& fallback) {
    if (trim_white_space(accelerator).empty()) accelerator = fallback;
}

}  // namespace

bool repair_loaded_settings(AppSettings& s, int current_year) {
    if (s.theme != "dark" && s.theme != "light" && s.theme != "system") s.theme = "dark";
    if (s.locale != "tr" && s.locale != "en") s.locale = "tr";

    BreakBuddy& buddy = s.break_buddy;
    clamp(buddy.interval_min, 20, 120);
    clamp(buddy.intervals.stretch, 10, 180);
    clamp(buddy.intervals.water, 10, 180);
    clamp(buddy.intervals.eyes, 10, 180);
    const ActiveHours hour_defaults = default_active_hours();
    // Each end is repaired on its own, so a bad "to" leaves a good "from" as the user set it.
    if (!parse_hhmm(buddy.active_hours.from)) buddy.active_hours.from = hour_defaults.from;
    if (!parse_hhmm(buddy.active_hours.to)) buddy.active_hours.to = hour_defaults.to;
    buddy.days = clean_weekdays(buddy.days);
    // Runs after the cleaning, so a list left with no valid day also becomes the whole week.
    if (buddy.days.empty()) buddy.days = {0, 1, 2, 3, 4, 5, 6};
    clamp(buddy.snooze_min, 1, 120);
    // Zero is kept as a value of its own; any other number is clamped, so 5 becomes 10 and 700
    // becomes 600.
    if (buddy.dismiss_sec != 0) clamp(buddy.dismiss_sec, 10, 600);

    if (s.birthday) {
        auto checked = validate_birthday(*s.birthday, current_year);
        if (checked) {
            s.birthday = *checked;
        } else {
            s.birthday.reset();
        }
    }
    // Covers both a birthday that was never set and one just dropped as invalid.
    if (!s.birthday) s.birthday_share = false;

    const AppSettings defaults = default_settings();
    if (is_local_dev_url(s.api_base_url, kLocalApiPort)) s.api_base_url = defaults.api_base_url;
    if (is_local_dev_url(s.web_base_url, kLocalWebPort)) s.web_base_url = defaults.web_base_url;

    // The thresholds are on the stored whole number: 45 gives 30, not 60.
    s.fps_cap = s.fps_cap < 23 ? 15 : s.fps_cap <= 45 ? 30 : 60;

    if (!is_http_url(s.api_base_url)) s.api_base_url = defaults.api_base_url;
    if (!is_http_url(s.web_base_url)) s.web_base_url = defaults.web_base_url;
    strip_trailing_slashes(s.api_base_url);
    strip_trailing_slashes(s.web_base_url);
    if (!is_official_api_host(s.api_base_url)) s.api_base_url = defaults.api_base_url;

    default_when_blank(s.shortcuts.toggle_mode, defaults.shortcuts.toggle_mode);
    default_when_blank(s.shortcuts.toggle_hidden, defaults.shortcuts.toggle_hidden);
    default_when_blank(s.shortcuts.open_library, defaults.shortcuts.open_library);

    // Zero is also the member's default. A stored "light" with revision 0 becomes "dark" once;
    // later loads see 1 and keep the choice.
    if (s.theme_rev == 0) {
        s.theme = "dark";
        s.theme_rev = 1;
        return true;
    }
    // The other repairs are not reported, even when they changed a value.
    return false;
}

}  // namespace tumbleby::store
