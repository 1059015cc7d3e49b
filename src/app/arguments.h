// A command's arguments: the page's JSON object, read key by key with the dispatcher's texts
// (json::read_argument), and the text for a raw body where a value was needed.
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
        if (unreadable) return make_error(unreadable_text(key));
        return json::read_argument<T>(object, command, key);
    }

    // Absent or null: none.
    template <typename T>
    Result<std::optional<T>> optional(std::string_view key) const {
        if (bytes) return std::optional<T>{};
        if (unreadable) return make_error(unreadable_text(key));
        return json::read_argument<std::optional<T>>(object, command, key);
    }

private:
    std::string bytes_text(std::string_view key) const;
    std::string unreadable_text(std::string_view key) const;

    std::string command;
    bool bytes = false;
    // Why the argument text did not read (nested too deep, say): every key then fails with
    // it rather than looking absent.
    std::optional<std::string> unreadable;
    json::Value object;
};

}  // namespace tumbleby
