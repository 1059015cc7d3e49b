/*
 * Spreads a change of the shared state to the stages, the library page, the tray and the cursor
 * loop. sync_all refreshes the atomic flags first, so the steps after it read current values, and
 * wakes the cursor loop last. Page states come from one snapshot builder, which reads everything
 * under a single hold of the state lock.
 */
#include "core/hub.h"

#include "base/time_format.h"
#include "core/library_window.h"
#include "core/snapshot.h"

namespace tumbleby {

namespace {

StateSnapshot take_snapshot(App& app, CharacterDefinitions definitions = CharacterDefinitions::included) {
    Core& core = core_state(app);
    const WallTime now = app.clock().wall_now();
    const std::string today = format_day(app.clock().to_local(now));
    auto state = core.lock_state();
    StateSnapshot snapshot = build_state_snapshot(*state, core.app_version(), today, definitions);
    fill_reminder_schedule(snapshot, *state, now, app.clock().time_zone());
    fill_announcements(snapshot, *state, now);
    return snapshot;
}

}  // namespace

void sync_all(App& app, bool save_overlays) {
    Core& core = core_state(app);
    {
        // This block ends the lock before the save and the hooks below, which may take the state
        // lock themselves.
        auto state = core.lock_state();
        core.edit.exchange(state->overlays.mode == "edit");
        core.hidden.exchange(state->manual_hidden || state->auto_hidden);
    }
    if (save_overlays) core.request_save(store::StoreKey::overlays);
    if (app.neighbours.sync_stages) app.neighbours.sync_stages(app);
    if (app.neighbours.push_stage_update) app.neighbours.push_stage_update(app);
    push_library_state(app);
    if (app.neighbours.refresh_tray) app.neighbours.refresh_tray(app);
    core.wake_cursor_loop();
}

void push_library_state(App& app) {
    StateSnapshot snapshot = take_snapshot(app);
    // Pushed states never carry the account token; the library page gets it only by asking through
    // state_for_caller.
    snapshot.account.token.reset();
    if (!app.desktop().windows->exists(kLibraryLabel)) return;
    app.emit(kLibraryLabel, "tumbleby://state", write_state_snapshot(snapshot));
}

std::string state_for_caller(App& app, std::string_view window_label) {
    // Any label other than the library's gets neither the token nor the character definitions.
    const bool library = window_label == kLibraryLabel;
    StateSnapshot snapshot = take_snapshot(app, library ? CharacterDefinitions::included : CharacterDefinitions::left_out);
    if (!library) snapshot.account.token.reset();
    return write_state_snapshot(snapshot);
}

}  // namespace tumbleby
