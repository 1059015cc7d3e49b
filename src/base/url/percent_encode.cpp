/*
 * Decides which bytes of a URL component must be percent-encoded, writes them as such and reverses
 * the process. A 256-entry table, built at compile time, holds one flag per component set, and
 * both encoders consult it through the same test. The text encoder hands the bytes that need
 * escaping to the single-byte one. Decoding uses no table and takes no set.
 */
#include "base/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace tumbleby::url::detail {
namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

// One byte a flag per set, so a lookup is one load and a test.
constexpr std::array<std::uint8_t, 256> build_table() {
    std::array<std::uint8_t, 256> table{};
    const auto add = [&](std::string_view bytes, std::uint8_t flags) {
        for (char c : bytes) table[static_cast<unsigned char>(c)] |= flags;
    };
    const std::uint8_t all = bit(EncodeSet::c0_control) | bit(EncodeSet::fragment) | bit(EncodeSet::query) |
                             bit(EncodeSet::special_query) | bit(EncodeSet::path) | bit(EncodeSet::userinfo);
    for (int c = 0; c < 0x20; ++c) table[c] |= all;
    for (int c = 0x7F; c < 0x100; ++c) table[c] |= all;
    add(" \"<>`", bit(EncodeSet::fragment));
    // The query sets are not a superset of the fragment set: the backtick is escaped in a fragment
    // but stays literal in a query, while "#" is the reverse.
    const std::uint8_t query_and_up = bit(EncodeSet::query) | bit(EncodeSet::special_query) |
                                      bit(EncodeSet::path) | bit(EncodeSet::userinfo);
    add(" \"#<>", query_and_up);
    add("'", bit(EncodeSet::special_query));
    add("?`{}", bit(EncodeSet::path) | bit(EncodeSet::userinfo));
    add("/:;=@[\\]^|", bit(EncodeSet::userinfo));
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = build_table();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// "%" is in no set, so existing escapes pass through unchanged: "%20" does not become "%2520".
bool needs_encoding(unsigned char byte, EncodeSet set) { return (kTable[byte] & bit(set)) != 0; }

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (needs_encoding(byte, set)) {
        const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(encoded, 3);
    } else {
        out.push_back(static_cast<char>(byte));
    }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
    std::size_t start = 0;
    // Unescaped runs are copied whole. For "a b" in a path, the space at index 1 flushes "a", adds
    // "%20" and moves start to 2; the final append adds "b". The text must not view out itself,
    // since appending may reallocate it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needs_encoding(byte, set)) continue;
        out.append(text.substr(start, i - start));
        append_encoded(out, byte, set);
        start = i + 1;
    }
    out.append(text.substr(start));
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digit reads inside the text, so a trailing "%4" is copied
        // literally.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            // Skipping the digits makes this a single pass: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace tumbleby::url::detail
