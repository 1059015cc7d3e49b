/*
 * Writes Exec values for desktop entry files and reads single values back. Writing has two layers:
 * each argument is quoted for the Exec line, then the whole line is escaped as a string value.
 * Reading undoes only the second, so an Exec value comes back with its quotes and doubled percent
 * signs.
 */
#include "platform/linux/desktop_entry.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// '%' is not listed, because doubling it is enough without quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string escape_string_value(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// An unknown escape and a lone backslash at the end are kept as written: "a\q" stays "a\q".
std::string unescape_string_value(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += next;
        }
    }
    return out;
}

}  // namespace

// A launcher reads '%' as the start of a field code, so it is doubled: 50% off becomes "50%% off",
// with the quotes.
std::string quote_exec_argument(std::string_view argument) {
    std::string escaped;
    for (const char c : argument) {
        if (c == '%') {
            escaped += "%%";
        } else {
            escaped += c;
        }
    }
    // Without quotes an empty argument would vanish from the line.
    const bool needs_quotes = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    if (!needs_quotes) return escaped;
    std::string quoted = "\"";
    for (const char c : escaped) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string exec_value(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += quote_exec_argument(argument);
    }
    // Escaping comes last and doubles the backslashes that quoting added: a$b is quoted as "a\$b"
    // and written as "a\\$b".
    return escape_string_value(line);
}

std::optional<std::string> desktop_entry_value(std::string_view contents, std::string_view key) {
    bool in_main_group = false;
    size_t start = 0;
    while (start <= contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(start, end - start);
        // Without a final newline, end is the size, so start passes it and the loop stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Other groups, such as "[Desktop Action new]", may repeat a key; theirs are skipped.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // The comparison is exact, so "Name[de]" does not answer for "Name". The first match wins.
        if (name != key) continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return unescape_string_value(value);
    }
    return std::nullopt;
}

}  // namespace tumbleby::platform::linux_desktop
