// A command's arguments: the page's JSON object, read key by key with the dispatcher's texts
// (json::ArgumentText), and the text for a raw body where a value was needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json/arguments.h"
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
        return object.read<T>(command, key);
    }

    // Absent or null: none.
    template <typename T>
    Result<std::optional<T>> optional(std::string_view key) const {
        if (bytes) return std::optional<T>{};
        return object.read<std::optional<T>>(command, key);
    }

private:
    std::string bytes_text(std::string_view key) const;

    std::string command;
    bool bytes = false;
    json::ArgumentText object;
};

}  // namespace tumbleby
