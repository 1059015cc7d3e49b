/*
 * Parses the host part of a URL into a domain, an IPv4 or IPv6 address or an opaque name, and
 * writes hosts back as text. parse_host picks the route: brackets mean IPv6, the caller's flag
 * means opaque, and the rest is percent-decoded, mapped to ASCII and only then tested for being an
 * IPv4 address. Errors from the steps end the parse, with no fallback to another kind. The UTF-8
 * check and repair used on URL input live here too and share one sequence reader.
 */
#include "base/url/host.h"

#include "base/url/percent_encode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace tumbleby::url {
namespace {

// NUL, tab, LF, CR, space, # / : < > ? @ [ \ ] ^ |
bool is_forbidden_host_byte(unsigned char c) {
    switch (c) {
        case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

Result<Host> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return make_error("invalid host");
    }
    Host host;
    if (input.empty()) return host;
    host.kind = HostKind::opaque;
    detail::append_encoded(host.name, input, detail::EncodeSet::c0_control);
    return host;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 folds upper case to lower: 'F' becomes 'f', then 5 + 10 = 15. The result
    // has meaning only for characters that is_hex_digit accepts.
    return (c | 0x20) - 'a' + 10;
}

// One dotted part of an IPv4 address: decimal, octal with a leading "0", or hex with "0x".
// Values past 2^32 are clamped; they fail the range check later all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    // An empty part, as between the dots of "1..2", is not a number.
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        // A bare "0x" leaves no digits and reads as 0. A lone "0" is too short for either prefix
        // and stays decimal.
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (radix == 16 && is_hex_digit(c)) {
            digit = hex_value(c);
        } else if (c >= '0' && c < '0' + std::min(radix, 10)) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        // The cap of 2^40 lies above every limit parse_ipv4 tests, and 2^40 * 16 still fits in 64
        // bits. Once reached it holds, as a further digit only makes the product larger.
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
    }
    return value;
}

}  // namespace

