// `SettingsPatch`, the argument "patch" of set_settings: a partial change of the settings.
// Every key is optional, and null means "no change" everywhere but "birthday", where null
// removes the stored birthday. Numbers are any JSON number, kept as doubles; the command
// clamps them.
#pragma once

#include "base/json/record.h"
#include "types/app_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tumbleby {

// Each shortcut is patched on its own: {"toggleMode": "X"} fills only `toggle_mode` and leaves the
// other two empty. An empty text still counts as a value, distinct from a missing key.
struct ShortcutsPatch {
    std::optional<std::string> toggle_mode;
    std::optional<std::string> toggle_hidden;
    std::optional<std::string> open_library;
};

// The two ends are separate optionals, so a patch may carry `from` without `to`; their order can
// then only be judged against the stored other end. Both are plain texts, with no format enforced
// by the type.
struct ActiveHoursPatch {
    std::optional<bool> enabled;
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// Shares its three key names with `BreakKindsPatch`, but holds numbers where that one holds on/off
// switches.
struct BreakIntervalsPatch {
    std::optional<double> stretch;
    std::optional<double> water;
    std::optional<double> eyes;
};

struct BreakKindsPatch {
    std::optional<bool> stretch;
    std::optional<bool> water;
    std::optional<bool> eyes;
};

// Patches nest, so presence has to be tested at every level: {"breakBuddy": {"kinds": {"water":
// false}}} fills `break_buddy`, `kinds` and `water`, while `stretch`, `eyes` and the other members
// here stay empty. A filled `water` holding false is a change, not an absence.
struct BreakBuddyPatch {
    std::optional<bool> enabled;
    // Being a double, it can carry a fraction or a negative number, such as 12.5 or -1, as far as
    // the command.
    std::optional<double> interval_min;
    std::optional<BreakKindsPatch> kinds;
    std::optional<BreakIntervalsPatch> intervals;
    std::optional<bool> quiet_when_busy;
    std::optional<ActiveHoursPatch> active_hours;
    // The optional wraps the whole list, so a patch cannot name a single day to add or drop, and
    // an empty list differs from a missing key. Unlike the other numbers here, the elements are
    // 8-bit integers, not doubles.
    std::optional<std::vector<std::uint8_t>> days;
    std::optional<double> snooze_min;
    std::optional<double> dismiss_sec;
    std::optional<bool> sound;
    std::optional<bool> notify_fallback;
};

// A default-constructed patch has every member empty and so asks for no change.
struct SettingsPatch {
    std::optional<std::string> theme;
    std::optional<bool> launch_at_startup;
    std::optional<double> fps_cap;
    std::optional<bool> battery_saver;
    std::optional<bool> hide_in_fullscreen;
    std::optional<bool> hide_in_meetings;
    std::optional<bool> hide_when_projecting;
    std::optional<bool> analytics_enabled;
    std::optional<std::string> api_base_url;
    std::optional<std::string> web_base_url;
    std::optional<bool> onboarding_done;
    std::optional<ShortcutsPatch> shortcuts;
    std::optional<std::string> locale;
    std::optional<bool> window_walking;
    std::optional<bool> character_interactions;
    std::optional<std::string> weather;
    std::optional<std::string> weather_intensity;
    std::optional<bool> weather_play;
    std::optional<BreakBuddyPatch> break_buddy;
    std::optional<bool> auto_update;
    std::optional<bool> announcements;
    std::optional<bool> pals_on_screen;
    std::optional<bool> pals_sound;
    // Missing: unchanged; null: remove the stored birthday; a value: replace it.
    std::optional<std::optional<MyBirthday>> birthday;
    // Separate from `birthday`, so sharing can be switched without sending the birthday again.
    std::optional<bool> birthday_share;
    // Carries a complete list, not additions: a present empty list is a value, unlike a missing
    // key.
    std::optional<std::vector<std::string>> unlocked_accessories;
};

}  // namespace tumbleby

namespace tumbleby::json {

// The tables tie JSON keys to members, so a new member needs an entry here as well as in its
// struct. Entries use `key`, not `required`, because a patch may leave out anything.
template <>
inline constexpr auto record_of<ShortcutsPatch> = record("ShortcutsPatch",
    key("toggleMode", &ShortcutsPatch::toggle_mode),
    key("toggleHidden", &ShortcutsPatch::toggle_hidden),
    key("openLibrary", &ShortcutsPatch::open_library));

template <>
inline constexpr auto record_of<ActiveHoursPatch> = record("ActiveHoursPatch",
    key("enabled", &ActiveHoursPatch::enabled),
    key("from", &ActiveHoursPatch::from),
    key("to", &ActiveHoursPatch::to));

template <>
inline constexpr auto record_of<BreakIntervalsPatch> = record("BreakIntervalsPatch",
    key("stretch", &BreakIntervalsPatch::stretch),
    key("water", &BreakIntervalsPatch::water),
    key("eyes", &BreakIntervalsPatch::eyes));

template <>
inline constexpr auto record_of<BreakKindsPatch> = record("BreakKindsPatch",
    key("stretch", &BreakKindsPatch::stretch),
    key("water", &BreakKindsPatch::water),
    key("eyes", &BreakKindsPatch::eyes));

// `kinds`, `intervals` and `activeHours` are records themselves; their tables stand above because
// a specialisation must be declared before its first use.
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

// `birthday` has an entry like the others; only its doubly optional member type leaves room to
// tell null from a missing key.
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
