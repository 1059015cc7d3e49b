// Input from outside the windows: the three global shortcuts, clicks on the tray icon and
// choices in native menus. Each hook only copies what it needs and starts a blocking task.
#pragma once

#include <string>

#include "core/app.h"
#include "platform/shortcuts.h"
#include "platform/tray.h"

namespace tumbleby {

enum class ShortcutAction { toggle_mode = 0, toggle_hidden = 1, open_library = 2 };

// Removes every registration, then registers toggleMode, toggleHidden and openLibrary from the
// settings; those that fail are listed in `shortcutErrors` as "{name}: {accelerator} ({error})".
void register_shortcuts(App& app);

void on_shortcut(App& app, ShortcutAction action, platform::ShortcutState state);
void run_shortcut_action(App& app, ShortcutAction action);

// Only the release of a left click opens the library window.
void on_tray_icon_event(App& app, const platform::TrayClick& click);

// Every menu choice, whatever its id, goes to the menu action handler.
void on_menu_event(App& app, const std::string& id);

// The mode and hiding operations the shortcuts and the tray use.
Status set_mode_body(App& app, const std::string& mode);
void set_hidden_body(App& app, bool hidden);
void show_for_now(App& app);

}  // namespace tumbleby
