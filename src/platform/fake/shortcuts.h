// Global shortcuts for tests: accelerators are parsed as on the desktop, a test presses and
// releases them and can make a combination "taken by another program".
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/shortcuts.h"

namespace tumbleby::platform::fake {

class FakeShortcuts final : public GlobalShortcuts {
public:
    Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) override;
    void unregister_shortcut(std::string_view accelerator) override;
    void unregister_all() override;

    // Registration of this combination fails from now on, as when another client grabs it.
    void take_elsewhere(std::string_view accelerator);
    // Fire the handler of the registered combination (any spelling of it); false when none.
    bool press(std::string_view accelerator);
    bool release(std::string_view accelerator);
    // The registered combinations in the desktop notation ("<Control><Alt>l").
    std::vector<std::string> registered() const;

private:
    bool fire(std::string_view accelerator, ShortcutState state);

    mutable std::mutex mutex;
    std::map<std::string, ShortcutHandler> handlers;
    std::set<std::string> taken;
};

}  // namespace tumbleby::platform::fake
