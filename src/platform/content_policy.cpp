#include "platform/content_policy.h"

namespace tumbleby::platform {

std::string policy_header(const ContentPolicy& policy) {
    std::string out;
    for (const auto& [name, sources] : policy.directives) {
        if (!out.empty()) out += "; ";
        out += name;
        if (!sources.empty()) {
            out += ' ';
            out += sources;
        }
    }
    return out;
}

}  // namespace tumbleby::platform
