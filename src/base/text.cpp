/*
 * Measures, trims and cuts UTF-8 text and lower-cases ASCII. utf8_sequence_length judges whether
 * bytes form a character, and the file-local helpers turn its 0 into one stray byte, so the loops
 * built on them advance by at least one byte on malformed input too. Trimming and cutting return
 * views into the caller's text, which must outlive them, while lower-casing returns a copy.
 */
#include "base/text.h"

#include <cstdint>

namespace tumbleby {

namespace {

// The code point of the valid sequence of `length` bytes at text[i].
char32_t decode(std::string_view text, size_t i, size_t length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 1) return byte(0);
    // The shifted mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    char32_t code = byte(0) & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (byte(k) & 0x3F);
    return code;
}

// Bytes taken by the character at text[i]: a valid sequence, or one stray byte.
size_t step(std::string_view text, size_t i) {
    const size_t length = utf8_sequence_length(text, i);
    return length == 0 ? 1 : length;
}

// Sets `length` whatever the answer, because both loops in trim_white_space advance by it.
bool white_at(std::string_view text, size_t i, size_t& length) {
    length = utf8_sequence_length(text, i);
    if (length == 0) {
        length = 1;
        return false;
    }
    return is_unicode_white_space(decode(text, i, length));
}

}  // namespace

size_t utf8_sequence_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, so a two-byte code is at least 0x80 and needs no
    // range check below.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
        return 0;
    }
    return length;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    size_t length = 0;
    while (begin < text.size() && white_at(text, begin, length)) begin += length;
    // Forward again, so sequences are read from their first byte; `end` follows the last
    // character that is not white space.
    size_t end = begin;
    for (size_t i = begin; i < text.size(); i += length) {
        // A white character leaves `end` alone, so inner white space stays once a later character
        // moves `end` past it.
        if (!white_at(text, i, length)) end = i + length;
    }
    return text.substr(begin, end - begin);
}

size_t count_chars(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += step(text, i)) ++count;
    return count;
}

std::string_view cut_to_chars(std::string_view text, size_t max_chars) {
    size_t i = 0;
    for (size_t taken = 0; taken < max_chars && i < text.size(); ++taken) i += step(text, i);
    return text.substr(0, i);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte sequences are 0x80 or above and fall outside this range.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace tumbleby
