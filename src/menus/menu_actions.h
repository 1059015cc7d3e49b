// What a click in the tray menu or in a character's context menu does. Each click arrives as
// the item's id, "tray|" + action or "ov|" + character id + "|" + action, and runs as its own
// task on the blocking pool. A menu action never reports a failure to the user: the errors of
// the bodies it calls are dropped.
#pragma once

#include <string>

#include "core/app.h"

namespace tumbleby::menus {

// Decodes the id and carries out its action; an id it does not know only leaves its log line.
void handle_menu_action(App& app, const std::string& id);

// The events a character's actions send to the stage page that shows it.
inline constexpr std::string_view kPetActionEvent = "tumbleby://pet-action";
inline constexpr std::string_view kCustomSizeEvent = "tumbleby://custom-size";
inline constexpr std::string_view kStickFightEvent = "tumbleby://stick-fight";
inline constexpr std::string_view kWeatherCleanEvent = "tumbleby://weather-clean";

// Hands the menu actions to the shell's menu-event hook.
void install_menu_actions(App& app);

}  // namespace tumbleby::menus
