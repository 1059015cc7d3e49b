// Command arguments: one argument read from the page's argument object by its key, with the
// dispatcher's messages around the reader's.
#pragma once

#include "base/json/json.h"
#include "base/result.h"

#include <fmt/format.h>

#include <string_view>

namespace tumbleby::json {

// A std::optional<T> argument may be absent or null (none); any other argument is required:
// absent fails with "command {} missing required key {}", a value that does not read (null
// included) with "invalid args `{}` for command `{}`: {}" carrying the reader's message.
template <typename T>
Result<T> read_argument(const Value& arguments, std::string_view command, std::string_view key) {
    const Value* value = nullptr;
    if (arguments.is_object()) {
        const auto& members = arguments.get_ref<const Value::object_t&>();
        if (auto found = members.find(key); found != members.end()) value = &found->second;
    }
    if (value == nullptr) {
        if constexpr (is_optional<T>) {
            return T{};
        } else {
            return make_error(fmt::format("command {} missing required key {}", command, key));
        }
    }
    Decoded<T> read = read_value<T>(*value);
    if (!read) return make_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, read.error()));
    return std::move(read).value();
}

}  // namespace tumbleby::json
