/*
 * Writes texts between quotation marks in two forms: strict JSON for output, and a readable form
 * for reader messages. The JSON form looks up the class of each byte in a table and copies
 * unchanged stretches in one go, breaking off only where a byte must be escaped or replaced.
 * Multi-byte sequences are checked for well-formed UTF-8 on the way. The message form goes byte by
 * byte and does no such check.
 */
#include "base/json/string_escape.h"

#include <array>
#include <cstdint>

namespace tumbleby::json {
namespace {

enum : std::uint8_t { kPlain = 0, kEscape = 1, kMultiByte = 2 };

constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = kEscape;
    table['"'] = kEscape;
    table['\\'] = kEscape;
    for (int c = 0x80; c < 0x100; ++c) table[c] = kMultiByte;
    return table;
}();

// Length of the well-formed UTF-8 sequence at the start of `rest`, or 0.
std::size_t utf8_sequence_length(std::string_view rest) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(rest[i]); };
    // The bounds test comes first, so a sequence cut off by the end of the text counts as
    // malformed and nothing is read past it.
    const auto continuation = [&](std::size_t i) { return i < rest.size() && (byte(i) & 0xC0) == 0x80; };
    const std::uint8_t lead = byte(0);
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

void append_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::uint8_t kind = kByteClass[c];
        if (kind == kPlain) {
            ++i;
            continue;
        }
        if (kind == kMultiByte) {
            if (std::size_t length = utf8_sequence_length(text.substr(i))) {
                // A well-formed sequence stays in the pending run and is copied with it later.
                i += length;
                continue;
            }
            out.append(text.data() + run, i - run);
            out += "\xEF\xBF\xBD";
            // Just one byte is given up, and the scan resumes at the next. E2 82 followed by "a"
            // therefore gives two U+FFFD and then "a".
            run = ++i;
            continue;
        }
        out.append(text.data() + run, i - run);
        append_escape(out, c);
        run = ++i;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

std::string quote_for_message(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace tumbleby::json
