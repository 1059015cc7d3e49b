// The Content-Security-Policy our pages are served with.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tumbleby::platform {

// Directive name to its sources, one text per directive, sources separated by single spaces.
struct ContentPolicy {
    std::vector<std::pair<std::string, std::string>> directives;
};

// The header value: "name sources" joined by "; ", in the order given.
std::string policy_header(const ContentPolicy& policy);

}  // namespace tumbleby::platform
