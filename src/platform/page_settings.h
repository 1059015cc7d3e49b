// What a backend needs to serve and guard the program's pages, fixed when it is built.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/asset_scope.h"
#include "platform/content_policy.h"
#include "platform/transport.h"

namespace tumbleby::platform {

struct ServedPage {
    std::string mime_type;
    std::string bytes;
};

// Path ("/stage.html", query removed) to the page served for it, or none (404).
using PageSource = std::function<std::optional<ServedPage>(std::string_view path)>;

struct PageSettings {
    std::string app_scheme;     // our pages: <app_scheme>://localhost/<path>
    std::string asset_scheme;   // local files: <asset_scheme>://localhost/<percent-encoded absolute path>
    ContentPolicy content_policy;
    // Pages served with a policy of their own instead: path ("/stage.html") to its policy.
    std::vector<std::pair<std::string, ContentPolicy>> page_policies;
    GrantTable grants;
    AssetScope asset_scope;     // until Pages::allow_local_folders replaces it
    // Browser storage shared by every web view, kept between runs.
    std::filesystem::path website_data_dir;
    std::filesystem::path website_cache_dir;
    PageSource pages;           // the embedded table when empty
};

// The address of an embedded page: "<scheme>://localhost" + page ("/stage.html?d=0").
std::string page_url(std::string_view app_scheme, std::string_view page);

// The address under which a page loads a local file.
std::string asset_url(std::string_view asset_scheme, const std::filesystem::path& file);

}  // namespace tumbleby::platform
