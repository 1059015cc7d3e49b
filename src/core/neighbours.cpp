// The shell's own minimal versions of work that other areas of the program own: menu items only
// open the library and quit; automatic hiding only re-applies what is recorded. The tray menu
// itself is the menus area's (menus::install_tray_menu, before the tray is built).
#include <algorithm>

#include "core/app.h"
#include "core/hub.h"
#include "core/library_window.h"

namespace tumbleby {

namespace {

bool any_reason_applies(const AutoHideState& state) {
    return std::ranges::any_of(state.active, [&](AutoHideReason reason) {
        return std::ranges::find(state.overridden, reason) == state.overridden.end();
    });
}

void apply_recorded_autohide(App& app, bool force) {
    bool changed = false;
    {
        auto state = core_state(app).lock_state();
        const bool hidden = any_reason_applies(state->auto_hide);
        changed = hidden != state->auto_hidden;
        state->auto_hidden = hidden;
    }
    if (changed || force) sync_all(app, false);
}

// After the first reconciliation: the library opens on a first run, or when nothing is placed
// and the login item did not start the program; never when a deep link was handled at start.
void startup_library_rule(App& app, bool opened_by_link, bool autostarted) {
    sync_all(app, false);
    if (opened_by_link) return;
    bool first_run = false;
    bool nothing_placed = false;
    {
        auto state = core_state(app).lock_state();
        first_run = state->first_run;
        nothing_placed = state->overlays.overlays.empty();
    }
    if (first_run || (nothing_placed && !autostarted)) open_library_window(app);
}

// Without the stage windows' own table: the display's place in the display list, when Core's
// stage table holds that label.
std::optional<std::string> listed_stage(App& app, const CoreState& state, const std::string& display_id, bool top) {
    size_t index = 0;
    while (index < state.displays.size() && state.displays[index].id != display_id) ++index;
    std::string label = fmt::format("stage-{}-{}", index, top ? "top" : "normal");
    if (!core_state(app).lock_stage_table()->contains(label)) return std::nullopt;
    return label;
}

}  // namespace

Neighbours shell_neighbours() {
    Neighbours neighbours;
    neighbours.apply_autohide = apply_recorded_autohide;
    neighbours.startup_task = startup_library_rule;
    neighbours.idle_millis = [](App&) -> std::uint64_t { return 0; };
    neighbours.fullscreen_app_reported = [](App&, const CoreState&) { return false; };
    neighbours.presenting_stage = listed_stage;
    neighbours.stage_windows = [](App&) { return std::vector<StageName>{}; };
    neighbours.celebration_running = [](App&, const CoreState& state) { return state.celebration.ends_at.has_value(); };
    neighbours.stage_drag_state = [](App& app, std::string_view, bool dragging) {
        core_state(app).dragging.exchange(dragging);
        core_state(app).wake_cursor_loop();
    };
    return neighbours;
}

}  // namespace tumbleby
