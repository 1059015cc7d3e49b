// The monitors of the desktop, as the desktop reports them, in desktop points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

// An integer rectangle of the desktop: top-left corner, width, height.
struct PhysRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool operator==(const PhysRect&) const = default;
};

struct Monitor {
    // Stays the same for the same monitor across restarts and re-plugging (it is stored with
    // the characters placed on it).
    std::uint32_t number = 0;
    std::string name;
    bool primary = false;
    PhysRect frame;
    PhysRect work_area;  // the frame minus panels and docks
    bool operator==(const Monitor&) const = default;
};

// A monitor's number from its name (outputs keep their names across restarts and
// re-plugging): 32-bit FNV-1a of the name's bytes.
inline std::uint32_t monitor_number_for(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

class DisplaySource {
public:
    virtual ~DisplaySource() = default;
    // Any thread. An empty list or an error: the desktop could not be read.
    virtual Result<std::vector<Monitor>> monitors() = 0;
};

}  // namespace tumbleby::platform
