// Menus for tests: records every context menu shown and lets a test choose an item.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/menu.h"

namespace tumbleby::platform::fake {

class FakeMenus final : public Menus {
public:
    void set_event_hook(MenuEventHook hook) override;
    Status popup_context_menu(const Menu& menu) override;
    Status popup_context_menu_in(const Menu& menu, std::string_view window_label) override;

    // Hands the id to the hook, as a click on an item with that id would; false without a hook.
    bool choose(const std::string& id);
    std::vector<Menu> context_menus() const;
    // The window of each context menu shown, in order; empty for one shown at the pointer alone.
    std::vector<std::string> context_menu_windows() const;
    // The next popup fails with this text (once).
    void fail_next_popup(std::string error);

private:
    mutable std::mutex mutex;
    MenuEventHook hook;
    std::vector<Menu> shown;
    std::vector<std::string> shown_in;
    std::string next_error;
};

}  // namespace tumbleby::platform::fake
