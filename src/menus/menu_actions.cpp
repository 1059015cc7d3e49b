/*
 * Carries out a chosen menu item from its id alone. handle_menu_action splits the id at the bars
 * and sends "tray|..." to tray_action and "ov|..." to character_action. A character's action then
 * opens the library window, sends an event to a stage, duplicates or removes the character, or
 * becomes an OverlayPatch for update_overlay_body. State is read in short locked stretches; events
 * are sent and operations called after the lock is released. Ids that match nothing are ignored,
 * and failures are logged or dropped, as the handler returns nothing.
 */
#include "menus/menu_actions.h"

#include <charconv>
#include <vector>

#include "base/log.h"
#include "birthdays/birthdays.h"
#include "core/hub.h"
#include "core/input_hooks.h"
#include "core/library_window.h"
#include "core/settings.h"
#include "ops/operations.h"
#include "stage/geometry.h"
#include "stage/host.h"
#include "stage/stage_table.h"
#include "stage/weather.h"

namespace tumbleby::menus {

namespace {

// Cuts at every bar and keeps empty parts: "ov|a1|cd|off" gives four, and an empty id gives one
// empty part, so parts[0] always exists. The parts point into the caller's text, which must
// outlive them.
std::vector<std::string_view> split_id(std::string_view id) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto bar = id.find('|');
        parts.push_back(id.substr(0, bar));
        if (bar == std::string_view::npos) return parts;
        id.remove_prefix(bar + 1);
    }
}

// Accepts the text only when all of it is a number: "0.5" passes, "50%" and "" do not. from_chars
// ignores the locale, so the decimal point is read even where the system writes a comma.
std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

LocalTime today(App& app) { return app.clock().time_zone().to_local(app.clock().wall_now()); }

void refresh_tray(App& app) {
    // The hook is optional; without one the tray is left as it is.
    if (app.neighbours.refresh_tray) app.neighbours.refresh_tray(app);
}

// ---- the tray

void toggle_weather(App& app) {
    const CivilTime day = today(app);
    bool refused = false;
    {
        auto state = core_state(app).lock_state();
        const auto flag = state->flags.find("weather_enabled");
        // A missing flag allows the weather; only one set to false refuses it.
        refused = flag != state->flags.end() && !flag->second;
        if (!refused) {
            // What shows today decides, not the stored word. If a season shows, the weather goes
            // off; if none does, a winter date gives "auto" and any other date gives "winter".
            const bool showing = stage::season_for(stage::weather_kind(*state), day).has_value();
            state->settings.weather = showing ? "off" : stage::season_of_date(day) == "winter" ? "auto" : "winter";
        }
    }
    // Left until the lock is released, as refresh_tray calls out to a hook. Nothing changed, so
    // nothing is saved or synced.
    if (refused) {
        refresh_tray(app);
        return;
    }
    core_state(app).request_save(store::StoreKey::settings);
    sync_all(app, false);
}

// Stores what set_autostart reports, not what was asked for. If the change fails, the old value is
// kept, saved and pushed again, which brings the library window and the tray back in line with it.
void toggle_login_item(App& app) {
    Core& core = core_state(app);
    // The lock ends with this statement, so set_autostart runs without it.
    const bool before = core.lock_state()->settings.launch_at_startup;
    bool after = before;
    if (auto changed = set_autostart(app, !before)) {
        after = *changed;
    } else {
        log("autostart toggle failed: {}", changed.error());
    }
    core.lock_state()->settings.launch_at_startup = after;
    core.request_save(store::StoreKey::settings);
    push_library_state(app);
    refresh_tray(app);
}

void replay_birthday(App& app) {
    // A celebration that cannot start is only logged; the tray has nowhere to show the reason.
    if (auto started = birthdays::run_birthday_celebration(app, true, std::nullopt); !started) {
        log("birthday replay: {}", started.error());
    }
}

