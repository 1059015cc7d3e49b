// Accelerators as the settings write them ("CommandOrControl+Alt+L"): modifiers and one key
// joined by "+". Parsed once here, then turned into the X11/GTK notation that menus and the
// global-shortcut grab understand ("<Control><Alt>l").
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::platform {

enum Modifier : unsigned {
    kControl = 1u << 0,
    kAlt = 1u << 1,
    kShift = 1u << 2,
    kSuper = 1u << 3,
};

struct Accelerator {
    unsigned modifiers = 0;  // Modifier bits
    std::string key;         // an X keysym name: "l", "F5", "space", "Page_Up"

    bool operator==(const Accelerator&) const = default;
};

// Modifier and key names are matched without regard to ASCII case. "CommandOrControl",
// "CmdOrCtrl", "Control" and "Ctrl" are Control on Linux; "Command", "Cmd", "Super" and "Meta"
// the Super key; "Alt" and "Option" Alt. The error text names what was wrong.
Result<Accelerator> parse_accelerator(std::string_view text);

// "<Control><Alt>l": the notation of gtk_accelerator_parse and keybinder.
std::string to_gtk_accelerator(const Accelerator& accelerator);

}  // namespace tumbleby::platform
