// What a failed read reports: the reader's message (the text users and logs see, without any
// position), and, apart from it, where the failure was found.
#pragma once

#include "base/result.h"

#include <cassert>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tumbleby::json {

struct TextPosition {
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // from 1, in bytes
    bool operator==(const TextPosition&) const = default;
};

struct DecodeError {
    // "missing field `id`", "invalid type: null, expected a boolean", "trailing characters", …
    std::string message;
    // Where in the document: "overlays[2].source.name"; empty for the top-level value.
    std::string path;
    // The innermost record being read when the read failed ("OverlaySource"); empty when the
    // text itself was malformed or the value was not inside a record.
    std::string record;
    // Only for malformed text: where the text stopped making sense.
    std::optional<TextPosition> position;

    // One line for the log: the message, then the position or the record and path.
    std::string describe() const;
};

// A record, or why it could not be read.
template <typename T>
class [[nodiscard]] Decoded {
public:
    Decoded(T value) : content(std::in_place_index<0>, std::move(value)) {}
    Decoded(DecodeError error) : content(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(content); }
    const T& value() const& { assert(ok()); return std::get<0>(content); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(content)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const DecodeError& error() const { assert(!ok()); return std::get<1>(content); }
    const std::string& message() const { return error().message; }

    // For command arguments, where only the message travels on.
    Result<T> into_result() && {
        if (ok()) return std::get<0>(std::move(content));
        return make_error(std::get<1>(std::move(content)).message);
    }

private:
    std::variant<T, DecodeError> content;
};

}  // namespace tumbleby::json
