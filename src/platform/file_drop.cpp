/*
 * Splits a dropped URI list into lines and reduces each to a decoded path. A line that fails a
 * check becomes an empty string, which the list builder leaves out, so one bad entry does not cost
 * the others.
 */
#include "platform/file_drop.h"

#include "platform/asset_scope.h"

namespace tumbleby::platform {

namespace {

// Only the text is lowered, so the prefix must be given in lowercase.
bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The path of one file URI, or empty when the line is not a local file.
std::string path_of(std::string_view uri) {
    if (!starts_with_ascii_case(uri, "file://")) return {};
    std::string_view rest = uri.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    // The size check turns the prefix test into an exact one: "localhost.example" is refused.
    if (!host.empty() && !(host.size() == 9 && starts_with_ascii_case(host, "localhost"))) return {};
    rest = rest.substr(slash);
    // A query or fragment is not part of a file name.
    const size_t end = rest.find_first_of("?#");
    // Cut before decoding, so an escaped "%3F" or "%23" stays in the name: "/a%23b?x" gives
    // "/a#b".
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    auto path = percent_decode(rest);
    return path ? std::move(*path) : std::string();
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < uri_list.size()) {
        size_t end = uri_list.find('\n', start);
        if (end == std::string_view::npos) end = uri_list.size();
        std::string_view line = uri_list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        std::string path = path_of(line);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace tumbleby::platform
