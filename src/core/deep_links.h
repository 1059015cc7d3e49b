// Deep links ("tumbleby://add/<slug>", "…/scene/<slug>", "…/gif/<id>") from the command line,
// from second launches and from the desktop's link hand-over. Any other "tumbleby:" text only
// opens the library window; texts of other schemes are ignored. The same link within 2 s is
// handled once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"

namespace tumbleby {

// Its ASCII-lower-cased copy is at least 11 bytes and begins with "tumbleby://".
bool is_deep_link_arg(std::string_view text);

std::vector<std::string> filter_deep_link_args(const std::vector<std::string>& args);

// What a link asks for: kind "add", "scene" or "gif" with its slug; none when the link only
// opens the library (or is not ours at all, see `is_ours`).
struct DeepLinkTarget {
    std::string kind;
    std::string slug;
};
std::optional<DeepLinkTarget> parse_deep_link(std::string_view link);

// Handles each link in order on the caller's thread; window work goes to the blocking pool.
void handle_deep_links(App& app, std::vector<std::string> links);

// A second launch: its links are handled; without any, the library window comes forward.
void on_second_instance(App& app, const std::vector<std::string>& args);

}  // namespace tumbleby
