// The writer: the pretty form of the store files (two spaces per level, each member on a line
// of its own, "{}" and "[]" when empty, no final line end) and the compact form of payloads
// and replies (no white space at all).
#pragma once

#include "base/json/number.h"
#include "base/json/string_escape.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tumbleby::json {

template <bool Pretty>
class Writer {
public:
    explicit Writer(std::string& out) : out(out) {}

    void null() { before_value(); out += "null"; }
    void boolean(bool value) { before_value(); out += value ? "true" : "false"; }
    void integer(std::int64_t value) { before_value(); append_integer(out, value); }
    void unsigned_integer(std::uint64_t value) { before_value(); append_unsigned(out, value); }
    void floating(double value) { before_value(); append_double(out, value); }
    void string(std::string_view value) { before_value(); append_quoted(out, value); }

    void begin_object() { open('{'); }
    void key(std::string_view name) {
        if (!first) out += ',';
        new_line();
        first = false;
        append_quoted(out, name);
        out += Pretty ? ": " : ":";
        after_key = true;
    }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

private:
    // Inside an object a value always follows its key; otherwise it is an array element (or
    // the top-level value) and takes its own separator and line.
    void before_value() {
        if (after_key) {
            after_key = false;
            return;
        }
        if (depth == 0) return;
        if (!first) out += ',';
        new_line();
        first = false;
    }
    void open(char bracket) {
        before_value();
        out += bracket;
        ++depth;
        first = true;
    }
    // `first` still set means the container got no member; its parent got one (this one).
    void close(char bracket) {
        --depth;
        if (!first) new_line();
        out += bracket;
        first = false;
    }
    void new_line() {
        if constexpr (Pretty) {
            out += '\n';
            out.append(2 * depth, ' ');
        }
    }

    std::string& out;
    std::size_t depth = 0;
    bool first = true;
    bool after_key = false;
};

using PrettyWriter = Writer<true>;
using CompactWriter = Writer<false>;

}  // namespace tumbleby::json
