/*
 * Escapes text in one pass over the input, so the "&" of an entity just written is not escaped
 * again: "a<b" becomes "a&lt;b".
 */
#include "platform/notifications.h"

namespace tumbleby::platform {

std::string escape_notification_markup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace tumbleby::platform
