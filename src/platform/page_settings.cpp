/*
 * Composes page and local file addresses on the host "localhost", each under its own scheme.
 */
#include "platform/page_settings.h"

namespace tumbleby::platform {

std::string page_url(std::string_view app_scheme, std::string_view page) {
    std::string url(app_scheme);
    url += "://localhost";
    // Keeps the page name from running into the host; an empty page gives the root "/".
    if (page.empty() || page.front() != '/') url += '/';
    url += page;
    return url;
}

std::string asset_url(std::string_view asset_scheme, const std::filesystem::path& file) {
    std::string url(asset_scheme);
    url += "://localhost";
    url += percent_encode_path(file.native());
    return url;
}

}  // namespace tumbleby::platform
