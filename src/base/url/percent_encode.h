// Percent-encoding of URL components. Each component has its own set of bytes that must be
// written as "%XX"; bytes of 0x80 and above are always encoded, which for valid UTF-8 input
// is the same as encoding each code point's UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace tumbleby::url::detail {

enum class EncodeSet : unsigned char {
    c0_control    = 1 << 0,  // opaque paths and opaque hosts
    fragment      = 1 << 1,
    query         = 1 << 2,
    special_query = 1 << 3,  // query of a special scheme: "'" too
    path          = 1 << 4,
    userinfo      = 1 << 5,
};

bool needs_encoding(unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// "%41" becomes "A"; a "%" not followed by two hex digits is kept as it is.
std::string percent_decode(std::string_view text);

}  // namespace tumbleby::url::detail
