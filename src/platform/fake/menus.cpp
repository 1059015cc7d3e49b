/*
 * Plays the desktop's menus in memory, with the test acting as the user. A popup either fails or
 * appends the menu and its window label to two lists that stay in step, index by index; choosing
 * an item passes its id to the stored hook. One mutex guards all of this state.
 */
#include "platform/fake/menus.h"

#include <utility>

namespace tumbleby::platform::fake {

void FakeMenus::set_event_hook(MenuEventHook new_hook) {
    const std::lock_guard lock(mutex);
    hook = std::move(new_hook);
}

Status FakeMenus::popup_context_menu(const Menu& menu) { return popup_context_menu_in(menu, {}); }

Status FakeMenus::popup_context_menu_in(const Menu& menu, std::string_view window_label) {
    const std::lock_guard lock(mutex);
    // The planned failure comes first and the exchange clears it, so even a popup of an empty menu
    // uses it up. An empty text plans no failure.
    if (!next_error.empty()) return make_error(std::exchange(next_error, {}));
    if (menu.items.empty()) return make_error("empty menu");
    shown.push_back(menu);
    shown_in.emplace_back(window_label);
    return {};
}

// The hook is copied and runs after the lock is released, so it may itself open a menu. The id is
// not compared with the menus shown.
bool FakeMenus::choose(const std::string& id) {
    MenuEventHook copy;
    {
        const std::lock_guard lock(mutex);
        copy = hook;
    }
    if (!copy) return false;
    copy(id);
    return true;
}

std::vector<Menu> FakeMenus::context_menus() const {
    const std::lock_guard lock(mutex);
    return shown;
}

std::vector<std::string> FakeMenus::context_menu_windows() const {
    const std::lock_guard lock(mutex);
    return shown_in;
}

void FakeMenus::fail_next_popup(std::string error) {
    const std::lock_guard lock(mutex);
    next_error = std::move(error);
}

}  // namespace tumbleby::platform::fake
