/*
 * Joins a failed read's message with the place it is known to come from.
 */
#include "base/json/error.h"

#include <fmt/format.h>

namespace tumbleby::json {

std::string DecodeError::describe() const {
    if (position) return fmt::format("{} at line {} column {}", message, position->line, position->column);
    if (record.empty() && path.empty()) return message;
    if (path.empty()) return fmt::format("{} (in {})", message, record);
    if (record.empty()) return fmt::format("{} (at {})", message, path);
    return fmt::format("{} (in {} at {})", message, record, path);
}

}  // namespace tumbleby::json
