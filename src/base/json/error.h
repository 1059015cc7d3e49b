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
using Decoded = Result<T, DecodeError>;

}  // namespace tumbleby::json
