// System notifications: a title and a body shown by the desktop's notification daemon.
#pragma once

#include <string>

#include "base/result.h"

namespace tumbleby::platform {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Both texts are plain text: nothing in them is taken as markup.
    virtual Status notify(const std::string& title, const std::string& body) = 0;
};

// The body as notification daemons read it: a markup subset, so "&", "<", ">", quotes
// are written as entities.
std::string escape_notification_markup(const std::string& text);

}  // namespace tumbleby::platform
