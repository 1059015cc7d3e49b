/*
 * Appends doubles and integers to a string as JSON number text. A double is first written in
 * scientific form, then taken apart into its bare digits and a decimal exponent, and laid out
 * again by where the decimal point falls among those digits. Integers go straight from
 * std::to_chars to the output, and the exponent of a double is written the same way.
 */
#include "base/json/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace tumbleby::json {

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Shortest round-trip digits from the standard library, laid out by our own rules.
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;  // 32 bytes hold every double in scientific form
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e_at = text.find('e');
    // The shortest round-trip form of a double has at most 17 significant digits, so 20 places are
    // enough.
    char digits[20];
    int length = 0;
    for (char c : text.substr(0, e_at)) {
        if (c != '.') digits[length++] = c;
    }
    int exponent = 0;  // of the first digit
    std::string_view exponent_text = text.substr(e_at + 1);
    // std::from_chars accepts a minus sign but no plus: "+30" would leave the exponent at 0.
    if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    const int point = exponent + 1;  // digits before the decimal point
    const std::string_view all(digits, static_cast<std::size_t>(length));
    // 180 arrives as "1.8e+02": digits "18", point 3, so one zero is added before ".0". Taking
    // this case first leaves the next one at least one digit after the point.
    if (length <= point && point <= 16) {
        out += all;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (0 < point && point <= 16) {
        out += all.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += all.substr(static_cast<std::size_t>(point));
    } else if (-5 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += all;
    } else {
        // 1e30 has point 31 and comes out as "1e30".
        out += all.front();
        if (length > 1) {
            out += '.';
            out += all.substr(1);
        }
        out += 'e';
        append_integer(out, point - 1);
    }
}

std::string format_double(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

void append_integer(std::string& out, std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace tumbleby::json
