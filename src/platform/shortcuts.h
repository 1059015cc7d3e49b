// System-wide keyboard shortcuts, written as the settings write them ("CommandOrControl+Alt+L").
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::platform {

enum class ShortcutState { pressed, released };

// Called on the main thread; copy what you need and return.
using ShortcutHandler = std::function<void(ShortcutState)>;

// The refusals of a registration, the same words on every backend.
inline constexpr const char* kShortcutAlreadyRegistered = "the shortcut is already registered";
inline constexpr const char* kShortcutTakenElsewhere = "the key combination is taken by another program";

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Fails with the parser's message for a text that is not an accelerator, or with the
    // desktop's refusal (another program holds the combination). One handler per accelerator:
    // registering the same combination again fails.
    virtual Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) = 0;
    virtual void unregister_shortcut(std::string_view accelerator) = 0;
    // Removes every shortcut this program registered.
    virtual void unregister_all() = 0;
};

}  // namespace tumbleby::platform
