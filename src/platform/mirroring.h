// Which outputs show the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumbleby::platform {

struct ActiveOutput {
    std::string key;    // stays the same for the same physical output
    std::uint64_t picture = 0;  // outputs with the same value show the same picture
    bool operator==(const ActiveOutput&) const = default;
};

class Mirroring {
public:
    virtual ~Mirroring() = default;
    // The lit outputs; empty on an error.
    virtual std::vector<ActiveOutput> outputs() = 0;
};

}  // namespace tumbleby::platform
