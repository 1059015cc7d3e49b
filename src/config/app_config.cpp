/*
 * Turns the two compiled-in JSON texts into one typed configuration and derives policies and
 * folders from it. build_app_config parses both texts and fills the whole structure, or returns an
 * error and no partial result. Missing keys and wrong types surface as exceptions from the JSON
 * library, while shape errors that the code tests itself come back as results; both end as an
 * error for the caller. The remaining functions only read the finished configuration.
 */
#include "config/app_config.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "config/config_files.h"

namespace tumbleby::config {

namespace {

using nlohmann::json;

// Keeps the directives in their listed order. A wrong pair length is reported here, while a name
// or source that is not a string throws and is caught in build_app_config.
Result<platform::ContentPolicy> read_policy(const json& directives) {
    platform::ContentPolicy policy;
    for (const json& directive : directives) {
        if (!directive.is_array() || directive.size() != 2) return make_error("a policy directive is a [name, sources] pair");
        policy.directives.emplace_back(directive[0].get<std::string>(), directive[1].get<std::string>());
    }
    return policy;
}

// Fills the text fields, then splits the version into its three numbers. "0.3.16" gives 0, 3 and
// 16.
Result<AppIdentity> read_identity(const json& app) {
    AppIdentity identity;
    identity.name = app.at("productName").get<std::string>();
    identity.version = app.at("version").get<std::string>();
    identity.authors = app.at("authors").get<std::string>();
    identity.description = app.at("description").get<std::string>();
    identity.package_name = app.at("packageName").get<std::string>();
    // Plain major.minor.patch: the shipped version has no pre-release part.
    int* parts[] = {&identity.version_major, &identity.version_minor, &identity.version_patch};
    const std::string& text = identity.version;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (size_t i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(at, end, *parts[i]);
        // Besides text that is not a number, this refuses one too large for an int.
        if (error != std::errc() || next == at) return make_error("the version is not major.minor.patch");
        at = next;
        if (i < 2) {
            // Only the first two numbers must be followed by a dot, so "1.2" stops here when the
            // text ends after the 2.
            if (at == end || *at != '.') return make_error("the version is not major.minor.patch");
            ++at;
        }
    }
    if (at != end) return make_error("the version is not major.minor.patch");
    return identity;
}

// Uses at() for every lookup, so a missing key throws instead of leaving a default value behind.
Result<AppConfig> parse(const json& app, const json& capabilities) {
    AppConfig config;
    auto identity = read_identity(app);
    if (!identity) return std::move(identity).take_error();
    config.identity = std::move(*identity);
    config.identifier = app.at("identifier").get<std::string>();
    config.app_scheme = app.at("appScheme").get<std::string>();
    config.asset_scheme = app.at("assetScheme").get<std::string>();
    config.deep_link_scheme = app.at("deepLinkScheme").get<std::string>();
    config.product_web_domain = app.at("productWebDomain").get<std::string>();
    config.api_host = app.at("apiHost").get<std::string>();
    config.gif_service_domain = app.at("gifServiceDomain").get<std::string>();
    config.dev_server = app.at("devServer").get<std::string>();
    config.file_scope = app.at("fileScope").get<std::vector<std::string>>();

    const json& security = app.at("security");
    // Each policy is checked before it is moved into the configuration, and the first broken one
    // ends the parse with its own error.
    auto production = read_policy(security.at("production"));
    if (!production) return std::move(production).take_error();
    auto development = read_policy(security.at("development"));
    if (!development) return std::move(development).take_error();
    auto stage = read_policy(security.at("stagePage"));
    if (!stage) return std::move(stage).take_error();
    config.stage_page_directives = std::move(*stage);
    config.production_policy = std::move(*production);
    config.development_policy = std::move(*development);
    config.exempt_directives = security.at("dangerousDisableAssetCspModification").get<std::vector<std::string>>();

    const json& updater = app.at("plugins").at("updater");
    config.updater.endpoints = updater.at("endpoints").get<std::vector<std::string>>();
    config.updater.pubkey = updater.at("pubkey").get<std::string>();
    config.updater.windows_install_mode = updater.at("windows").at("installMode").get<std::string>();

    // Each capability grants its commands to its window patterns; a key granted by several
    // capabilities keeps them in file order (library first).
    for (const auto& [name, capability] : capabilities.items()) {
        (void)name;
        const auto windows = capability.at("windows").get<std::vector<std::string>>();
        for (const std::string& command : capability.at("commands").get<std::vector<std::string>>()) {
            // The first grant of a command creates its empty pattern list and later ones append to
            // it. If two capabilities grant a command to windows "a" and "b", its list holds both.
            auto& patterns = config.grants.allowed[command];
            patterns.insert(patterns.end(), windows.begin(), windows.end());
        }
    }
    return config;
}

}  // namespace

// The one place where exceptions from parsing and lookups become an error result, so callers need
// to handle only the Result.
Result<AppConfig> build_app_config() {
    try {
        // ordered_json would keep file order; the capabilities' order only matters for which
        // grant admits first, and any admitting grant is enough.
        return parse(json::parse(app_json()), json::parse(capabilities_json()));
    } catch (const std::exception& error) {
        return make_error(std::string("the generated context failed during creation: ") + error.what());
    }
}

// The choice is fixed at compile time. The reference points into `config`, which must outlive its
// use.
const platform::ContentPolicy& build_policy(const AppConfig& config) {
#ifdef TUMBLEBY_DEVELOPMENT_BUILD
    return config.development_policy;
#else
    return config.production_policy;
#endif
}

std::vector<std::pair<std::string, platform::ContentPolicy>> page_policies(const AppConfig& config) {
    // The stage page starts from this build's policy and has the stage directives applied to it,
    // so a change to the build policy reaches that page too.
    return {{"/stage.html", platform::with_directives(build_policy(config), config.stage_page_directives)}};
}

std::vector<std::filesystem::path> file_scope_folders(const AppConfig& config, const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> folders;
    constexpr std::string_view kAppData = "$APPDATA/";
    constexpr std::string_view kAnyDepth = "/**";
    for (const std::string& pattern : config.file_scope) {
        std::string_view rest(pattern);
        if (!rest.starts_with(kAppData) || !rest.ends_with(kAnyDepth)) continue;
        rest.remove_prefix(kAppData.size());
        rest.remove_suffix(kAnyDepth.size());
        // Looks for ".." anywhere in the text, so a folder named "a..b" is skipped as well as a
        // step to the parent.
        if (rest.empty() || rest.find("..") != std::string_view::npos) continue;
        folders.push_back(data_dir / std::string(rest));
    }
    return folders;
}

}  // namespace tumbleby::config
