// The power source: on battery or not, and the battery's level.
#pragma once

#include <optional>

namespace tumbleby::platform {

struct PowerReading {
    bool on_battery = false;
    std::optional<double> level;  // whole percent; none on mains power or when unknown
    bool operator==(const PowerReading&) const = default;
};

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // Blocking (a bus round trip); a failure reads as mains power.
    virtual PowerReading read_power() = 0;
};

}  // namespace tumbleby::platform
