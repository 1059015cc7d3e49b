/*
 * Checks the pages built into the program: against the files of the built web directory, by
 * looking up paths, and by unpacking a stream that is not valid. The first test compares both
 * paths and contents, so a file left out, an extra entry or a changed byte fails it. The tests
 * share no state and can run in any order.
 */
#include "web_assets/web_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace tumbleby;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

TEST(WebAssets, EveryBuiltFileIsEmbeddedByteForByte) {
    const fs::path dist = TUMBLEBY_WEB_DIST;
    std::set<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        // Puts a file in the form the embedded paths use: styles/app.css under dist becomes
        // /styles/app.css.
        if (entry.is_regular_file()) built.insert("/" + fs::relative(entry.path(), dist).generic_string());
    }
    // Without this, an empty build directory would agree with an empty table and the test would
    // pass.
    ASSERT_FALSE(built.empty());

    std::set<std::string> embedded;
    for (const auto& entry : web_assets::entries()) {
        embedded.insert(std::string(entry.path));
        auto bytes = web_assets::decompress(entry);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        // The leading slash has to go: joined with an absolute path, operator/ would discard dist.
        EXPECT_EQ(*bytes, read_file(dist / std::string(entry.path).substr(1))) << entry.path;
    }
    EXPECT_EQ(embedded, built);
}

TEST(WebAssets, FindsPagesByExactPath) {
    struct Case {
        std::string path;
        std::optional<std::string> found;
        std::string mime;
    };
    const Case cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/stage.html", "/stage.html", "text/html; charset=utf-8"},
        {"/stage.js", "/stage.js", "text/javascript; charset=utf-8"},
        {"/styles/app.css", "/styles/app.css", "text/css; charset=utf-8"},
        {"/INDEX.HTML", std::nullopt, ""},
        {"/../index.html", std::nullopt, ""},
        {"/missing.html", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto entry = web_assets::find(c.path);
        ASSERT_EQ(entry.has_value(), c.found.has_value()) << c.path;
        if (entry) {
            // Dereferencing c.found is sound here because the assertion above ends the test when
            // only one side has a value.
            EXPECT_EQ(entry->path, *c.found);
            EXPECT_EQ(entry->mime_type, c.mime);
        }
    }
}

TEST(WebAssets, DamagedStreamIsAnError) {
    const web_assets::Entry broken{"/x.html", "text/html", "not brotli", 10};
    const auto bytes = web_assets::decompress(broken);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), "embedded page /x.html is damaged");
}
