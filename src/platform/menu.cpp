/*
 * Builds menu entries as plain values and finds one again by its id, walking nested submenus depth
 * first. Each builder sets the fields its kind uses and leaves the others at their defaults.
 */
#include "platform/menu.h"

#include <utility>

namespace tumbleby::platform {

MenuItem menu_item(std::string id, std::string label, bool enabled) {
    MenuItem item;
    item.id = std::move(id);
    item.label = std::move(label);
    item.enabled = enabled;
    return item;
}

MenuItem check_item(std::string id, std::string label, bool checked, bool enabled) {
    MenuItem item = menu_item(std::move(id), std::move(label), enabled);
    item.kind = MenuItem::Kind::check;
    item.checked = checked;
    return item;
}

MenuItem separator() {
    MenuItem item;
    item.kind = MenuItem::Kind::separator;
    return item;
}

MenuItem submenu(std::string label, std::vector<MenuItem> children, bool enabled) {
    MenuItem item;
    item.kind = MenuItem::Kind::submenu;
    item.label = std::move(label);
    item.enabled = enabled;
    item.children = std::move(children);
    return item;
}

namespace {

// The kind test matters for an empty id: separators and submenus are built without one, so they
// would otherwise match.
const MenuItem* find_in(const std::vector<MenuItem>& items, const std::string& id) {
    for (const MenuItem& item : items) {
        if (item.kind != MenuItem::Kind::separator && item.kind != MenuItem::Kind::submenu &&
            item.id == id) {
            return &item;
        }
        // Children are searched before the next sibling, so among duplicate ids the first from top
        // to bottom wins. The result points into the menu's own vectors.
        if (const MenuItem* found = find_in(item.children, id)) return found;
    }
    return nullptr;
}

}  // namespace

const MenuItem* find_menu_item(const Menu& menu, const std::string& id) {
    return find_in(menu.items, id);
}

}  // namespace tumbleby::platform
