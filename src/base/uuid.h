// Random identifiers.
#pragma once

#include <string>
#include <string_view>

namespace tumbleby {

// A random UUID, version 4, from the kernel's cryptographic random source, as lower-case
// hyphenated text ("3f2b8c1e-9a4d-4e6f-8b1a-2c3d4e5f6a7b").
std::string new_uuid_v4();

// True for canonical lower-case hyphenated UUID text of any version.
bool is_uuid_text(std::string_view text);

}  // namespace tumbleby
