/*
 * Judges a link by the text before its first colon, lower-cased.
 */
#include "platform/opener.h"

namespace tumbleby::platform {

bool is_openable_url(const std::string& url) {
    std::string scheme;
    for (const char c : url) {
        if (c == ':') break;
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Equal sizes mean no colon was found, so a bare "http" is refused.
    if (scheme.size() == url.size()) return false;
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace tumbleby::platform
