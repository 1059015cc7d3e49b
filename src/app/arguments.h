// Reading a command's arguments from the page's JSON object by their camelCase keys, with the
// dispatcher's texts for a missing key, a wrong value and a raw body where a value was needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json/json.h"
#include "base/result.h"
#include "platform/transport.h"

namespace tumbleby {

class Arguments {
public:
    Arguments(std::string_view command, const platform::Invocation& invocation);

    template <typename T>
    Result<T> required(std::string_view key) const {
        if (bytes) return make_error(bytes_text(key));
        if (!object.is_object() || !object.contains(key)) {
            return make_error(fmt::format("command {} missing required key {}", command, key));
        }
        return decode<T>(key, object.at(std::string(key)));
    }

    // Absent or null: none.
    template <typename T>
    Result<std::optional<T>> optional(std::string_view key) const {
        if (bytes || !object.is_object() || !object.contains(key)) return std::optional<T>{};
        const json::Value& value = object.at(std::string(key));
        if (value.is_null()) return std::optional<T>{};
        auto decoded = decode<T>(key, value);
        if (!decoded) return std::move(decoded).take_error();
        return std::optional<T>(std::move(decoded).value());
    }

private:
    template <typename T>
    Result<T> decode(std::string_view key, const json::Value& value) const {
        json::Decoded<T> decoded = json::read_value<T>(value);
        if (!decoded) {
            return make_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, decoded.message()));
        }
        return std::move(decoded).value();
    }
    std::string bytes_text(std::string_view key) const;

    std::string command;
    bool bytes = false;
    json::Value object;
};

}  // namespace tumbleby
