// The user settings of settings.json: `AppSettings` and its sub-records, their defaults, and
// how the file is read and written. Every key has a default; the member initialisers below
// are those defaults. Enumerations are kept as the texts the file holds (the load step
// repairs unknown ones).
#pragma once

#include "base/json/error.h"
#include "base/json/record.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tumbleby {

// The production origins of the web service and the web site, as built.
std::string_view production_api_base_url();
std::string_view production_web_base_url();

// Accelerator texts. At load a blank one is replaced by the default of the same field, while a
// text that is not blank is kept without a check of its form.
struct Shortcuts {
    std::string toggle_mode = "CommandOrControl+Alt+L";
    std::string toggle_hidden = "CommandOrControl+Alt+H";
    std::string open_library = "CommandOrControl+Alt+O";
    bool operator==(const Shortcuts&) const = default;
};

// The wallpaper scene on the desktop.
struct WallpaperPick {
    std::string id;
    bool cycle = false;
    std::string time;     // "auto" while cycling, else "dawn", "day", "sunset" or "night"
    std::string applied;  // the time of day whose picture was set last
    std::optional<std::uint32_t> v;  // version of the scene's pictures
    bool operator==(const WallpaperPick&) const = default;
};

// The user's own desktop picture, kept before a scene replaced it.
struct WallpaperOriginal {
    std::optional<std::string> path;
    std::optional<std::int32_t> position;
    std::vector<std::pair<std::string, std::string>> monitors;  // (screen, picture path)
    bool operator==(const WallpaperOriginal&) const = default;
};

// One switch per kind. The matching interval is a separate field in BreakIntervals, so switching a
// kind off does not lose its minutes.
struct BreakKinds {
    bool stretch = true;
    bool water = true;
    bool eyes = true;
    bool operator==(const BreakKinds&) const = default;
};

// Minutes between two reminders of each kind.
struct BreakIntervals {
    // The load step clamps each of the three to 10 through 180 on its own: 5 becomes 10 and 240
    // becomes 180.
    std::uint32_t stretch = 50;
    std::uint32_t water = 60;
    std::uint32_t eyes = 30;
    bool operator==(const BreakIntervals&) const = default;
};

// Both ends are texts that parse_hhmm must accept; one it rejects is replaced at load by the value
// below. That happens whether or not the hours are enabled.
struct ActiveHours {
    bool enabled = false;
    std::string from = "09:00";
    std::string to = "18:00";
    bool operator==(const ActiveHours&) const = default;
};

// The break reminder's settings. Their ranges are enforced by repair_loaded_settings at load, not
// by this type, so code that fills the record another way must keep them itself.
struct BreakBuddy {
    bool enabled = false;
    // 20 to 120 after loading, a narrower range than the intervals of the single kinds.
    std::uint32_t interval_min = 50;
    BreakKinds kinds;
    BreakIntervals intervals;
    bool quiet_when_busy = true;
    ActiveHours active_hours;
    // Not empty after loading: a list with no usable day is replaced by all seven.
    std::vector<std::uint8_t> days = {0, 1, 2, 3, 4, 5, 6};  // 0 Sunday … 6 Saturday
    // 1 to 120 after loading, so a stored 0 becomes 1.
    std::uint32_t snooze_min = 10;
    // Either 0 or 10 to 600 after loading. Zero passes the repair untouched, so readers must
    // handle it apart from the range.
    std::uint32_t dismiss_sec = 45;
    bool sound = true;
    bool notify_fallback = true;
    bool operator==(const BreakBuddy&) const = default;
};

// Month and day start at 0, which is no date. An unset birthday is expressed by the empty optional
// in AppSettings, not by a record of zeros.
struct MyBirthday {
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    // Optional, so a birthday can be kept with only its month and day.
    std::optional<std::int32_t> year;
    std::string name;
    bool operator==(const MyBirthday&) const = default;
};

