#include "core/snapshot.h"

#include <algorithm>

#include "base/json/json.h"

namespace tumbleby::json {

template <>
inline constexpr auto record_of<UpdateState> = record("UpdateState",
    key("available", &UpdateState::available),
    key("version", &UpdateState::version),
    key("notes", &UpdateState::notes),
    key("progress", &UpdateState::progress),
    key("error", &UpdateState::error),
    key("store", &UpdateState::store));

}  // namespace tumbleby::json

namespace tumbleby {

namespace {

const char* reason_text(AutoHideReason reason) {
    switch (reason) {
        case AutoHideReason::meeting: return "meeting";
        case AutoHideReason::projecting: return "projecting";
        case AutoHideReason::fullscreen: return "fullscreen";
    }
    return "fullscreen";
}

std::optional<AutoHideReason> first_reason(const AutoHideState& state) {
    for (const auto reason : {AutoHideReason::meeting, AutoHideReason::projecting, AutoHideReason::fullscreen}) {
        const bool active = std::ranges::find(state.active, reason) != state.active.end();
        const bool overridden = std::ranges::find(state.overridden, reason) != state.overridden.end();
        if (active && !overridden) return reason;
    }
    return std::nullopt;
}

template <typename T>
void put(json::CompactWriter& writer, std::string_view key, const T& value) {
    writer.key(key);
    json::Codec<T>::write(writer, value);
}

}  // namespace

StateSnapshot build_state_snapshot(const CoreState& state, const std::string& app_version) {
    StateSnapshot snapshot;
    snapshot.mode = state.overlays.mode;
    snapshot.hidden = state.manual_hidden;
    snapshot.all_paused = state.overlays.all_paused;
    snapshot.overlays = state.overlays.overlays;
    snapshot.settings = state.settings;
    snapshot.displays = state.displays;
    snapshot.account = state.account;
    snapshot.account_rev = state.account_rev;
    snapshot.install_id = state.install.install_id;
    snapshot.app_version = app_version;
    snapshot.first_run = state.first_run;
    snapshot.shortcut_errors = state.shortcut_errors;
    snapshot.update = state.update;
    snapshot.reminders = state.reminders;
    snapshot.auto_hidden = first_reason(state.auto_hide);
    return snapshot;
}

std::string write_state_snapshot(const StateSnapshot& snapshot) {
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_object();
    put(writer, "mode", snapshot.mode);
    put(writer, "hidden", snapshot.hidden);
    put(writer, "allPaused", snapshot.all_paused);
    put(writer, "overlays", snapshot.overlays);
    put(writer, "settings", snapshot.settings);
    writer.key("displays");
    writer.begin_array();
    for (const auto& display : snapshot.displays) {
        writer.begin_object();
        put(writer, "id", display.id);
        put(writer, "name", display.name);
        put(writer, "primary", display.primary);
        writer.key("workArea");
        writer.begin_object();
        put(writer, "x", display.work_x);
        put(writer, "y", display.work_y);
        put(writer, "width", display.work_width);
        put(writer, "height", display.work_height);
        writer.end_object();
        put(writer, "scaleFactor", display.scale_factor);
        writer.end_object();
    }
    writer.end_array();
    put(writer, "account", snapshot.account);
    put(writer, "accountRev", snapshot.account_rev);
    put(writer, "installId", snapshot.install_id);
    put(writer, "appVersion", snapshot.app_version);
    put(writer, "firstRun", snapshot.first_run);
    put(writer, "shortcutErrors", snapshot.shortcut_errors);
    put(writer, "update", snapshot.update);
    put(writer, "distribution", std::string("direct"));
    // The reminders as the page reads them; the schedules' next firings and the next break
    // come with the reminders' own code.
    writer.key("reminders");
    writer.begin_object();
    put(writer, "reminders", snapshot.reminders.reminders);
    put(writer, "stats", snapshot.reminders.stats);
    put(writer, "history", snapshot.reminders.history);
    writer.key("nextBreak");
    writer.null();
    writer.end_object();
    writer.key("announcements");
    writer.begin_array();
    writer.end_array();
    writer.key("autoHidden");
    if (snapshot.auto_hidden) {
        writer.string(reason_text(*snapshot.auto_hidden));
    } else {
        writer.null();
    }
    writer.end_object();
    return out;
}

}  // namespace tumbleby
