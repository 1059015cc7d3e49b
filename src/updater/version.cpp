/*
 * Reads "major.minor.patch" strictly from left to right into a Version, and writes one back as
 * text.
 */
#include "updater/version.h"

#include <fmt/format.h>

#include <charconv>

namespace tumbleby::updater {

std::string Version::text() const { return fmt::format("{}.{}.{}", major, minor, patch); }

std::optional<Version> parse_version(std::string_view text) {
    Version version;
    int* parts[] = {&version.major, &version.minor, &version.patch};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        const char* start = at;
        // Needed before from_chars, which would accept a minus sign.
        if (at == end || *at < '0' || *at > '9') return std::nullopt;
        const auto [next, error] = std::from_chars(at, end, *parts[i]);
        // Nine digits reach at most 999999999, which fits a 32-bit int.
        if (error != std::errc() || next - start > 9) return std::nullopt;
        at = next;
        if (i < 2) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
    }
    if (at != end) return std::nullopt;
    return version;
}

}  // namespace tumbleby::updater