void tray_action(App& app, std::string_view action) {
    // The hide and pause items read the present state and pass on its opposite. Each read holds
    // the lock for one statement only, so it is free again for the call that follows. A word with
    // no branch does nothing.
    Core& core = core_state(app);
    if (action == "open") {
        open_library_window(app);
    } else if (action == "reminders") {
        open_library_window(app, "reminders");
    } else if (action == "edit" || action == "play") {
        (void)set_mode_body(app, std::string(action));
    } else if (action == "hide") {
        const bool hidden = core.lock_state()->manual_hidden;
        set_hidden_body(app, !hidden);
    } else if (action == "pause") {
        const bool paused = core.lock_state()->overlays.all_paused;
        ops::set_all_paused_body(app, !paused);
    } else if (action == "shownow") {
        show_for_now(app);
    } else if (action == "birthday") {
        replay_birthday(app);
    } else if (action == "snow") {
        toggle_weather(app);
    } else if (action == "removeall") {
        ops::remove_all_overlays_body(app);
    } else if (action == "autostart") {
        toggle_login_item(app);
    } else if (action == "quit") {
        app.exit_app(0);
    }
}

// ---- a character

enum class Window { own, top_of_display };

// Sends `event` {overlayId} (and `extra`) to the stage showing the character, read under the
// lock and sent after it; nothing when the character is gone or `only_shown` finds it hidden.
void send_to_stage(App& app, const std::string& id, std::string_view event, Window window, bool only_shown,
                   json::Value payload = json::Value::object()) {
    std::string label;
    {
        auto state = core_state(app).lock_state();
        if (only_shown && (state->manual_hidden || state->auto_hidden)) return;
        const OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, id);
        if (overlay == nullptr || !app.stage_host) return;
        // Clearing the weather goes to the display's top layer whichever layer the character is
        // on; the other events go to the character's own.
        const std::string_view layer = window == Window::own ? stage::layer_of(*overlay) : stage::kTopLayer;
        label = app.stage_host->stage_label(overlay->display_id, layer);
    }
    if (label.empty()) return;
    // Written last, so it replaces any overlayId already in the payload.
    payload["overlayId"] = id;
    app.emit(label, event, payload.dump());
}

// The patch of a flip of one of the six switches, from the character as it is now.
std::optional<OverlayPatch> toggle_patch(const OverlayInstance& overlay, std::string_view field) {
    // Only the named field is set; the rest of the patch keeps its defaults. The words are those
    // of the menu's "toggle|" ids, and an unknown one gives no patch, so nothing is updated.
    OverlayPatch patch;
    if (field == "mirror") {
        patch.mirror = !overlay.mirror;
    } else if (field == "paused") {
        patch.paused = !overlay.paused;
    } else if (field == "clickThrough") {
        patch.click_through = !overlay.click_through;
    } else if (field == "locked") {
        patch.locked = !overlay.locked;
    } else if (field == "alwaysOnTop") {
        patch.always_on_top = !overlay.always_on_top;
    } else if (field == "petMode") {
        patch.pet_mode = !overlay.pet_mode;
    } else {
        return std::nullopt;
    }
    return patch;
}

// A changed copy of the character's countdown; none without one or for an unknown action.
std::optional<OverlayPatch> countdown_patch(const OverlayInstance& overlay, const std::vector<std::string_view>& action) {
    if (!overlay.countdown) return std::nullopt;
    // The patch carries a whole countdown, so the current one is copied and one field changed;
    // built afresh, it would lose the others.
    Countdown changed = *overlay.countdown;
    if (action.size() == 2 && action[1] == "progress") {
        changed.progress = !changed.progress;
    } else if (action.size() == 2 && action[1] == "remind") {
        changed.remind = !changed.remind;
    } else if (action.size() == 3 && action[1] == "display") {
        changed.display = std::string(action[2]);
    } else {
        return std::nullopt;
    }
    OverlayPatch patch;
    patch.countdown = std::optional<Countdown>(std::move(changed));
    return patch;
}

// The patch of an action that reads the character first.
std::optional<OverlayPatch> patch_from_current(App& app, const std::string& id, const std::vector<std::string_view>& action) {
    // Held until the patch is complete, because overlay points into the locked state. The caller
    // has already checked with reads_current that action[1] exists.
    auto state = core_state(app).lock_state();
    const OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, id);
    if (overlay == nullptr) return std::nullopt;
    if (action[0] == "toggle") return toggle_patch(*overlay, action[1]);
    return countdown_patch(*overlay, action);
}

