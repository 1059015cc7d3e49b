// The diagnostic line: "[tumbleby HH:MM:SS.mmm] message", one line on standard error.
// There is no log file and no level. Every message is escaped as a whole, so text that came
// from outside (a link, a name, a server's answer) can never start a line of its own.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace tumbleby {

// Control characters (C0, DEL, C1) become "\n", "\r", "\t", "\\" or "\u{XX}"; a backslash is
// doubled so an escape written by an outsider cannot pass for one of ours. Bytes that are
// not valid UTF-8 become "\x{XX}".
std::string escape_for_log(std::string_view text);

// "[tumbleby " + clock + "] " + escaped message, without the line end. `clock` is the local
// time formatted "%H:%M:%S%.3f".
std::string format_log_line(std::string_view clock, std::string_view message);

// Writes one line to standard error with the machine's local time. Thread-safe: a line is
// written with one call, so lines of different threads never interleave.
void log_line(std::string_view message);

template <typename... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
    log_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tumbleby
