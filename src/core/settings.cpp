/*
 * Applies a settings patch in two stages. First the patch is checked and clamped field by field on
 * a copy of the settings, which replaces the stored ones under the state lock only if no field is
 * refused. Then, with that lock released, the differences between old and new settings decide
 * which effects run: signing out, the login item, the analytics queue, shortcuts and theme. A save
 * and automatic hiding follow on every accepted patch.
 */
#include "core/settings.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/text.h"
#include "base/url/url.h"
#include "core/hub.h"
#include "core/input_hooks.h"

namespace tumbleby {

namespace {

bool one_of(std::string_view text, std::initializer_list<std::string_view> allowed) {
    return std::ranges::find(allowed, text) != allowed.end();
}

// Clamping comes before rounding, so with whole-number bounds the result stays in range and fits
// the unsigned type. With 20 to 120, 500 becomes 120, 22.5 becomes 23 and -3 becomes 20.
std::uint32_t clamp_round(double value, double low, double high) {
    return static_cast<std::uint32_t>(std::round(std::clamp(value, low, high)));
}

// An absent field leaves the target as it was, which is what lets a patch carry just the values
// that change.
template <typename T>
void replace(const std::optional<T>& given, T& target) {
    if (given) target = *given;
}

void clamp_into(const std::optional<double>& given, std::uint32_t& target, double low, double high) {
    if (given) target = clamp_round(*given, low, high);
}

// The result is a view into the caller's text and must not outlive it. A text made of slashes
// alone comes back empty.
std::string_view without_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

bool is_hat(std::string_view id) {
    return std::ranges::any_of(kHatIds, [&](const char* hat) { return id == hat; });
}

void apply_break_buddy(const BreakBuddyPatch& patch, BreakBuddy& buddy) {
    replace(patch.enabled, buddy.enabled);
    clamp_into(patch.interval_min, buddy.interval_min, 20, 120);
    replace(patch.quiet_when_busy, buddy.quiet_when_busy);
    if (patch.kinds) {
        replace(patch.kinds->stretch, buddy.kinds.stretch);
        replace(patch.kinds->water, buddy.kinds.water);
        replace(patch.kinds->eyes, buddy.kinds.eyes);
    }
    if (patch.intervals) {
        clamp_into(patch.intervals->stretch, buddy.intervals.stretch, 10, 180);
        clamp_into(patch.intervals->water, buddy.intervals.water, 10, 180);
        clamp_into(patch.intervals->eyes, buddy.intervals.eyes, 10, 180);
    }
    if (patch.active_hours) {
        replace(patch.active_hours->enabled, buddy.active_hours.enabled);
        // Each end of the range is judged on its own: an unreadable time keeps the old value
        // without refusing the patch, and the other end can still change.
        if (patch.active_hours->from && parse_hhmm(*patch.active_hours->from)) buddy.active_hours.from = *patch.active_hours->from;
        if (patch.active_hours->to && parse_hhmm(*patch.active_hours->to)) buddy.active_hours.to = *patch.active_hours->to;
    }
    if (patch.days) {
        auto days = clean_weekdays(*patch.days);
        // A list with nothing left after cleaning is ignored, so a patch cannot leave the schedule
        // without a day.
        if (!days.empty()) buddy.days = std::move(days);
    }
    clamp_into(patch.snooze_min, buddy.snooze_min, 1, 120);
    // Zero and below are stored as 0 instead of being raised to the lower bound: -5 gives 0, while
    // 3 gives 10 and 900 gives 600.
    if (patch.dismiss_sec) buddy.dismiss_sec = *patch.dismiss_sec <= 0 ? 0 : clamp_round(*patch.dismiss_sec, 10, 600);
    replace(patch.sound, buddy.sound);
    replace(patch.notify_fallback, buddy.notify_fallback);
}

// The fields in their fixed order; a rejection leaves the fields before it applied.
Status apply_patch(const SettingsPatch& patch, AppSettings& settings, int current_year) {
    // An unknown word is skipped silently and the old theme stays; the other word lists below
    // behave the same way. Only the birthday and the two base addresses can refuse a patch.
    if (patch.theme && one_of(*patch.theme, {"dark", "light", "system"})) settings.theme = *patch.theme;
    replace(patch.window_walking, settings.window_walking);
    replace(patch.character_interactions, settings.character_interactions);
    if (patch.weather && one_of(*patch.weather, {"off", "auto", "winter", "spring", "summer", "autumn"})) {
        settings.weather = *patch.weather;
    }
    if (patch.weather_intensity && one_of(*patch.weather_intensity, {"light", "normal", "heavy"})) {
        settings.weather_intensity = *patch.weather_intensity;
    }
    replace(patch.weather_play, settings.weather_play);
    replace(patch.auto_update, settings.auto_update);
    replace(patch.announcements, settings.announcements);
    replace(patch.pals_on_screen, settings.pals_on_screen);
    replace(patch.pals_sound, settings.pals_sound);
    // The given list replaces the stored one instead of adding to it. Unknown ids are dropped and
    // do not count towards the 16, but a repeated id is kept and does.
    if (patch.unlocked_accessories) {
        std::vector<std::string> kept;
        for (const auto& id : *patch.unlocked_accessories) {
            if (kept.size() == 16) break;
            if (is_hat(id)) kept.push_back(id);
        }
        settings.unlocked_accessories = std::move(kept);
    }
    if (patch.break_buddy) apply_break_buddy(*patch.break_buddy, settings.break_buddy);
    // Two levels of optional: an absent field changes nothing, a present but empty one clears the
    // birthday, and a present value has to pass validation.
    if (patch.birthday) {
        if (!patch.birthday->has_value()) {
            settings.birthday.reset();
        } else {
            auto cleaned = validate_birthday(**patch.birthday, current_year);
            if (!cleaned) return make_error(cleaned.error());
            settings.birthday = std::move(cleaned).value();
        }
    }
    replace(patch.birthday_share, settings.birthday_share);
    // Runs after both fields above, so sharing ends up off without a birthday, even when the same
    // patch asks for it.
    if (!settings.birthday) settings.birthday_share = false;
    if (patch.locale && one_of(*patch.locale, {"tr", "en"})) settings.locale = *patch.locale;
    // Snaps to the nearest of 15, 30 and 60; the limits are the midpoints, and a midpoint goes up.
    // So 22 gives 15, 22.5 gives 30 and 45 gives 60.
    if (patch.fps_cap) settings.fps_cap = *patch.fps_cap < 22.5 ? 15 : *patch.fps_cap < 45 ? 30 : 60;
    replace(patch.battery_saver, settings.battery_saver);
    replace(patch.hide_in_fullscreen, settings.hide_in_fullscreen);
    replace(patch.hide_in_meetings, settings.hide_in_meetings);
    if (patch.hide_when_projecting) {
        // Compared before the assignment below, since afterwards the two would be equal. Sending
        // the same value again keeps the list.
        if (*patch.hide_when_projecting != settings.hide_when_projecting) settings.mirror_ok.clear();
        settings.hide_when_projecting = *patch.hide_when_projecting;
    }
    replace(patch.analytics_enabled, settings.analytics_enabled);
    replace(patch.onboarding_done, settings.onboarding_done);
    if (patch.api_base_url) {
        // White space goes first, because a blank after the last slash would otherwise hide it:
        // "a/ " becomes "a/" and then "a".
        const std::string_view text = without_trailing_slashes(trim_white_space(*patch.api_base_url));
        if (!is_http_url(text)) return make_error("apiBaseUrl must be an http(s) URL");
        if (!is_official_api_host(text)) return make_error("apiBaseUrl must be the official Tumbleby API");
        // Kept as the parser wrote the URL it checked, so every later request is built from
        // exactly what passed the checks (tabs, line ends or "\" inside a text are read away
        // by the parser and would otherwise survive in the stored text).
        settings.api_base_url = std::string(without_trailing_slashes(url::parse(text)->href()));
    }
    if (patch.web_base_url) {
        const std::string_view text = trim_white_space(*patch.web_base_url);
        if (!is_http_url(text)) return make_error("webBaseUrl must be an http(s) URL");
        settings.web_base_url = std::string(without_trailing_slashes(text));
    }
    if (patch.shortcuts) {
        apply_short_text(patch.shortcuts->toggle_mode, settings.shortcuts.toggle_mode);
        apply_short_text(patch.shortcuts->toggle_hidden, settings.shortcuts.toggle_hidden);
        apply_short_text(patch.shortcuts->open_library, settings.shortcuts.open_library);
    }
    return {};
}

}  // namespace

void apply_short_text(const std::optional<std::string>& text, std::string& target) {
    if (!text) return;
    const std::string_view trimmed = trim_white_space(*text);
    // The limit counts bytes, not letters: 33 letters of two bytes each are 66 bytes and are
    // ignored.
    if (trimmed.empty() || trimmed.size() > 64) return;
    target = std::string(trimmed);
}

void apply_theme(App& app) {
    platform::Appearance* appearance = app.desktop().appearance;
    if (appearance == nullptr) return;
    // Copied out so that the state lock is free again before the toolkit is called.
    const std::string theme = core_state(app).lock_state()->settings.theme;
    appearance->set_color_scheme(theme == "dark"    ? platform::ColorScheme::dark
                                 : theme == "light" ? platform::ColorScheme::light
                                                    : platform::ColorScheme::system);
}

Result<bool> set_autostart(App& app, bool wanted) {
    platform::Autostart* autostart = app.desktop().autostart;
    if (autostart == nullptr) return make_error("launch at login is not available on this desktop");
    if (auto changed = autostart->set_enabled(wanted); !changed) return make_error(changed.error());
    // The system's own answer wins over the request; the wanted value stands in when reading it
    // back fails.
    return autostart->is_enabled().value_or(wanted);
}

Result<AppSettings> set_settings_body(App& app, const SettingsPatch& patch) {
    Core& core = core_state(app);
    const int current_year = app.clock().local_now().year;
    AppSettings previous;
    bool api_changed = false;
    bool shortcuts_changed = false;
    bool theme_changed = false;
    bool analytics_off = false;
    {
        auto state = core.lock_state();
        // Kept past the locked block, because the login item and its fallback value are compared
        // with it later.
        previous = state->settings;
        // Applied to a copy: a patch refused at any field changes nothing.
        AppSettings next = state->settings;
        if (auto applied = apply_patch(patch, next, current_year); !applied) return make_error(applied.error());
        state->settings = std::move(next);
        const AppSettings& now = state->settings;
        api_changed = now.api_base_url != previous.api_base_url;
        shortcuts_changed = !(now.shortcuts == previous.shortcuts);
        theme_changed = now.theme != previous.theme;
        analytics_off = previous.analytics_enabled && !now.analytics_enabled;
        // The account is reset under the same lock that stored the new address, so no reader of
        // the state sees the old account beside the new server. The raised revision marks the
        // change.
        if (api_changed) {
            state->account = AccountState{};
            state->account_rev += 1;
        }
    }
    if (api_changed) {
        core.request_save(store::StoreKey::account);
        app.pals_wake.signal();
    }
    // The login item is not part of the patch applied above, because its stored value depends on
    // what the system reports. The call is made without the state lock. A failure is logged and
    // keeps the previous value, and the command still succeeds.
    if (patch.launch_at_startup && *patch.launch_at_startup != previous.launch_at_startup) {
        bool stored = previous.launch_at_startup;
        if (auto result = set_autostart(app, *patch.launch_at_startup)) {
            stored = *result;
        } else {
            log("autostart: {}", result.error());
        }
        core.lock_state()->settings.launch_at_startup = stored;
    }
    if (analytics_off) {
        // Events still waiting are discarded when analytics is switched off, and the save carries
        // the emptied queue to disk.
        core.lock_analytics()->events.clear();
        core.request_save(store::StoreKey::analytics);
    }
    if (shortcuts_changed) register_shortcuts(app);
    // This takes the state lock itself, so it has to come after the locked block above has ended.
    if (theme_changed) apply_theme(app);
    core.request_save(store::StoreKey::settings);
    if (app.neighbours.apply_autohide) app.neighbours.apply_autohide(app, true);
    if (api_changed) push_library_state(app);
    // Read again instead of returning the copy from above, since the login item's state may have
    // been stored after it.
    return core.lock_state()->settings;
}

}  // namespace tumbleby
