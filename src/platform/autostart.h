// Launch at login: whether the desktop starts the program when the user logs in, with the
// argument "--autostart".
#pragma once

#include "base/result.h"

namespace tumbleby::platform {

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Result<bool> is_enabled() const = 0;
    virtual Status set_enabled(bool enabled) = 0;
};

}  // namespace tumbleby::platform
