// Command permissions: which window may call which command.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

// Command key (a program command's bare name, "plugin:<plugin>|<command>" for the desktop's
// own commands) to the window-label patterns granted it. Built once at start, read-only.
struct GrantTable {
    std::map<std::string, std::vector<std::string>, std::less<>> allowed;
};

// A glob over the whole label: "*" matches any run of characters, including none; every
// other character matches itself, case included.
bool glob_match(std::string_view pattern, std::string_view label);

// "Command " + key + " not allowed by ACL"
std::string acl_refusal(std::string_view command_key);

// Admits a call when the page is one of ours and a pattern granted the key matches the label.
Status admit(const GrantTable& grants, std::string_view command_key, std::string_view window_label, bool page_is_ours);

// True when `uri` is a page served on our app scheme ("<scheme>://localhost/..."); the scheme
// and host are compared without regard to ASCII case.
bool is_app_page_uri(std::string_view uri, std::string_view app_scheme);

}  // namespace tumbleby::platform
