// The compiled-in configuration: identity, policies, file scope and grants.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "config/app_config.h"

namespace tumbleby::config {
namespace {

// Built once, on first use, and shared by the tests. A failed build throws with its message, so
// the test that asked fails with the reason and no test sees half a configuration.
const AppConfig& config() {
    static const AppConfig built = [] {
        auto result = build_app_config();
        if (!result) throw std::runtime_error(result.error());
        return std::move(result).value();
    }();
    return built;
}

// A map makes the comparison independent of the order of the directives. It would also hide a name
// given twice, so emplace has to report each one as new.
std::map<std::string, std::string> directives(const platform::ContentPolicy& policy) {
    std::map<std::string, std::string> out;
    for (const auto& [name, sources] : policy.directives) EXPECT_TRUE(out.emplace(name, sources).second) << name;
    return out;
}

TEST(AppConfig, CarriesTheProgramsIdentity) {
    const AppConfig& c = config();
    EXPECT_EQ(c.identity.name, "Tumbleby");
    EXPECT_EQ(c.identity.version, "0.3.16");
    EXPECT_EQ(c.identity.version_major, 0);
    EXPECT_EQ(c.identity.version_minor, 3);
    EXPECT_EQ(c.identity.version_patch, 16);
    EXPECT_EQ(c.identity.description, "Tumbleby - put anything alive on your screen.");
    EXPECT_EQ(c.identity.package_name, "tumbleby");
    EXPECT_EQ(c.identifier, "app.tumbleby.desktop");
    EXPECT_EQ(c.deep_link_scheme, "tumbleby");
    EXPECT_NE(c.app_scheme, c.deep_link_scheme);  // a deep link never loads a page
    EXPECT_EQ(c.asset_scheme, "asset");
    // The service hosts are build settings; their shipped values by default.
    EXPECT_FALSE(c.product_web_domain.empty());
    EXPECT_FALSE(c.api_host.empty());
    EXPECT_FALSE(c.gif_service_domain.empty());
    EXPECT_EQ(c.product_web_domain.find('@'), std::string::npos);
}

TEST(AppConfig, ProductionPolicy) {
    const auto p = directives(config().production_policy);
    const std::string web = config().product_web_domain;
    const std::string gif = config().gif_service_domain;
    // The domains come from the configuration, so the test holds for other build settings too.
    // Comparing whole maps means that an added directive fails just as a changed one does.
    const std::map<std::string, std::string> expected{
        {"base-uri", "'self'"},
        {"connect-src", "'self' tumbleby-app: asset: https://" + web + " https://*." + web + " https://*." + gif},
        {"default-src", "'self'"},
        {"font-src", "'self' data:"},
        {"frame-src", "'none'"},
        {"img-src", "'self' asset: https://*." + gif + " https: data: blob:"},
        {"media-src", "'self' asset: https://*." + gif + " https: data: blob:"},
        {"object-src", "'none'"},
        {"script-src", "'self'"},
        {"style-src", "'self' 'unsafe-inline'"},
    };
    EXPECT_EQ(p, expected);
}

TEST(AppConfig, DevelopmentPolicyDiffersOnlyWhereItMayReachTheDevelopmentServer) {
    auto prod = directives(config().production_policy);
    auto dev = directives(config().development_policy);
    // During development the pages may reach the local server's web socket and any http or https
    // address; production names its hosts for connections.
    EXPECT_EQ(dev["connect-src"], "'self' tumbleby-app: asset: ws://localhost:5175 http: https:");
    EXPECT_EQ(dev["img-src"], "'self' asset: https: http: data: blob:");
    EXPECT_EQ(dev["media-src"], dev["img-src"]);
    // These seven and the three checked above make up the ten directives of the production policy.
    for (const char* same : {"base-uri", "default-src", "font-src", "frame-src", "object-src", "script-src", "style-src"}) {
        EXPECT_EQ(dev[same], prod[same]) << same;
    }
    EXPECT_EQ(config().exempt_directives, std::vector<std::string>{"style-src"});
}

// The stage shows characters from our own pages, the media folders and inline data only; a
// drawing that slipped something past the sanitiser still cannot reach the web.
TEST(AppConfig, StagePageLoadsNoImageOrMediaFromTheWeb) {
    const auto policies = page_policies(config());
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].first, "/stage.html");
    auto stage = directives(policies[0].second);
    auto common = directives(build_policy(config()));
    EXPECT_EQ(stage["img-src"], "'self' asset: data: blob:");
    EXPECT_EQ(stage["media-src"], "'self' asset: data: blob:");
    // The two directives that may differ are taken out of both maps, so the comparison proves that
    // the stage page departs from the common policy nowhere else.
    stage.erase("img-src"), stage.erase("media-src"), common.erase("img-src"), common.erase("media-src");
    EXPECT_EQ(stage, common);

