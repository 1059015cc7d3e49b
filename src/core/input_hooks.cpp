/*
 * Turns shortcuts, tray clicks and menu choices into changes of the shared state. The hooks drop
 * events that don't count and hand the work to `spawn_blocking`, so the thread that delivers the
 * input is not kept waiting. The mode and hiding bodies change the state under its lock, release
 * it and then call `sync_all`, which takes that lock again.
 */
#include "core/input_hooks.h"

#include <array>

#include "base/log.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "core/library_window.h"
#include "platform/accelerator.h"

namespace tumbleby {

// May run again after the settings change: the old registrations go first, and the error list is
// replaced whole, so a shortcut that now works loses its old error.
void register_shortcuts(App& app) {
    platform::GlobalShortcuts* shortcuts = app.desktop().shortcuts;
    if (shortcuts != nullptr) shortcuts->unregister_all();
    Shortcuts texts;
    {
        // Copied so that the state lock is not held while the platform registers.
        auto state = core_state(app).lock_state();
        texts = state->settings.shortcuts;
    }
    // The row index is cast to `ShortcutAction`, so the rows must keep the order of the enum: row
    // 1 is `toggle_hidden`.
    const std::array<std::pair<const char*, const std::string*>, 3> rows{{
        {"toggleMode", &texts.toggle_mode},
        {"toggleHidden", &texts.toggle_hidden},
        {"openLibrary", &texts.open_library},
    }};
    std::vector<std::string> errors;
    for (size_t action = 0; action < rows.size(); ++action) {
        const auto& [name, accelerator] = rows[action];
        // This error stands only when the accelerator parses but there is no shortcut facility; a
        // parse error replaces it.
        Status registered = make_error("no global shortcut facility on this desktop");
        if (auto parsed = platform::parse_accelerator(*accelerator); !parsed) {
            registered = make_error(parsed.error());
        } else if (shortcuts != nullptr) {
            registered = shortcuts->register_shortcut(*accelerator, [&app, action](platform::ShortcutState state) {
                on_shortcut(app, static_cast<ShortcutAction>(action), state);
            });
        }
        if (registered) {
            log("shortcut {} = {} registered", name, *accelerator);
        } else {
            log("shortcut {} = {} failed: {}", name, *accelerator, registered.error());
            errors.push_back(fmt::format("{}: {} ({})", name, *accelerator, registered.error()));
        }
    }
    core_state(app).lock_state()->shortcut_errors = std::move(errors);
}

void on_shortcut(App& app, ShortcutAction action, platform::ShortcutState state) {
    // Acting on the release as well would run a toggle twice and undo it.
    if (state != platform::ShortcutState::pressed) return;
    app.spawn_blocking([&app, action] { run_shortcut_action(app, action); });
}

void run_shortcut_action(App& app, ShortcutAction action) {
    switch (action) {
        case ShortcutAction::toggle_mode:
            (void)set_mode_body(app, core_state(app).edit.load() ? "play" : "edit");
            break;
        case ShortcutAction::toggle_hidden: {
            bool manual = false;
            bool automatic = false;
            {
                auto state = core_state(app).lock_state();
                manual = state->manual_hidden;
                automatic = state->auto_hidden;
            }
            // Automatic hiding goes first and leaves the manual flag as it is; only without it
            // does the shortcut flip `manual_hidden`.
            if (automatic) {
                show_for_now(app);
            } else {
                set_hidden_body(app, !manual);
            }
            break;
        }
        case ShortcutAction::open_library: open_library_window(app); break;
    }
}

void on_tray_icon_event(App& app, const platform::TrayClick& click) {
    if (click.button != platform::MouseButton::left || click.state != platform::ButtonState::up) return;
    app.spawn_blocking([&app] { open_library_window(app); });
}

void on_menu_event(App& app, const std::string& id) {
    app.spawn_blocking([&app, id] {
        if (app.neighbours.handle_menu_action) app.neighbours.handle_menu_action(app, id);
    });
}

Status set_mode_body(App& app, const std::string& mode) {
    if (mode != "edit" && mode != "play") return make_error("mode must be edit or play");
    Core& core = core_state(app);
    bool changed = false;
    {
        auto state = core.lock_state();
        changed = state->overlays.mode != mode;
        state->overlays.mode = mode;
    }
    // Play mode ends any drag, even when the mode was already "play".
    if (mode == "play") core.dragging.exchange(false);
    if (changed) {
        track_analytics_event(app, "mode_changed", std::nullopt, json::Value{{"mode", mode}});
        log("mode → {}", mode);
    }
    sync_all(app, true);
    return {};
}

void set_hidden_body(App& app, bool hidden) {
    // The lock is a temporary that ends with this statement, before `sync_all` needs it.
    core_state(app).lock_state()->manual_hidden = hidden;
    sync_all(app, false);
}

void show_for_now(App& app) {
    if (app.neighbours.show_for_now) app.neighbours.show_for_now(app);
}

}  // namespace tumbleby
