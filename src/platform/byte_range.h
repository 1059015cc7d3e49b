// The answer to a Range request header for a file of known size (single byte ranges only;
// video elements ask for nothing else).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::platform {

struct RangeAnswer {
    int status = 200;        // 200 whole file, 206 part, 416 unsatisfiable
    uint64_t offset = 0;     // first byte sent
    uint64_t length = 0;     // bytes sent
    std::string content_range;  // the Content-Range header for 206 and 416, else empty
};

// A header that is absent, malformed, or asks for several ranges is ignored (the whole file,
// 200), as HTTP allows. A range is cut to at most `max_length` bytes: a client asking
// "bytes=0-" of a large video gets the first part and asks again.
RangeAnswer answer_range(std::optional<std::string_view> header, uint64_t size, uint64_t max_length);

}  // namespace tumbleby::platform