namespace detail {

bool ends_in_a_number(std::string_view domain) {
    if (!domain.empty() && domain.back() == '.') {
        // Only one dot is dropped: "1.2.." still ends in an empty label and is not a number.
        domain.remove_suffix(1);
        if (domain.empty()) return false;
    }
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty()) return false;
    // Plain digits are enough even when they are bad octal. "foo.09" must count as a number so
    // that parse_ipv4 rejects it instead of it passing as a domain.
    if (std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    // "0x" with nothing after it counts as well, since all_of is true for an empty range;
    // parse_ipv4_number reads it as 0.
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
           std::all_of(last.begin() + 2, last.end(), is_hex_digit);
}

Result<std::uint32_t> parse_ipv4(std::string_view text) {
    // One trailing dot is allowed ("1.2.3.4.").
    if (text.size() > 1 && text.back() == '.') text.remove_suffix(1);
    std::uint64_t numbers[4] = {};
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        // Tested before the part is stored, so a fifth part cannot run past the array.
        if (count == 4) return make_error("invalid IPv4 address");
        const auto number = parse_ipv4_number(text.substr(start, dot - start));
        if (!number) return make_error("invalid IPv4 address");
        numbers[count++] = *number;
        if (dot == text.size()) break;
        start = dot + 1;
    }
    const std::size_t last = count - 1;
    for (std::size_t i = 0; i < last; ++i) {
        if (numbers[i] > 255) return make_error("invalid IPv4 address");
    }
    // The last part fills all the bytes the earlier ones leave. With two parts it may be up to
    // 2^24 - 1, so "127.1" is 127 << 24 plus 1, which is 127.0.0.1.
    if (numbers[last] >= (std::uint64_t{1} << (8 * (4 - last)))) return make_error("invalid IPv4 address");
    std::uint64_t address = numbers[last];
    for (std::size_t i = 0; i < last; ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

// Fills eight 16-bit pieces from left to right and afterwards moves those that follow "::" to the
// end. `compress` is the index just after the "::", which itself takes up one piece, or -1 when
// there is none.
Result<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
    std::uint16_t pieces[8] = {};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const std::size_t n = text.size();
    // Past the end this gives -1, which is no byte value, so the code can look ahead without a
    // bounds check.
    const auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(text[i]) : -1; };
    const auto fail = [] { return make_error("invalid IPv6 address"); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail();
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return fail();
        // The colon after a piece is consumed along with that piece, so a colon met here is the
        // second one of "::".
        if (at(p) == ':') {
            if (compress != -1) return fail();
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && at(p) != -1 && is_hex_digit(static_cast<char>(at(p)))) {
            value = value * 16 + hex_value(static_cast<char>(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return fail();
            // The digits were read as hex but belong to a dotted IPv4 tail, so they are read again
            // as decimal. The tail fills two pieces, hence the limit of 6.
            p -= length;
            if (piece > 6) return fail();
            int numbers_seen = 0;
            while (at(p) != -1) {
                int part = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (at(p) < '0' || at(p) > '9') return fail();
                while (at(p) >= '0' && at(p) <= '9') {
                    const int digit = at(p) - '0';
                    if (part == -1) {
                        part = digit;
                    } else if (part == 0) {
                        return fail();
                    } else {
                        part = part * 10 + digit;
                    }
                    if (part > 255) return fail();
                    ++p;
                }
                // Two decimal parts share one piece: 1 then 2 gives 0x0102. `piece` moves on after
                // the second and the fourth.
                pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail();
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon may not end the address. "1::" passes, because its second colon still
            // follows here.
            if (at(p) == -1) return fail();
        } else if (at(p) != -1) {
            return fail();
        }
        pieces[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        // For "1::2" the pieces are 1, 0, 2 with `compress` 2 and one swap: piece 2 trades places
        // with piece 7, giving 1, six zeros, 2. Working from the back keeps the order of the moved
        // pieces.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(pieces[piece], pieces[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail();
    }
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pieces[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pieces[i] & 0xFF);
    }
    return bytes;
}

std::string serialize_ipv4(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string serialize_ipv6(const std::array<std::uint8_t, 16>& address) {
    std::uint16_t pieces[8];
    for (int i = 0; i < 8; ++i) pieces[i] = static_cast<std::uint16_t>(address[2 * i] << 8 | address[2 * i + 1]);
    // The first longest run of two or more zero pieces is written as "::".
    int compress = -1;
    // Starting at 1 leaves a lone zero piece written as "0", and the strict comparison below keeps
    // the first of two equal runs.
    int best = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 8 && pieces[end] == 0) ++end;
        if (end - i > best) {
            best = end - i;
            compress = i;
        }
        i = end;
    }
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // The piece before the run has already written its colon, so one more completes "::";
            // a run at the start has to write both. The loop's own increment skips the last piece
            // of the run.
            out += i == 0 ? "::" : ":";
            i += best - 1;
            continue;
        }
        fmt::format_to(std::back_inserter(out), "{:x}", pieces[i]);
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

namespace {

// Length of the valid UTF-8 sequence at `text[i]`, or 0 when it is not one. On failure
// `consumed` is the maximal subpart to replace by one U+FFFD.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::size_t& consumed) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t length;
    // These bounds apply to the second byte only. They shut out overlong forms after E0 and F0,
    // surrogates after ED and values past U+10FFFF after F4.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return 0;
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
        // Grows with each accepted byte. In E2 82 41 it stops at 2, so one replacement stands for
        // E2 82 and the 41 is read afresh as "A".
        consumed = k + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t consumed;
        const std::size_t length = utf8_sequence(text, i, consumed);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    // The result can be longer than the input, since a replacement takes three bytes and may stand
    // for one.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t consumed;
        const std::size_t length = utf8_sequence(text, i, consumed);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            i += consumed;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace detail

// An IPv6 host comes out with its brackets, the form that parse_host recognises.
std::string Host::serialize() const {
    switch (kind) {
        case HostKind::ipv4: return detail::serialize_ipv4(ipv4);
        case HostKind::ipv6: return detail::serialize_ipv6(ipv6);
        case HostKind::domain:
        case HostKind::opaque: return name;
        case HostKind::empty: return {};
    }
    return {};
}

Result<Host> parse_host(std::string_view input, bool opaque) {
    // Brackets are tested before `opaque`, so an IPv6 address is understood for both kinds of
    // host.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return make_error("invalid IPv6 address");
        auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::move(address).take_error();
        Host host;
        host.kind = HostKind::ipv6;
        host.ipv6 = *address;
        return host;
    }
    if (opaque) return parse_opaque_host(input);
    if (input.empty()) return make_error("empty host");
    // Declared outside the block below because `domain` may point into it until the mapping is
    // done.
    std::string decoded;
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        decoded = detail::percent_decode(input);
        // Decoding can produce any byte, so UTF-8 validity is tested on the result: "%FF" fails
        // here.
        if (!detail::is_valid_utf8(decoded)) return make_error("invalid host");
        domain = decoded;
    }
    auto ascii = detail::domain_to_ascii(domain);
    if (!ascii) return std::move(ascii).take_error();
    Host host;
    if (detail::ends_in_a_number(*ascii)) {
        auto address = detail::parse_ipv4(*ascii);
        if (!address) return std::move(address).take_error();
        host.kind = HostKind::ipv4;
        host.ipv4 = *address;
        return host;
    }
    host.kind = HostKind::domain;
    host.name = std::move(*ascii);
    return host;
}

}  // namespace tumbleby::url
