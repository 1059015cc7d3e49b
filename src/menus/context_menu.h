// The menu a secondary click on a character opens in edit mode: built anew from a copy of the
// character for every click, never kept. Every item's id is "ov|" + the character's id + "|"
// + an action, which the menu actions decode.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/catalog.h"
#include "base/civil_time.h"
#include "core/app.h"
#include "core/core.h"
#include "platform/menu.h"
#include "types/overlays.h"

namespace tumbleby::menus {

// What the menu is built from, gathered under the state lock.
struct ContextMenuInput {
    OverlayInstance overlay;
    bool turkish = true;
    // Another character on the same display and layer could be its opponent in a duel.
    bool duel_partner = false;
    std::vector<std::string> unlocked_accessories;
    std::optional<std::string> season;  // "winter", "spring", "summer", "autumn"
    bool wears_hats = false;            // its sprites have a head anchor for hats
};

// The input for the character `id` (the state locked by the caller); none when no character
// has that id.
std::optional<ContextMenuInput> context_menu_input(const CoreState& state, const std::string& id, const CivilTime& today);

// The menu; `names` are the built-in catalogue's names by slug.
platform::Menu build_overlay_context_menu(const ContextMenuInput& input,
                                          const std::map<std::string, assets::CatalogNames>& names);
platform::Menu build_overlay_context_menu(const ContextMenuInput& input);

// The command behind a secondary click on a character: builds the character's menu and pops
// it up at the pointer over the calling stage window. Ends a drag under way once the menu is
// built; fails with "Overlay not found" or the desktop's reason the menu cannot be shown.
Status open_overlay_context_menu(App& app, const std::string& id, std::string_view window_label);

// The title: the catalogue's name of a built-in character, else the source's name, cut to 32
// characters; "Tumbleby" when that leaves nothing.
std::string context_menu_title(const OverlaySource& source, bool turkish,
                               const std::map<std::string, assets::CatalogNames>& names);

}  // namespace tumbleby::menus
