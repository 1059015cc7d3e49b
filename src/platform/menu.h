// A portable menu: what the tray menu and the context menus hold, built by the program and
// realised natively by the platform. Choosing an item hands its id to the menu-event hook.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

struct MenuItem {
    enum class Kind { normal, check, separator, submenu };

    Kind kind = Kind::normal;
    std::string id;           // what the menu-event hook receives; empty for separators
    std::string label;        // plain text, never mnemonics or markup
    bool enabled = true;
    bool checked = false;     // check items only
    std::string accelerator;  // "CommandOrControl+Alt+L"; only labels the item, empty for none
    std::vector<MenuItem> children;  // submenus only

    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    std::vector<MenuItem> items;

    bool operator==(const Menu&) const = default;
};

MenuItem menu_item(std::string id, std::string label, bool enabled = true);
MenuItem check_item(std::string id, std::string label, bool checked, bool enabled = true);
MenuItem separator();
MenuItem submenu(std::string label, std::vector<MenuItem> children, bool enabled = true);

// Called with the chosen item's id, on the main thread; copy what you need and return.
using MenuEventHook = std::function<void(const std::string& id)>;

// Native menus of the whole application: one hook receives every choice, from the tray
// menu and from context menus alike.
class Menus {
public:
    virtual ~Menus() = default;
    virtual void set_event_hook(MenuEventHook hook) = 0;
    // Pops the menu up at the pointer. Fails when the menu is empty or cannot be shown.
    virtual Status popup_context_menu(const Menu& menu) = 0;
    // The same over one of our windows (a stage window), so the menu stacks above it; fails
    // too when that window is gone. Menus that know no windows pop up at the pointer alone.
    virtual Status popup_context_menu_in(const Menu& menu, std::string_view window_label) {
        (void)window_label;
        return popup_context_menu(menu);
    }
};

// The first item whose id matches, searching submenus too; nullptr when none does.
const MenuItem* find_menu_item(const Menu& menu, const std::string& id);

}  // namespace tumbleby::platform
