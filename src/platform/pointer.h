// The global pointer, read from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace tumbleby::platform {

struct PointerState {
    double x = 0;  // desktop points
    double y = 0;
    bool left_button = false;
};

class Pointer {
public:
    virtual ~Pointer() = default;
    // None when the position cannot be read.
    virtual std::optional<PointerState> read_pointer() = 0;
};

}  // namespace tumbleby::platform
