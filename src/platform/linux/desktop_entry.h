// Desktop Entry files (autostart entries, the deep-link handler): the quoting of the
// Exec key and reading a key of the main group.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::platform::linux_desktop {

// One argument of an Exec line: quoted when it holds a reserved character, with '"', '`',
// '$' and '\' escaped inside the quotes and '%' doubled. The text is not yet escaped as a
// string value; exec_value does that.
std::string quote_exec_argument(std::string_view argument);

// The value of an Exec key for these arguments, escaped as a Desktop Entry string value
// (a backslash is written "\\"), ready to follow "Exec=".
std::string exec_value(const std::vector<std::string>& arguments);

// The value of `key` in the "[Desktop Entry]" group, with string escapes decoded; nullopt
// when absent.
std::optional<std::string> desktop_entry_value(std::string_view contents, std::string_view key);

}  // namespace tumbleby::platform::linux_desktop
