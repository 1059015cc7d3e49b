// The programs recording from a microphone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumbleby::platform {

struct Recorder {
    std::uint32_t stream = 0;  // the desktop's id of the recording stream
    std::int32_t pid = 0;      // 0 when unknown
    std::string app_id;        // reverse-domain id (Flatpak id, desktop id), may be empty
    std::string binary;        // the executable's name, may be empty
    bool operator==(const Recorder&) const = default;
};

class Microphone {
public:
    virtual ~Microphone() = default;
    // The streams now recording; empty when there is no sound server.
    virtual std::vector<Recorder> recorders() = 0;
};

}  // namespace tumbleby::platform
