// Numbers as the records write them.
#pragma once

#include <cstdint>
#include <string>

namespace tumbleby::json {

// The shortest decimal form that reads back to the same double, a whole value keeping ".0"
// ("180.0", "0.1", "1e30", "1.5e-7"), and "null" for a value that is not finite. Plain
// notation is used while the decimal point falls within 16 digits of the first digit (or
// within 5 zeros after it), exponent notation beyond.
void append_double(std::string& out, double value);
std::string format_double(double value);

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);

}  // namespace tumbleby::json
