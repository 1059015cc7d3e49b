// Program versions as the update service names them: "major.minor.patch", compared part by part.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::updater {

struct Version {
    int major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
    std::string text() const;
};

// Nothing unless the text is exactly three numbers of at most nine digits joined by ".".
std::optional<Version> parse_version(std::string_view text);

}  // namespace tumbleby::updater
