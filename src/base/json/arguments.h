// Command arguments: the page's argument object, each argument read by its key straight from
// the text the page sent, with the dispatcher's messages around the reader's. Reading from the
// text (not from a value parsed first, which keeps the last of a repeated key) makes a record
// inside an argument refuse a repeated key as a store file does, and an argument key given
// twice is refused with the same "duplicate field `…`" text.
#pragma once

#include "base/json/json.h"
#include "base/result.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tumbleby::json {

class ArgumentText {
public:
    // An empty text, or one that is not an object, holds no argument; a malformed one fails
    // every read with the reader's message.
    explicit ArgumentText(std::string_view text);

    // A std::optional<T> argument may be absent or null (none); any other argument is
    // required: absent fails with "command {} missing required key {}", a value that does not
    // read (null included) or a key given twice with "invalid args `{}` for command `{}`: {}"
    // carrying the reader's message.
    template <typename T>
    Result<T> read(std::string_view command, std::string_view key) const {
        if (unreadable) return invalid(command, key, *unreadable);
        if (repeated.contains(key)) return invalid(command, key, fmt::format("duplicate field `{}`", key));
        const auto found = members.find(key);
        if (found == members.end()) {
            if constexpr (is_optional<T>) {
                return T{};
            } else {
                return make_error(fmt::format("command {} missing required key {}", command, key));
            }
        }
        Decoded<T> value = detail::decode<T>(detail::Cursor(tape, found->second));
        if (!value) return invalid(command, key, value.error());
        return std::move(value).value();
    }

private:
    static Error invalid(std::string_view command, std::string_view key, std::string_view message);

    detail::Tape tape;
    std::map<std::string, std::size_t, std::less<>> members;  // key to the tape index of its value
    std::set<std::string, std::less<>> repeated;
    // Why a text that is there did not read (nested too deep, say): every key then fails with
    // it rather than looking absent.
    std::optional<std::string> unreadable;
};

}  // namespace tumbleby::json
