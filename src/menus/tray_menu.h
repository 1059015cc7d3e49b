// The tray icon's menu, rebuilt from the state after every change; its items' actions are
// menu_actions.h's.
// Item ids are "tray|" and an action word. Labels are English when the locale is exactly
// "en", Turkish otherwise.
#pragma once

#include <string>

#include "core/app.h"
#include "platform/menu.h"

namespace tumbleby::menus {

Result<platform::Menu> build_tray_menu(App& app);

// Rebuilds the menu of the icon "tumbleby-tray" and sets its tooltip, on the main thread.
void refresh_tray(App& app);

// The tooltip for the shown auto-hide reason (or the meeting override); without a compositing
// manager it says that the characters wait for one, and it says when a stage page kept losing
// its web process and is no longer shown.
std::string tray_tooltip(const AutoHideState& state, bool english, bool compositor_missing = false,
                         bool stage_pages_failed = false);

// Hands the tray menu's refresh to the shell.
void install_tray_menu(App& app);

}  // namespace tumbleby::menus
