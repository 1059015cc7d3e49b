/*
 * Turns a Range header and a file size into the status, offset, length and Content-Range text of
 * the answer. Text that can't be read as one range falls back to the whole file, while a readable
 * range that holds no byte of the file gets 416. First and last are both inclusive, hence the + 1
 * and - 1 in the arithmetic.
 */
#include "platform/byte_range.h"

#include <fmt/format.h>

#include <charconv>

namespace tumbleby::platform {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<uint64_t> parse_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // After the digit check, what can still fail is a number too large for 64 bits; callers treat
    // it as malformed.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

RangeAnswer whole(uint64_t size) { return {200, 0, size, {}}; }

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> header, uint64_t size, uint64_t max_length) {
    if (!header) return whole(size);
    std::string_view spec = trim(*header);
    constexpr std::string_view kUnit = "bytes=";
    if (spec.size() < kUnit.size()) return whole(size);
    for (size_t i = 0; i < kUnit.size(); ++i) {
        const char c = spec[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kUnit[i]) return whole(size);
    }
    spec = trim(spec.substr(kUnit.size()));
    if (spec.find(',') != std::string_view::npos) return whole(size);
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return whole(size);
    const std::string_view first_text = trim(spec.substr(0, dash));
    const std::string_view last_text = trim(spec.substr(dash + 1));

    uint64_t first = 0, last = 0;
    if (first_text.empty()) {
        // "bytes=-N": the last N bytes.
        const auto suffix = parse_number(last_text);
        if (!suffix) return whole(size);
        if (*suffix == 0 || size == 0) return {416, 0, 0, fmt::format("bytes */{}", size)};
        // Of 1000 bytes, "bytes=-200" gives 800 to 999; a suffix of 5000 starts at 0 instead of
        // wrapping below zero.
        first = *suffix >= size ? 0 : size - *suffix;
        last = size - 1;
    } else {
        const auto start = parse_number(first_text);
        if (!start) return whole(size);
        std::optional<uint64_t> end;
        if (!last_text.empty()) {
            end = parse_number(last_text);
            if (!end || *end < *start) return whole(size);
        }
        // Also catches each start in an empty file, so size - 1 below can't wrap.
        if (*start >= size) return {416, 0, 0, fmt::format("bytes */{}", size)};
        first = *start;
        last = end && *end < size ? *end : size - 1;
    }
    // With a size of 1000 and a limit of 400, "bytes=0-" gives last = 399 and "bytes 0-399/1000".
    // A limit of 0 means no cut.
    if (max_length > 0 && last - first + 1 > max_length) last = first + max_length - 1;
    return {206, first, last - first + 1, fmt::format("bytes {}-{}/{}", first, last, size)};
}

}  // namespace tumbleby::platform
