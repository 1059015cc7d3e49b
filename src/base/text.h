// Small text helpers over UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tumbleby {

// Length of the UTF-8 sequence that starts at text[i] (i < text.size()), or 0 when it is not a
// valid one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t utf8_sequence_length(std::string_view text, size_t i);

// True for the code points of the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// `text` without Unicode white space at either end. Bytes that are not valid UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);

// Number of Unicode scalar values; every byte that is not part of a valid sequence counts as one.
size_t count_chars(std::string_view text);

// The first `max_chars` Unicode scalar values of `text` (counted as count_chars does), never
// ending inside a UTF-8 sequence.
std::string_view cut_to_chars(std::string_view text, size_t max_chars);

// A-Z become a-z; every other byte stays.
std::string ascii_lower(std::string_view text);

}  // namespace tumbleby