    platform::PolicyHeaders headers{"common", {{"/stage.html", "stage"}}};
    // The path has to match exactly; with a closing slash it already falls back to the common
    // policy.
    EXPECT_EQ(headers.for_path("/stage.html"), "stage");
    EXPECT_EQ(headers.for_path("/index.html"), "common");
    EXPECT_EQ(headers.for_path("/stage.html/"), "common");
}

TEST(AppConfig, FileScopeIsTheCacheAndLibraryFolders) {
    // The scope is built from the data folder passed in and covers two folders below it, not the
    // data folder itself, where files such as the settings may lie.
    const auto folders = file_scope_folders(config(), "/home/u/.local/share/app.tumbleby.desktop");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/home/u/.local/share/app.tumbleby.desktop/cache");
    EXPECT_EQ(folders[1], "/home/u/.local/share/app.tumbleby.desktop/library");
}

TEST(AppConfig, UpdaterSettings) {
    const auto& updater = config().updater;
    ASSERT_EQ(updater.endpoints.size(), 1u);
    // The names in double braces stay in the configured address as they are; they are
    // placeholders, not values known at build time.
    EXPECT_EQ(updater.endpoints[0], "https://" + config().api_host + "/api/v1/updates/{{target}}-{{arch}}/{{current_version}}");
    EXPECT_EQ(updater.pubkey.size(), 152u);  // base64 of a minisign public-key file
    EXPECT_EQ(updater.windows_install_mode, "passive");
}

TEST(Grants, TheLibraryMayCallEveryProgramCommandAndStagesFifteen) {
    const auto& grants = config().grants;
    EXPECT_EQ(grants.allowed.size(), 148u);
    size_t program = 0, stage = 0;
    // Counts over one pass: keys without the "plugin:" prefix are the program's own commands, 49
    // of 148, which leaves 99 for plugins. The stage count covers both kinds, so a plugin command
    // opened to stages changes it too.
    for (const auto& [key, patterns] : grants.allowed) {
        EXPECT_EQ(patterns.front(), "library") << key;  // the library's grant comes first
        if (!key.starts_with("plugin:")) ++program;
        // Looks for the pattern as literal text; the star is not expanded here.
        if (std::find(patterns.begin(), patterns.end(), "stage-*") != patterns.end()) ++stage;
    }
    EXPECT_EQ(program, 49u);
    EXPECT_EQ(stage, 17u);
}

TEST(Grants, AdmitWhatEachWindowMayCall) {
    struct Case {
        const char* command;
        const char* label;
        bool admitted;
    };
    // The library is matched by its exact label, so a capital or an extra letter is refused, while
    // the star in the stage pattern may also stand for nothing, as "stage-" shows. A command
    // without a grant is refused even to the library. Stages may listen to events but not emit
    // them.
    const Case cases[] = {
        {"set_settings", "stage-0-normal", false},
        {"set_settings", "library", true},
        {"get_state", "stage-0-normal", true},
        {"update_overlay", "stage-1-top", true},
        {"stage_set_hit_rects", "stage-0-normal", true},
        {"plugin:event|listen", "stage-0-normal", true},
        {"plugin:event|emit", "stage-0-normal", false},
        {"plugin:window|set_title", "library", true},
        {"plugin:window|set_size", "library", false},
        {"plugin:dialog|save", "library", false},
        {"plugin:dialog|open", "library", true},
        {"plugin:notification|notify", "library", false},
        {"plugin:updater|check", "library", false},
        {"plugin:global-shortcut|register", "library", false},
        {"quit_app", "stage-0-normal", false},
        {"get_state", "Library", false},
        {"get_state", "libraryx", false},
        {"get_state", "stage-", true},
        {"not_a_command", "library", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::admit(config().grants, c.command, c.label, true).ok(), c.admitted) << c.command << " from " << c.label;
    }
}

}  // namespace
}  // namespace tumbleby::config
