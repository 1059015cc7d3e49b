// Opens web and mail links with the desktop's default handler; never through a shell.
#pragma once

#include <string>

#include "base/result.h"

namespace tumbleby::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // Only http, https and mailto links; anything else is refused with an error.
    virtual Status open_url(const std::string& url) = 0;
};

// True when the text starts with "http:", "https:" or "mailto:" (any letter case).
bool is_openable_url(const std::string& url);

}  // namespace tumbleby::platform