// The whole of settings.json in memory. A new setting needs a member with an initialiser here and
// an entry in the record table at the end; without the entry it is neither read nor written. If
// only some values make sense, it also needs a rule in repair_loaded_settings.
struct AppSettings {
    // "dark", "light" or "system" after loading; any other text becomes "dark".
    std::string theme = "dark";
    // Zero means the theme has not been migrated yet. Fresh defaults carry it too, so their first
    // pass through the repair sets 1 and asks for a write.
    std::uint32_t theme_rev = 0;
    bool launch_at_startup = false;
    // After loading this is 15, 30 or 60: a stored 22 becomes 15, 23 becomes 30 and 46 becomes 60.
    std::uint32_t fps_cap = 30;
    bool battery_saver = true;
    bool hide_in_fullscreen = true;
    bool hide_in_meetings = true;
    bool hide_when_projecting = false;
    std::vector<std::string> mirror_ok;
    bool analytics_enabled = true;
    // Braces are needed because a std::string is not made implicitly from a string_view. At load,
    // an address whose host is not an official one falls back to this value.
    std::string api_base_url{production_api_base_url()};
    // Unlike the API address, this one is not held to official hosts at load; it must be an http
    // address and not the local development one.
    std::string web_base_url{production_web_base_url()};
    bool onboarding_done = false;
    Shortcuts shortcuts;
    // "tr" or "en" after loading; anything else becomes "tr".
    std::string locale = "tr";
    bool window_walking = true;
    bool character_interactions = true;
    // The load step does not check this text or the intensity below, so readers must cope with an
    // unknown value.
    std::string weather = "auto";
    std::string weather_intensity = "normal";
    bool weather_play = true;
    std::optional<WallpaperPick> wallpaper;
    std::optional<std::string> wallpaper_restore;
    std::optional<WallpaperOriginal> wallpaper_original;
    BreakBuddy break_buddy;
    bool auto_update = true;
    bool announcements = true;
    bool pals_on_screen = true;
    bool pals_sound = true;
    std::optional<MyBirthday> birthday;
    // Forced to false at load when there is no valid birthday, so true implies one is present from
    // then on.
    bool birthday_share = false;
    std::vector<std::string> unlocked_accessories;
    // Compares member by member, nested records included, so a field added above takes part
    // without further work.
    bool operator==(const AppSettings&) const = default;
};

// These return fresh copies of the initial values, which lets the load step restore a single field
// without resetting its neighbours.
AppSettings default_settings();
Shortcuts default_shortcuts();
BreakBuddy default_break_buddy();
ActiveHours default_active_hours();

// The text of settings.json (without a byte-order mark) as settings, or the reader's error.
json::Decoded<AppSettings> parse_app_settings(std::string_view text);

// The pretty form of settings.json.
std::string settings_text(const AppSettings& settings);

// Writes settings.json at `path` by settings.json.tmp and a rename; the error is the
// operating system's.
Status write_settings(const std::filesystem::path& path, const AppSettings& settings);

}  // namespace tumbleby