// The patch of an action that needs nothing of the character; none for anything else.
std::optional<OverlayPatch> plain_patch(const std::vector<std::string_view>& action) {
    OverlayPatch patch;
    const std::string_view word = action[0];
    if (action.size() == 2 && word == "size") {
        patch.size = ops::size_preset(action[1]);
    } else if (action.size() == 2 && (word == "opacity" || word == "speed")) {
        const auto number = parse_number(action[1]);
        if (!number) return std::nullopt;
        if (word == "opacity") {
            // The menu speaks in percent and the character stores a fraction: "75" becomes 0.75.
            // The speed below is taken as it stands.
            patch.opacity = *number / 100;
        } else {
            patch.speed = *number;
        }
    } else if (action.size() == 3 && word == "acc" && action[1] == "head") {
        WornAccessories worn;
        // With "none" the head stays empty, which takes the hat off.
        if (action[2] != "none") worn.head = std::string(action[2]);
        patch.accessories = worn;
    } else if (action.size() == 2 && word == "cd" && action[1] == "off") {
        // An empty countdown assigned here asks for removal, which differs from leaving the field
        // untouched.
        patch.countdown = std::optional<Countdown>();
    } else if (action.size() == 3 && word == "cd" && action[1] == "quick") {
        auto preset = ops::countdown_quick_preset(action[2]);
        if (!preset) return std::nullopt;
        patch.countdown = std::move(preset);
    } else {
        return std::nullopt;
    }
    return patch;
}

// True for actions that need the character's present state: "toggle|mirror" or "cd|display|badge",
// but not "cd|off" or "cd|quick|weekend". The size tests also guard the use of action[1] in
// patch_from_current.
bool reads_current(const std::vector<std::string_view>& action) {
    if (action[0] == "toggle") return action.size() == 2;
    if (action[0] != "cd" || action.size() < 2) return false;
    return action[1] == "progress" || action[1] == "remind" || action[1] == "display";
}

// Tries the actions with a route of their own first and treats what remains as a change to the
// character. The number of parts is tested along with the word, so "remove" with an extra part
// falls through and does nothing.
void character_action(App& app, const std::string& id, const std::vector<std::string_view>& action) {
    const std::string_view word = action[0];
    const size_t size = action.size();
    if (size == 1 && word == "duplicate") {
        (void)ops::duplicate_overlay_body(app, id);
    } else if (size == 1 && word == "remove") {
        (void)ops::remove_overlay_body(app, id);
    } else if (size == 1 && word == "change") {
        open_library_window(app, "replace:" + id);
    } else if (size == 2 && word == "cd" && action[1] == "edit") {
        open_library_window(app, "countdown:" + id);
    } else if (size == 2 && word == "pet") {
        send_to_stage(app, id, kPetActionEvent, Window::own, false, json::Value{{"action", std::string(action[1])}});
    } else if (size == 2 && word == "size" && action[1] == "custom") {
        // Has to come before the patch branch, where plain_patch would take "custom" for the name
        // of a size preset.
        send_to_stage(app, id, kCustomSizeEvent, Window::own, false);
    } else if (size == 1 && word == "stick") {
        // Sent only while characters are shown; pet actions and custom sizing go out even when
        // they are hidden.
        send_to_stage(app, id, kStickFightEvent, Window::own, true);
    } else if (size == 1 && word == "clean") {
        send_to_stage(app, id, kWeatherCleanEvent, Window::top_of_display, true);
    } else {
        const auto patch = reads_current(action) ? patch_from_current(app, id, action) : plain_patch(action);
        if (patch) (void)ops::update_overlay_body(app, id, *patch);
    }
}

}  // namespace

// Ids are split at the bars, so a character's own id must not contain one: the rest of it would be
// read as the action.
void handle_menu_action(App& app, const std::string& id) {
    log("menu action {}", id);
    const std::vector<std::string_view> parts = split_id(id);
    if (parts.size() == 2 && parts[0] == "tray") {
        tray_action(app, parts[1]);
        return;
    }
    if (parts[0] != "ov") return;
    // Any choice ends the context menu's hold on the raising of the top stages.
    core_state(app).lock_state()->context_menu_opened.reset();
    // At least "ov", the character's id and one word, which gives character_action its action[0];
    // at most five parts, as in "ov|a1|cd|display|board".
    if (parts.size() < 3 || parts.size() > 5) return;
    character_action(app, std::string(parts[1]), {parts.begin() + 2, parts.end()});
}

// Replaces any handler set before; menu choices reach this code only through the hook.
void install_menu_actions(App& app) { app.neighbours.handle_menu_action = handle_menu_action; }

}  // namespace tumbleby::menus
