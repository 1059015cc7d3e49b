// Time since the user's last input of any kind.
#pragma once

#include <chrono>

namespace tumbleby::platform {

class IdleTime {
public:
    virtual ~IdleTime() = default;
    // Zero when the desktop cannot tell.
    virtual std::chrono::milliseconds since_last_input() = 0;
};

}  // namespace tumbleby::platform