namespace tumbleby::json {

// Each entry ties a name in the file to a member. The name is the stored format: a member can be
// renamed freely, but changing the quoted text loses what existing files hold under the old one. A
// specialisation must also be declared before any code that would instantiate record_of for its
// type.
template <>
inline constexpr auto record_of<Shortcuts> = record("Shortcuts",
    key("toggleMode", &Shortcuts::toggle_mode),
    key("toggleHidden", &Shortcuts::toggle_hidden),
    key("openLibrary", &Shortcuts::open_library));

// Only the version is marked omit_empty; the other members have plain values that are always
// present.
template <>
inline constexpr auto record_of<WallpaperPick> = record("WallpaperPick",
    key("id", &WallpaperPick::id),
    key("cycle", &WallpaperPick::cycle),
    key("time", &WallpaperPick::time),
    key("applied", &WallpaperPick::applied),
    key("v", &WallpaperPick::v, omit_empty));

// All three are marked omit_empty, so a part that is not known leaves no key behind.
template <>
inline constexpr auto record_of<WallpaperOriginal> = record("WallpaperOriginal",
    key("path", &WallpaperOriginal::path, omit_empty),
    key("position", &WallpaperOriginal::position, omit_empty),
    key("monitors", &WallpaperOriginal::monitors, omit_empty));

template <>
inline constexpr auto record_of<BreakKinds> = record("BreakKinds",
    key("stretch", &BreakKinds::stretch),
    key("water", &BreakKinds::water),
    key("eyes", &BreakKinds::eyes));

template <>
inline constexpr auto record_of<BreakIntervals> = record("BreakIntervals",
    key("stretch", &BreakIntervals::stretch),
    key("water", &BreakIntervals::water),
    key("eyes", &BreakIntervals::eyes));

template <>
inline constexpr auto record_of<ActiveHours> = record("ActiveHours",
    key("enabled", &ActiveHours::enabled),
    key("from", &ActiveHours::from),
    key("to", &ActiveHours::to));

// The kinds, intervals and active hours are nested objects, described by their own tables above.
template <>
inline constexpr auto record_of<BreakBuddy> = record("BreakBuddy",
    key("enabled", &BreakBuddy::enabled),
    key("intervalMin", &BreakBuddy::interval_min),
    key("kinds", &BreakBuddy::kinds),
    key("intervals", &BreakBuddy::intervals),
    key("quietWhenBusy", &BreakBuddy::quiet_when_busy),
    key("activeHours", &BreakBuddy::active_hours),
    key("days", &BreakBuddy::days),
    key("snoozeMin", &BreakBuddy::snooze_min),
    key("dismissSec", &BreakBuddy::dismiss_sec),
    key("sound", &BreakBuddy::sound),
    key("notifyFallback", &BreakBuddy::notify_fallback));

template <>
inline constexpr auto record_of<MyBirthday> = record("MyBirthday",
    key("month", &MyBirthday::month),
    key("day", &MyBirthday::day),
    key("year", &MyBirthday::year),
    key("name", &MyBirthday::name));

// Each entry uses key, not required, so a file written before a setting existed still loads:
// without "fpsCap" the cap is 30. Only wallpaperOriginal is marked omit_empty; the other optional
// members, such as birthday, are not.
template <>
inline constexpr auto record_of<AppSettings> = record("AppSettings",
    key("theme", &AppSettings::theme),
    key("themeRev", &AppSettings::theme_rev),
    key("launchAtStartup", &AppSettings::launch_at_startup),
    key("fpsCap", &AppSettings::fps_cap),
    key("batterySaver", &AppSettings::battery_saver),
    key("hideInFullscreen", &AppSettings::hide_in_fullscreen),
    key("hideInMeetings", &AppSettings::hide_in_meetings),
    key("hideWhenProjecting", &AppSettings::hide_when_projecting),
    key("mirrorOk", &AppSettings::mirror_ok),
    key("analyticsEnabled", &AppSettings::analytics_enabled),
    key("apiBaseUrl", &AppSettings::api_base_url),
    key("webBaseUrl", &AppSettings::web_base_url),
    key("onboardingDone", &AppSettings::onboarding_done),
    key("shortcuts", &AppSettings::shortcuts),
    key("locale", &AppSettings::locale),
    key("windowWalking", &AppSettings::window_walking),
    key("characterInteractions", &AppSettings::character_interactions),
    key("weather", &AppSettings::weather),
    key("weatherIntensity", &AppSettings::weather_intensity),
    key("weatherPlay", &AppSettings::weather_play),
    key("wallpaper", &AppSettings::wallpaper),
    key("wallpaperRestore", &AppSettings::wallpaper_restore),
    key("wallpaperOriginal", &AppSettings::wallpaper_original, omit_empty),
    key("breakBuddy", &AppSettings::break_buddy),
    key("autoUpdate", &AppSettings::auto_update),
    key("announcements", &AppSettings::announcements),
    key("palsOnScreen", &AppSettings::pals_on_screen),
    key("palsSound", &AppSettings::pals_sound),
    key("birthday", &AppSettings::birthday),
    key("birthdayShare", &AppSettings::birthday_share),
    key("unlockedAccessories", &AppSettings::unlocked_accessories));

}  // namespace tumbleby::json
