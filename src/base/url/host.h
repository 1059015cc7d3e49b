// The pieces of host parsing: domain to ASCII (IDNA), IPv4 in all its number forms, IPv6.
#pragma once

#include "base/result.h"
#include "base/url/url.h"

#include <string>
#include <string_view>

namespace tumbleby::url::detail {

// UTS #46 ToASCII with the options browsers use (no hyphen checks, no STD3 rules, no DNS
// length limits, non-transitional), then the check for code points no domain may hold.
Result<std::string> domain_to_ascii(std::string_view domain);

// True when the last label (ignoring one trailing dot) is a number, so the whole text must
// parse as an IPv4 address: "1.2.3.4", "0x7f.1", "foo.09".
bool ends_in_a_number(std::string_view domain);

Result<std::uint32_t> parse_ipv4(std::string_view text);
Result<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text);

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint8_t, 16>& address);

// True when `text` is valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);
// `text` with every invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace tumbleby::url::detail
