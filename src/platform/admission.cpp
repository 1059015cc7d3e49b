/*
 * Decides whether a window may run a command by matching its label against the patterns granted to
 * that command. The caller passes in whether the page is ours; admit looks at no URI itself. A
 * foreign page, an unknown command and an unmatched label all get the same refusal text.
 */
#include "platform/admission.h"

#include <fmt/format.h>

namespace tumbleby::platform {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view label) {
    // Iterative match with one backtrack point: linear in practice, never exponential.
    size_t p = 0, l = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        // Tested before the literal comparison, so a "*" in the label can't use up the pattern's
        // star as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // The latest star takes one more character and matching restarts behind it. With "a*c"
            // on "abcc", resume goes from 1 to 2, then 3, where the final "c" matches.
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string acl_refusal(std::string_view command_key) { return fmt::format("Command {} not allowed by ACL", command_key); }

Status admit(const GrantTable& grants, std::string_view command_key, std::string_view window_label, bool page_is_ours) {
    if (page_is_ours) {
        if (const auto it = grants.allowed.find(command_key); it != grants.allowed.end()) {
            for (const std::string& pattern : it->second) {
                if (glob_match(pattern, window_label)) return {};
            }
        }
    }
    return make_error(acl_refusal(command_key));
}

bool is_app_page_uri(std::string_view uri, std::string_view app_scheme) {
    // An empty scheme is a prefix of everything, so "://localhost/" would pass.
    if (app_scheme.empty()) return false;
    if (!starts_with_ignoring_case(uri, app_scheme)) return false;
    return starts_with_ignoring_case(uri.substr(app_scheme.size()), "://localhost/");
}

}  // namespace tumbleby::platform
