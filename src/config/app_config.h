// The program's configuration, compiled in from config/: identity, page schemes, content
// policies, the local-file scope, the updater settings and the command grants. Built once at
// start; read-only afterwards. No file, setting or environment variable is read.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/admission.h"
#include "platform/content_policy.h"

namespace tumbleby::config {

struct AppIdentity {
    std::string name;         // "Tumbleby"
    std::string version;      // "0.3.16"
    int version_major = 0, version_minor = 0, version_patch = 0;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}}
    std::string pubkey;                  // minisign public key, base64 of the key file
    std::string windows_install_mode;
};

struct AppConfig {
    AppIdentity identity;
    std::string identifier;        // "app.tumbleby.desktop": names the data directory
    std::string app_scheme;        // our pages
    std::string asset_scheme;      // local files below the file scope
    std::string deep_link_scheme;  // links handed to the program, never a page scheme
    std::string product_web_domain;
    std::string api_host;
    std::string gif_service_domain;
    std::string dev_server;
    platform::ContentPolicy production_policy;
    platform::ContentPolicy development_policy;
    // What the stage page's policy changes: it shows only our own files, never the web.
    platform::ContentPolicy stage_page_directives;
    std::vector<std::string> exempt_directives;  // no hash or nonce is ever added to these
    std::vector<std::string> file_scope;         // "$APPDATA/cache/**", ...
    UpdaterSettings updater;
    platform::GrantTable grants;
};

// Parses the compiled-in files. Fails only if they are broken, which a test rules out.
Result<AppConfig> build_app_config();

// The policy of this build kind (development builds are those compiled with
// TUMBLEBY_DEVELOPMENT_BUILD).
const platform::ContentPolicy& build_policy(const AppConfig& config);

// Every page path that has a policy of its own in this build kind, with that policy.
std::vector<std::pair<std::string, platform::ContentPolicy>> page_policies(const AppConfig& config);

// The folders the file scope admits, for a data directory: "$APPDATA/cache/**" becomes
// <data_dir>/cache.
std::vector<std::filesystem::path> file_scope_folders(const AppConfig& config, const std::filesystem::path& data_dir);

}  // namespace tumbleby::config
