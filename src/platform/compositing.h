// Whether a compositing manager runs: without one a window cannot be transparent (its clear
// pixels show black).
#pragma once

namespace tumbleby::platform {

class Compositing {
public:
    virtual ~Compositing() = default;
    // Any thread; cheap enough to ask every few seconds.
    virtual bool compositing_manager_running() = 0;
};

}  // namespace tumbleby::platform
