/*
 * Checks a label byte by byte against fixed ASCII ranges, so the locale plays no part and any byte
 * of a multi-byte UTF-8 letter is refused.
 */
#include "platform/window.h"

namespace tumbleby::platform {

Status check_label(std::string_view label) {
    if (label.empty() || label.size() > 64) return make_error("a window label is 1 to 64 characters long");
    for (const char c : label) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return make_error("a window label holds only letters, digits, '-' and '_'");
    }
    return {};
}

}  // namespace tumbleby::platform
