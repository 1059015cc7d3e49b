/*
 * Builds the header text from a policy's directives, applies overrides to a policy and picks the
 * header for a page path.
 */
#include "platform/content_policy.h"

#include <algorithm>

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

ContentPolicy with_directives(ContentPolicy policy, const ContentPolicy& overrides) {
    for (const auto& [name, sources] : overrides.directives) {
        // Names are compared exactly; a directive the policy lacks is appended at the end.
        auto it = std::find_if(policy.directives.begin(), policy.directives.end(), [&](const auto& d) { return d.first == name; });
        if (it != policy.directives.end()) it->second = sources;
        else policy.directives.emplace_back(name, sources);
    }
    return policy;
}

// Returns a reference into this object, so it must outlive the result.
const std::string& PolicyHeaders::for_path(std::string_view path) const {
    for (const auto& [page, header] : by_path) {
        if (page == path) return header;
    }
    return common;
}

}  // namespace tumbleby::platform
