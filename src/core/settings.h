// Settings changes: the patch the library page sends, its checks and clamps, and what an
// accepted change implies (signing out on a new API server, the login item, the analytics
// queue, the shortcuts, a save, automatic hiding and every window refreshed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"
#include "core/app.h"
#include "types/app_settings.h"

namespace tumbleby {

struct ShortcutsPatch {
    std::optional<std::string> toggle_mode, toggle_hidden, open_library;
};
struct BreakKindsPatch {
    std::optional<bool> stretch, water, eyes;
};
struct BreakIntervalsPatch {
    std::optional<double> stretch, water, eyes;
};
struct ActiveHoursPatch {
    std::optional<bool> enabled;
    std::optional<std::string> from, to;
};
struct BreakBuddyPatch {
    std::optional<bool> enabled;
    std::optional<double> interval_min;
    std::optional<BreakKindsPatch> kinds;
    std::optional<BreakIntervalsPatch> intervals;
    std::optional<bool> quiet_when_busy;
    std::optional<ActiveHoursPatch> active_hours;
    std::optional<std::vector<std::uint8_t>> days;
    std::optional<double> snooze_min, dismiss_sec;
    std::optional<bool> sound, notify_fallback;
};

struct SettingsPatch {
    std::optional<std::string> theme;
    std::optional<bool> launch_at_startup;
    std::optional<double> fps_cap;
    std::optional<bool> battery_saver, hide_in_fullscreen, hide_in_meetings, hide_when_projecting, analytics_enabled;
    std::optional<std::string> api_base_url, web_base_url;
    std::optional<bool> onboarding_done;
    std::optional<ShortcutsPatch> shortcuts;
    std::optional<std::string> locale;
    std::optional<bool> window_walking, character_interactions;
    std::optional<std::string> weather, weather_intensity;
    std::optional<bool> weather_play;
    std::optional<BreakBuddyPatch> break_buddy;
    std::optional<bool> auto_update, announcements, pals_on_screen, pals_sound;
    // Absent: unchanged; null: removed; a birthday: replaced after the checks.
    std::optional<std::optional<MyBirthday>> birthday;
    std::optional<bool> birthday_share;
    std::optional<std::vector<std::string>> unlocked_accessories;
};

// The built-in hats; only "crown" is locked.
inline constexpr const char* kHatIds[] = {"santa-hat",   "snow-beanie",  "party-cone", "reindeer-antlers",
                                          "sakura-crown", "straw-hat", "autumn-beret", "crown"};

// The whole command body; the new settings or one of the rejection texts.
Result<AppSettings> set_settings_body(App& app, const SettingsPatch& patch);

Result<MyBirthday> validate_birthday(const MyBirthday& birthday, int current_year);
bool is_http_url(std::string_view text);
bool is_official_api_host(std::string_view text);
void apply_short_text(const std::optional<std::string>& text, std::string& target);
std::vector<std::uint8_t> clean_weekdays(std::vector<std::uint8_t> days);
// Minutes of the day of "HH:MM" (trimmed; a leading "+" allowed), or none.
std::optional<int> parse_hhmm(std::string_view text);

// The account command: replaces the account, counts the revision, saves at once, tells the
// library page and wakes the social inbox loop.
void set_account(App& app, AccountState account);

// Registers or removes the login item; the state read back afterwards.
Result<bool> set_autostart(App& app, bool wanted);

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<ShortcutsPatch> = record("ShortcutsPatch",
    key("toggleMode", &ShortcutsPatch::toggle_mode),
    key("toggleHidden", &ShortcutsPatch::toggle_hidden),
    key("openLibrary", &ShortcutsPatch::open_library));

template <>
inline constexpr auto record_of<BreakKindsPatch> = record("BreakKindsPatch",
    key("stretch", &BreakKindsPatch::stretch),
    key("water", &BreakKindsPatch::water),
    key("eyes", &BreakKindsPatch::eyes));

template <>
inline constexpr auto record_of<BreakIntervalsPatch> = record("BreakIntervalsPatch",
    key("stretch", &BreakIntervalsPatch::stretch),
    key("water", &BreakIntervalsPatch::water),
    key("eyes", &BreakIntervalsPatch::eyes));

template <>
inline constexpr auto record_of<ActiveHoursPatch> = record("ActiveHoursPatch",
    key("enabled", &ActiveHoursPatch::enabled),
    key("from", &ActiveHoursPatch::from),
    key("to", &ActiveHoursPatch::to));

template <>
inline constexpr auto record_of<BreakBuddyPatch> = record("BreakBuddyPatch",
    key("enabled", &BreakBuddyPatch::enabled),
    key("intervalMin", &BreakBuddyPatch::interval_min),
    key("kinds", &BreakBuddyPatch::kinds),
    key("intervals", &BreakBuddyPatch::intervals),
    key("quietWhenBusy", &BreakBuddyPatch::quiet_when_busy),
    key("activeHours", &BreakBuddyPatch::active_hours),
    key("days", &BreakBuddyPatch::days),
    key("snoozeMin", &BreakBuddyPatch::snooze_min),
    key("dismissSec", &BreakBuddyPatch::dismiss_sec),
    key("sound", &BreakBuddyPatch::sound),
    key("notifyFallback", &BreakBuddyPatch::notify_fallback));

template <>
inline constexpr auto record_of<SettingsPatch> = record("SettingsPatch",
    key("theme", &SettingsPatch::theme),
    key("launchAtStartup", &SettingsPatch::launch_at_startup),
    key("fpsCap", &SettingsPatch::fps_cap),
    key("batterySaver", &SettingsPatch::battery_saver),
    key("hideInFullscreen", &SettingsPatch::hide_in_fullscreen),
    key("hideInMeetings", &SettingsPatch::hide_in_meetings),
    key("hideWhenProjecting", &SettingsPatch::hide_when_projecting),
    key("analyticsEnabled", &SettingsPatch::analytics_enabled),
    key("apiBaseUrl", &SettingsPatch::api_base_url),
    key("webBaseUrl", &SettingsPatch::web_base_url),
    key("onboardingDone", &SettingsPatch::onboarding_done),
    key("shortcuts", &SettingsPatch::shortcuts),
    key("locale", &SettingsPatch::locale),
    key("windowWalking", &SettingsPatch::window_walking),
    key("characterInteractions", &SettingsPatch::character_interactions),
    key("weather", &SettingsPatch::weather),
    key("weatherIntensity", &SettingsPatch::weather_intensity),
    key("weatherPlay", &SettingsPatch::weather_play),
    key("breakBuddy", &SettingsPatch::break_buddy),
    key("autoUpdate", &SettingsPatch::auto_update),
    key("announcements", &SettingsPatch::announcements),
    key("palsOnScreen", &SettingsPatch::pals_on_screen),
    key("palsSound", &SettingsPatch::pals_sound),
    key("birthday", &SettingsPatch::birthday),
    key("birthdayShare", &SettingsPatch::birthday_share),
    key("unlockedAccessories", &SettingsPatch::unlocked_accessories));

}  // namespace tumbleby::json
