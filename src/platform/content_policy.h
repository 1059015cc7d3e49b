// The Content-Security-Policy our pages are served with.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tumbleby::platform {

// Directive name to its sources, one text per directive, sources separated by single spaces.
struct ContentPolicy {
    std::vector<std::pair<std::string, std::string>> directives;
};

// The header value: "name sources" joined by "; ", in the order given.
std::string policy_header(const ContentPolicy& policy);

// The policy with each directive that `overrides` names replaced by its sources there.
ContentPolicy with_directives(ContentPolicy policy, const ContentPolicy& overrides);

// The header value each page path is served with: a page's own, or the common one.
struct PolicyHeaders {
    std::string common;
    std::vector<std::pair<std::string, std::string>> by_path;  // "/stage.html" -> header

    const std::string& for_path(std::string_view path) const;
};

}  // namespace tumbleby::platform
