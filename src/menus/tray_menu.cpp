/*
 * Turns the state into the tray's menu and tooltip and brings both to the icon. A refresh first
 * builds the menu, which takes the state lock for itself, then locks again to work out the
 * tooltip, and posts the two to the main thread, where the icon is touched. The menu and the
 * tooltip pick the auto-hide reason with the same helper, so they rank the reasons alike. Labels
 * and items are put together from copies, after the lock is released.
 */
#include "menus/tray_menu.h"

#include <algorithm>

#include "base/log.h"
#include "birthdays/birthdays.h"
#include "platform/accelerator.h"
#include "stage/weather.h"

namespace tumbleby::menus {

namespace {

using platform::MenuItem;

// The first reason, in priority order, that applies and was not overridden.
std::optional<AutoHideReason> shown_reason(const AutoHideState& state) {
    // The order of this list is the priority. With a meeting and a fullscreen app both active and
    // the meeting overridden, the result is fullscreen.
    for (AutoHideReason reason : {AutoHideReason::meeting, AutoHideReason::projecting, AutoHideReason::fullscreen}) {
        const bool active = std::ranges::find(state.active, reason) != state.active.end();
        const bool overridden = std::ranges::find(state.overridden, reason) != state.overridden.end();
        if (active && !overridden) return reason;
    }
    return std::nullopt;
}

std::string_view reason_text(AutoHideReason reason, bool english) {
    switch (reason) {
        case AutoHideReason::meeting: return english ? "You're in a meeting" : "Toplantıdasın";
        case AutoHideReason::projecting: return english ? "Your screen is projected" : "Ekranın yansıtılıyor";
        // Leaves the switch for the return at the end, so the function has a text to return on
        // every path.
        case AutoHideReason::fullscreen: break;
    }
    return english ? "A fullscreen app is open" : "Tam ekran uygulama açık";
}

// "off" gives none; a season's name gives that season; anything else winter in its weeks.
std::optional<std::string> season_for(const std::string& kind, const CivilTime& today) {
    if (kind == "off") return std::nullopt;
    // A named season wins over the calendar: "summer" gives summer in January too. The date
    // matters only to the kinds that get past this line.
    if (kind == "winter" || kind == "spring" || kind == "summer" || kind == "autumn") return kind;
    if (stage::weather_season_active(kind, today)) return std::string("winter");
    return std::nullopt;
}

std::string_view weather_label(const std::optional<std::string>& season, bool english) {
    if (season == "spring") return english ? "Let the Sakura Fall 🌸" : "Sakura Yağsın 🌸";
    if (season == "summer") return english ? "Bring On Summer ☀️" : "Yaz Gelsin ☀️";
    if (season == "autumn") return english ? "Let the Leaves Fall 🍂" : "Yapraklar Dökülsün 🍂";
    // No season lands here as well as winter, so the unchecked item offers snow.
    return english ? "Let It Snow ❄️" : "Kar Yağsın ❄️";
}

// An accelerator the menu cannot show is left off; the item stays.
MenuItem with_accelerator(MenuItem item, const std::string& accelerator) {
    // The parse serves only as a test; the item keeps the text as it was given.
    if (platform::parse_accelerator(accelerator)) item.accelerator = accelerator;
    return item;
}

}  // namespace

std::string tray_tooltip(const AutoHideState& state, bool english, bool compositor_missing, bool stage_pages_failed) {
    // Only one message fits, so the order decides: a missing compositor hides the news of failed
    // pages, and either hides the auto-hide reason.
    if (compositor_missing) {
        return english ? "Tumbleby · Characters need a compositing manager to be shown"
                       : "Tumbleby · Karakterlerin görünmesi için bir birleştirici (compositor) gerekli";
    }
    if (stage_pages_failed) return english ? "Tumbleby · The characters could not be shown" : "Tumbleby · Karakterler gösterilemedi";
    // Each case returns, so the meeting override further down is told only when no reason is
    // shown. With the meeting overridden and a fullscreen app active, the tooltip speaks of
    // fullscreen.
    if (const auto reason = shown_reason(state)) {
        switch (*reason) {
            case AutoHideReason::meeting:
                return english ? "Tumbleby · Hidden during a meeting" : "Tumbleby · Toplantı sırasında gizlendi";
            case AutoHideReason::projecting:
                return english ? "Tumbleby · Hidden while projecting" : "Tumbleby · Ekran yansıtılırken gizlendi";
            case AutoHideReason::fullscreen:
                return english ? "Tumbleby · Hidden during fullscreen" : "Tumbleby · Tam ekranda gizlendi";
        }
    }
    // X11 cannot keep a window out of screen captures, so the tooltip makes no such promise.
    if (std::ranges::find(state.overridden, AutoHideReason::meeting) != state.overridden.end()) {
        return english ? "Tumbleby · Shown in your meeting" : "Tumbleby · Toplantıda gösteriliyor";
    }
    return "Tumbleby";
}

Result<platform::Menu> build_tray_menu(App& app) {
    std::optional<AutoHideReason> reason;
    std::string mode;
    bool hidden = false;
    bool paused = false;
    size_t placed = 0;
    Shortcuts shortcuts;
    bool english = false;
    bool autostart = false;
    std::optional<std::string> season;
    bool weather_enabled = true;
    bool birthday = false;
    // Read once and used for both the season and the birthday, so the two cannot fall on different
    // days around midnight.
    const LocalTime today = app.clock().time_zone().to_local(app.clock().wall_now());
    {
        auto state = core_state(app).lock_state();
        reason = shown_reason(state->auto_hide);
        mode = state->overlays.mode;
        hidden = state->manual_hidden;
        paused = state->overlays.all_paused;
        placed = state->overlays.overlays.size();
        shortcuts = state->settings.shortcuts;
        english = state->settings.locale == "en";
        autostart = state->settings.launch_at_startup;
        season = season_for(stage::weather_kind(*state), today);
        const auto flag = state->flags.find("weather_enabled");
        // A flag that is not there counts as on; only a stored false greys the weather item out.
        weather_enabled = flag == state->flags.end() || flag->second;
        birthday = birthdays::is_birthday_today(state->settings.birthday, today);
    }
    std::vector<MenuItem> items;
    items.push_back(with_accelerator(platform::menu_item("tray|open", english ? "Open Tumbleby" : "Tumbleby'ı Aç"),
                                     shortcuts.open_library));
    items.push_back(platform::menu_item("tray|reminders", english ? "Reminders…" : "Hatırlatıcılar…"));
    items.push_back(platform::separator());
    // Both mode items carry the same accelerator because one shortcut switches between them. The
    // check mark follows the mode's name, and a mode that is neither leaves both unchecked.
    items.push_back(with_accelerator(
        platform::check_item("tray|edit", english ? "Edit Mode" : "Düzenleme Modu", mode == "edit"), shortcuts.toggle_mode));
    items.push_back(with_accelerator(
        platform::check_item("tray|play", english ? "Play Mode" : "Oyun Modu", mode == "play"), shortcuts.toggle_mode));
    const std::string_view hide_label =
        hidden ? (english ? "Show All" : "Tümünü Göster") : (english ? "Hide All" : "Tümünü Gizle");
    items.push_back(with_accelerator(platform::menu_item("tray|hide", std::string(hide_label)), shortcuts.toggle_hidden));
    const std::string_view pause_label =
        paused ? (english ? "Resume All" : "Devam Ettir") : (english ? "Pause All" : "Tümünü Duraklat");
    items.push_back(platform::menu_item("tray|pause", std::string(pause_label)));
    // The check mark says whether a season is on, the last argument whether the item can be
    // clicked.
    items.push_back(platform::check_item("tray|snow", std::string(weather_label(season, english)), season.has_value(),
                                         weather_enabled));
    items.push_back(platform::menu_item("tray|removeall", english ? "Remove All Characters" : "Tüm Karakterleri Kaldır",
                                        placed > 0));
    items.push_back(platform::separator());
    items.push_back(platform::check_item("tray|autostart", english ? "Open at Login" : "Oturum Açılınca Başlat", autostart));
    items.push_back(platform::menu_item("tray|quit", english ? "Quit Tumbleby" : "Tumbleby'tan Çık"));
    if (birthday) {
        // Index 2 lies behind "open" and "reminders" and before the separator. This has to run
        // before the insertion below, which moves everything down by two.
        items.insert(items.begin() + 2,
                     platform::menu_item("tray|birthday", english ? "Replay my birthday celebration 🎂"
                                                                  : "Doğum günü kutlamasını tekrar oynat 🎂"));
    }
    if (reason) {
        const std::string label = fmt::format("{} ({})", english ? "Show characters for now" : "Karakterleri şimdilik göster",
                                              reason_text(*reason, english));
        // Both go in at the front, so the separator is inserted first and ends up under the item:
        // "shownow" at 0, the separator at 1, "open" at 2.
        items.insert(items.begin(), platform::separator());
        items.insert(items.begin(), platform::menu_item("tray|shownow", label));
    }
    return platform::Menu{std::move(items)};
}

void refresh_tray(App& app) {
    // Called before this function takes the state lock, since the builder takes that lock too.
    auto menu = build_tray_menu(app);
    if (!menu) {
        log("tray menu: {}", menu.error());
        // The icon keeps the menu and the tooltip it has.
        return;
    }
    std::string tooltip;
    {
        auto state = core_state(app).lock_state();
        tooltip = tray_tooltip(state->auto_hide, state->settings.locale == "en", state->compositor_missing,
                               state->stage_pages_failed);
    }
    // The task owns its menu and tooltip but only refers to the app, which must still exist when
    // the task runs.
    app.desktop().loop->post_main([&app, menu = std::move(menu).value(), tooltip = std::move(tooltip)] {
        // Looked at when the task runs, not when it is posted, because the icon belongs to the
        // main thread's side and may have changed in between.
        if (!app.tray || app.tray->id() != "tumbleby-tray") return;
        (void)app.tray->set_menu(menu);
        (void)app.tray->set_tooltip(tooltip);
    });
}

void install_tray_menu(App& app) {
    app.neighbours.refresh_tray = refresh_tray;
}

}  // namespace tumbleby::menus
