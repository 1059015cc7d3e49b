// What a character may be made of: references judged and normalised, files outside the media
// folders and links out of them refused, remote files fetched from the fake web service into
// the cache once and found there again, and the bytes the library page hands over stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>

#include <fmt/format.h>

#include "assets/cache_prune.h"
#include "assets/media_kind.h"
#include "assets/sources.h"
#include "stage/geometry.h"
#include "app/dispatch.h"
#include "config/app_config.h"
#include "net/service_config.h"
#include "support/fake_app.h"
#include "support/fake_service.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace tumbleby::assets {
namespace {

namespace fs = std::filesystem;
using json::Value;

// The six signature bytes and 20 bytes of filler, 26 in all, are enough for the sniffer to call
// this a GIF.
const std::string kGif = std::string("GIF89a") + std::string(20, '\x01');
// The lengths are spelled out because the text holds zero bytes: built from a plain literal, the
// second part would end at its first byte and be empty. No split is needed after \x0d, since the
// "I" that follows is not a hex digit.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) + std::string(17, '\0');
const std::string kSvg = "\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<SVG xmlns=\"http://www.w3.org/2000/svg\"></SVG>";

// Turns each group of three bytes into a 24-bit number and writes it as four 6-bit digits. "GIF"
// is 47 49 46 in hex, which splits into 17, 52, 37 and 6 and gives "R0lG", the text the data URLs
// below carry. Empty input gives an empty string.
std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast comes before the shift because char may be signed: a byte such as 0x89 from the
        // PNG signature would otherwise be extended with ones and spoil the upper bits.
        std::uint32_t chunk = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        // A short last group keeps zero bits for its missing bytes and is padded: one byte left
        // over, such as "G", gives "Rw==", two give a single "=".
        out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// As the library page's encodeURIComponent writes it.
std::string uri_component(std::string_view text) {
    std::string encoded;
    // The loop variable is unsigned because std::isalnum is undefined for negative values, and so
    // that a byte above 0x7F is written as two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            encoded += fmt::format("%{:02X}", c);
        }
    }
    return encoded;
}

void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file when the function returns. Binary mode keeps them as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing the result with known bytes
// also shows that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A definition with one state per (name, src) pair.
Value definition(const std::vector<std::pair<std::string, Value>>& states) {
    // The "states" object is there even for an empty list, so a definition made here differs from
    // one that has no states key.
    Value character = {{"states", Value::object()}};
    // Each value goes under "animation" in its state, which is where the resolver looks for "src"
    // and "frames". A name given twice keeps its last value.
    for (const auto& [name, animation] : states) character["states"][name] = {{"animation", animation}};
    return character;
}

// Fills in a slug, a name and a 100 by 100 size, so that a test fails or passes on the character
// alone. The origin matters only where a test passes "builtin", which changes how addresses with
// "/seed/" are read.
OverlaySource source_with(Value character, std::string origin = "local") {
    OverlaySource source;
    source.slug = "mine";
    source.name = "Mine";
    source.origin = std::move(origin);
    source.character = std::move(character);
    source.width = 100;
    source.height = 100;
    return source;
}

// The source is const, so the lookups cannot add what is missing: the state, its animation and a
// text "src" must all exist. Call it once resolving has succeeded.
std::string src_of(const OverlaySource& source, const std::string& state) {
    return source.character["states"][state]["animation"]["src"];
}

TEST(SniffFileType, KnowsTheKindsByTheirFirstBytes) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::string> kind;
    };
    // The PNG signature followed straight away by an acTL chunk, without an IHDR. The literal is
    // split after \x08 because "a" and "c" are hex digits and would be read as part of the escape;
    // the "ftyp" sample below is split for the same reason.
    std::string apng = kPng.substr(0, 8) + std::string("\0\0\0\x08" "acTL", 8) + std::string(12, '\0');
    // An empty kind means the bytes are not recognised. Samples with zero bytes carry their
    // length: 16 for webp is four for RIFF, four zeros, four for WEBP and four for "VP8 ". In the
    // late svg sample the tag starts at offset 2,101, after one "<" and 2,100 blanks, and so lies
    // past the part that is searched.
    const std::vector<Case> cases = {
        {"gif", kGif, "gif"},
        {"png", kPng, "png"},
        {"apng", apng, "apng"},
        {"webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "webp"},
        {"webm", std::string("\x1a\x45\xdf\xa3", 4), "webm"},
        {"mp4", std::string("\0\0\0\x18" "ftypmp42", 12), "mp4"},
        {"jpg", "\xff\xd8\xff\xe0", "jpg"},
        {"svg after a byte-order mark and blanks, in capitals", kSvg, "svg"},
        {"svg text needs to begin with <", "hello <svg></svg>", std::nullopt},
        {"html is not svg", "<html><body></body></html>", std::nullopt},
        {"svg beyond the first 2,048 bytes", "<" + std::string(2100, ' ') + "<svg>", std::nullopt},
        {"empty", "", std::nullopt},
        {"short gif", "GIF89", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_file_type(c.bytes), c.kind) << c.name;
    EXPECT_EQ(sniff_media_kind(kSvg), std::nullopt);  // imports know no svg
}

TEST(References, AreNormalisedAndJudged) {
    struct Case {
        std::string text;
        bool builtin;
        std::string normal;
    };
    // The flag decides what a web address with "/seed/" in it means: for a built-in character it
    // shrinks to the seed path without query and fragment, otherwise it stays whole. With nothing
    // after "/seed/" it stays as well. Bare names gain "seed/", and blanks and extra leading
    // slashes go. Local paths come back unchanged here, since refusing them is left to the
    // resolver.
    const std::vector<Case> cases = {
        {"  /seed/cat.svg \n", false, "seed/cat.svg"},
        {"cat.svg", false, "seed/cat.svg"},
        {"seed/cat.svg", false, "seed/cat.svg"},
        {"///seed/cat.svg", false, "seed/cat.svg"},
        {"https://cdn.anywhere.example/seed/cats/idle.svg?v=2#x", true, "seed/cats/idle.svg"},
        {"https://cdn.anywhere.example/seed/cats/idle.svg", false, "https://cdn.anywhere.example/seed/cats/idle.svg"},
        {"HTTPS://cdn.example/seed/", true, "HTTPS://cdn.example/seed/"},
        {"https://cdn.example/other/idle.svg", true, "https://cdn.example/other/idle.svg"},
        {"data:image/gif;base64,R0lG", false, "data:image/gif;base64,R0lG"},
        {"blob:tumbleby-app://x/1", false, "blob:tumbleby-app://x/1"},
        {"/home/me/.local/share/x.gif", false, "/home/me/.local/share/x.gif"},
        {"C:\\pics\\x.gif", false, "C:\\pics\\x.gif"},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_asset_src(c.text, c.builtin), c.normal) << c.text;

    // Leading blanks are skipped, and a slash and a backslash count alike, so a mixed pair still
    // marks a network share.
    EXPECT_TRUE(is_network_share_reference(" \\/host/share"));
    EXPECT_TRUE(is_network_share_reference("\\\\host\\share"));
    EXPECT_FALSE(is_network_share_reference("/seed/x"));
    // A leading slash alone does not make a local path: "/seed/" is the app's own folder, and an
    // empty text is no path.
    EXPECT_FALSE(is_absolute_local_path("/seed/x.svg"));
    EXPECT_FALSE(is_absolute_local_path(""));
    EXPECT_TRUE(is_absolute_local_path("/tmp/x"));
    EXPECT_TRUE(has_http_scheme("hTTp://x"));
    // The lower-case forms of data and blob are the ones let through, so "DATA:x" counts as
    // another scheme. A letter and a colon need a backslash after them to be a drive, hence "c:x"
    // is a scheme and "C:\\x" below is not.
    for (const char* other : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x.gif", "DATA:x", "c:x"}) {
        EXPECT_TRUE(has_other_scheme(other)) << other;
    }
    // In "seed/a:b.svg" the colon comes after a slash and so does not end a scheme.
    for (const char* not_other : {"https://x", "data:x", "blob:x", "C:\\x", "seed/a:b.svg", "cat.svg"}) {
        EXPECT_FALSE(has_other_scheme(not_other)) << not_other;
    }

    const net::RemoteFileHosts hosts{"tumbleby.test", "gifs.test", "api.tumbleby.test"};
    // The host may be the first entry or a name below it, in any letter case, over http or https,
    // and the file must lie directly in "/seed/".
    EXPECT_TRUE(is_hosted_seed_asset("https://files.tumbleby.test/seed/pal.svg", hosts));
    EXPECT_TRUE(is_hosted_seed_asset("http://TUMBLEBY.test/seed/pal.svg", hosts));
    // One folder deeper is already too far, although the classification above accepts such paths
    // for built-in characters.
    EXPECT_FALSE(is_hosted_seed_asset("https://files.tumbleby.test/seed/cats/pal.svg", hosts));
    EXPECT_FALSE(is_hosted_seed_asset("https://files.tumbleby.test/assets/pal.svg", hosts));
    // The match needs a dot before the listed name; ending in the same letters is not enough.
    EXPECT_FALSE(is_hosted_seed_asset("https://eviltumbleby.test/seed/pal.svg", hosts));
    // The second host in the list may serve files but does not count as a home of seed assets.
    EXPECT_FALSE(is_hosted_seed_asset("https://gifs.test/seed/pal.svg", hosts));
}

// Lays out a data folder with one real file each in library and cache, and a second temporary
// folder outside it. Two links in library lead out, one to the folder and one to the file; a third
// in cache leads to a file in library and so stays inside.
struct MediaFoldersTest : ::testing::Test {
    test_support::TempDir dir;
    test_support::TempDir elsewhere;
    // The data folder is one level below the temporary one, which leaves room beside it for the
    // link that a test adds.
    fs::path data() const { return dir.path() / "data"; }
    void SetUp() override {
        write_file(data() / "library" / "a.gif", kGif);
        write_file(data() / "cache" / "b.png", kPng);
        write_file(elsewhere.path() / "secret.gif", kGif);
        fs::create_directory_symlink(elsewhere.path(), data() / "library" / "out");
        fs::create_symlink(elsewhere.path() / "secret.gif", data() / "library" / "secret.gif");
        fs::create_symlink(data() / "library" / "a.gif", data() / "cache" / "inside.gif");
    }
};

TEST_F(MediaFoldersTest, OnlyFilesThatResolveInsideCount) {
    struct Case {
        std::string path;
        bool inside;
    };
    const std::string d = data().string();
    // A path is judged by where it resolves, with exceptions on how it is written:
    // "library/../cache/b.png" names a real file inside and is still refused for its "..", and
    // extra slashes in front of a good path refuse it too. A link is fine when its target is
    // inside.
    const std::vector<Case> cases = {
        {d + "/library/a.gif", true},
        {d + "/cache/b.png", true},
        {d + "/cache/inside.gif", true},
        {d + "/library/missing.gif", false},
        {d + "/library/../cache/b.png", false},
        {d + "/library/out/secret.gif", false},
        {d + "/library/secret.gif", false},
        {d + "/other.gif", false},
        {d + "/librarything/a.gif", false},
        {(elsewhere.path() / "secret.gif").string(), false},
        {"//" + d + "/library/a.gif", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_inside_media_folders(data(), c.path), c.inside) << c.path;

    // A data directory reached through a link: the folders count as written and resolved.
    fs::create_directory_symlink(data(), dir.path() / "linked");
    // The data folder is given as the link in both calls; the first file is named through the
    // link, the second by its real place. Comparing only one form would refuse one of them.
    EXPECT_TRUE(is_inside_media_folders(dir.path() / "linked", (dir.path() / "linked/library/a.gif").string()));
    EXPECT_TRUE(is_inside_media_folders(dir.path() / "linked", d + "/library/a.gif"));
}

TEST_F(MediaFoldersTest, HostileAndMalformedSourcesAreRefusedWithTheirTexts) {
    const std::string d = data().string();
    struct Case {
        std::string name;
        Value character;
        std::string error;
    };
    // The path is longer than 80 characters by its x's alone, so the error must cut it. The limit
    // counts the quoted reference, not the words before it.
    const std::string long_path = d + "/" + std::string(120, 'x') + ".gif";
    // The texts show the order of the work: a network share is refused with its leading blank
    // still there, while " javascript:" is quoted after trimming. A frame that is not text, such
    // as 7, is passed over, and the check goes on to the one after it. States are taken by name
    // and not as listed, so "a" is reported before "b". A refused host is shown in lower case.
    const std::vector<Case> cases = {
        {"no states", Value::object(), "Character definition has no states"},
        {"states not an object", Value{{"states", Value::array({1})}}, "Character definition has no states"},
        {"empty states", Value{{"states", Value::object()}}, "Character definition has no states"},
        {"not an object", Value("cat.svg"), "Character definition has no states"},
        {"a network share", definition({{"idle", {{"src", " //host/share/x.gif"}}}}),
         "File reference not allowed:  //host/share/x.gif"},
        {"backslashes", definition({{"idle", {{"src", "\\\\host\\share\\x.gif"}}}}),
         "File reference not allowed: \\\\host\\share\\x.gif"},
        {"a drive letter", definition({{"idle", {{"src", "C:\\x.gif"}}}}), "File reference not allowed: C:\\x.gif"},
        {"outside the media folders", definition({{"idle", {{"src", "/etc/passwd"}}}}),
         "File reference not allowed: /etc/passwd"},
        {"a link out of the library", definition({{"idle", {{"src", d + "/library/secret.gif"}}}}),
         "File reference not allowed: " + d + "/library/secret.gif"},
        {"through a linked folder", definition({{"idle", {{"src", d + "/library/out/secret.gif"}}}}),
         "File reference not allowed: " + d + "/library/out/secret.gif"},
        {"climbing out", definition({{"idle", {{"src", d + "/library/../../x.gif"}}}}),
         "File reference not allowed: " + d + "/library/../../x.gif"},
        {"a missing library file", definition({{"idle", {{"src", d + "/library/gone.gif"}}}}),
         "File reference not allowed: " + d + "/library/gone.gif"},
        {"a file URL", definition({{"idle", {{"src", "file:///etc/passwd"}}}}),
         "File reference not allowed: file:///etc/passwd"},
        {"javascript", definition({{"idle", {{"src", " javascript:alert(1)"}}}}),
         "File reference not allowed: javascript:alert(1)"},
        {"a bad frame after good ones",
         definition({{"idle", {{"src", "seed/ok.svg"}, {"frames", {"seed/1.png", 7, "/root/2.png"}}}}}),
         "File reference not allowed: /root/2.png"},
        {"the first refusal in state order", definition({{"b", {{"src", "/b.gif"}}}, {"a", {{"src", "/a.gif"}}}}),
         "File reference not allowed: /a.gif"},
        {"cut to 80 characters", definition({{"idle", {{"src", long_path}}}}),
         "File reference not allowed: " + long_path.substr(0, 80)},
        {"plain http", definition({{"idle", {{"src", "http://files.tumbleby.app/x.gif"}}}}),
         "Files can only be downloaded over https"},
        {"a user name", definition({{"idle", {{"src", "https://me@tumbleby.app/x.gif"}}}}), "Invalid file URL"},
        {"a host not on the list", definition({{"idle", {{"src", "https://Evil.Example/x.gif"}}}}),
         "Files from evil.example can't be added"},
        {"a look-alike host", definition({{"idle", {{"src", "https://eviltumbleby.app/x.gif"}}}}),
         "Files from eviltumbleby.app can't be added"},
        {"a restricted address", definition({{"idle", {{"src", "https://10.0.0.1/x.gif"}}}}),
         "Files from 10.0.0.1 can't be added"},
    };
    // There is no client, so the refusals of web addresses below have to come from the address and
    // the host list alone, before a download is tried.
    const RemoteAccess access{nullptr, {"tumbleby.app", "gifs.example", "api.tumbleby.app"}};
    for (const Case& c : cases) {
        auto resolved = resolve_overlay_source(source_with(c.character), data(), access);
        // The error can be read only from a failed result, so the test stops here if a source was
        // accepted.
        ASSERT_FALSE(resolved) << c.name;
        EXPECT_EQ(resolved.error(), c.error) << c.name;
    }
    EXPECT_FALSE(fs::exists(data() / "cache" / "x.gif"));
}

TEST_F(MediaFoldersTest, AcceptedSourcesAreStoredNormalised) {
    const std::string d = data().string();
    // Mixes what must be changed with what must be left alone: blanks and a leading slash in
    // "src", a bare frame name, a library file, a number among the frames, and an animation that
    // is plain text.
    OverlaySource source = source_with(definition({
        {"idle", {{"src", " /seed/cat.svg "}, {"frames", {"a.png", d + "/library/a.gif", 5}}}},
        {"walk", {{"src", "data:image/gif;base64,R0lG"}}},
        {"odd", Value("not an object")},
        {"bare", Value::object()},
    }));
    // The helper wraps each value in "animation", so this replaces the state with one that has no
    // animation at all, which must not be an error.
    source.character["states"]["bare"] = Value::object();
    source.character["other"] = {{"src", "/etc/passwd"}};  // not a place references live
    // A width of zero is not kept: the stored size has to be what stage::base_size makes of the
    // source as it was given.
    source.width = 0;
    source.height = 64;
    source.name = std::string(100, 'n');
    // An unusable thumbnail is dropped and the source still accepted, while the same kind of
    // reference in a state refuses the whole source.
    source.thumbnail_url = "//host/thumb.png";
    auto resolved = resolve_overlay_source(source, data(), {});
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(src_of(*resolved, "idle"), "seed/cat.svg");
    // The bare name gains "seed/", the library path stays, and the number 5 keeps its place in the
    // list.
    EXPECT_EQ(resolved->character["states"]["idle"]["animation"]["frames"], Value({"seed/a.png", d + "/library/a.gif", 5}));
    EXPECT_EQ(src_of(*resolved, "walk"), "data:image/gif;base64,R0lG");
    EXPECT_EQ(resolved->character["other"]["src"], "/etc/passwd");
    EXPECT_FALSE(resolved->thumbnail_url);
    // The name is cut from 100 characters to 80.
    EXPECT_EQ(resolved->name, std::string(80, 'n'));
    const stage::BoxSize base = stage::base_size(source);
    EXPECT_EQ(resolved->width, base.width);
    EXPECT_EQ(resolved->height, base.height);

    struct Thumb {
        std::optional<std::string> given;
        std::optional<std::string> kept;
    };
    // Without a network: an allowed address stays as it is; one the remote file rules refuse
    // never reaches a page.
    const RemoteAccess offline{nullptr, {"tumbleby.app", "gifs.example", "api.tumbleby.app"}};
    // Every row must resolve; only the thumbnail differs. An empty "kept" means it was dropped.
    // For a local path the media folders decide, and for a web address the scheme, host and user
    // name do.
    for (const Thumb& t : std::vector<Thumb>{{"/etc/thumb.png", std::nullopt},
                                             {"file:///etc/thumb.png", std::nullopt},
                                             {"thumb.png", "seed/thumb.png"},
                                             {d + "/cache/b.png", d + "/cache/b.png"},
                                             {"https://tumbleby.app/t.png", "https://tumbleby.app/t.png"},
                                             {"https://127.0.0.1/t.png", std::nullopt},
                                             {"https://127.0.0.1:4000/t.png", std::nullopt},
                                             {"https://[::1]/t.png", std::nullopt},
                                             {"https://localhost/t.png", std::nullopt},
                                             {"http://tumbleby.app/t.png", std::nullopt},
                                             {"https://me:pw@tumbleby.app/t.png", std::nullopt}}) {
        // The same source is used for each row, so the thumbnail is set anew every time and
        // nothing carries over.
        source.thumbnail_url = t.given;
        auto with_thumb = resolve_overlay_source(source, data(), offline);
        ASSERT_TRUE(with_thumb) << *t.given;
        EXPECT_EQ(with_thumb->thumbnail_url, t.kept) << *t.given;
    }
}

// Remote files from the fake web service, reached as *.tumbleby.test.
struct RemoteFilesTest : ::testing::Test {
    test_support::TempDir dir;
    // Declared before the client so that it is destroyed after it: members go in reverse order,
    // and the service outlives its client.
    std::unique_ptr<test_support::FakeService> service;
    std::unique_ptr<net::HttpClient> client;
    // Holds a plain pointer to the client above, which the fixture owns, and a host list that a
    // test may narrow before it downloads.
    RemoteAccess access;

    void SetUp() override {
        auto started = test_support::FakeService::start(1);
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        // The client takes its test access from the running service, so the service has to be
        // started first.
        auto made = net::HttpClient::create({.test_access = service->test_access()});
        ASSERT_TRUE(made) << made.error();
        client = std::move(*made);
        access = {client.get(), {"tumbleby.test", "gifs.test", ""}};
    }
    fs::path data() const { return dir.path(); }
    // The name becomes the first label of the host: "files" gives files.tumbleby.test, and "other"
    // a sibling that the listed "tumbleby.test" also covers. The path has to start with a slash.
    std::string url(std::string_view path, std::string_view name = "files") const { return service->url(path, name); }
    void serve(std::string_view path, std::string_view bytes) {
        // The route is described in JSON, which cannot carry arbitrary bytes as text, so the body
        // travels as base64.
        service->add_route({{"path", path}, {"bodyBase64", base64(bytes)}});
    }
    // The flags allow an svg or a photo. Allowing svg is not enough by itself: the address must
    // also be a hosted seed asset.
    Result<std::string> download(const std::string& address, bool svg = false, bool jpg = false) {
        return download_to_cache(data(), access, address, svg, jpg);
    }
};

TEST_F(RemoteFilesTest, ARemoteFileIsCachedOnceAndReused) {
    serve("/files/pal.gif", kGif);
    const std::string address = url("/files/pal.gif");
    OverlaySource source = source_with(definition({{"idle", {{"src", address}}}, {"walk", {{"src", address}}}}));
    auto first = resolve_overlay_source(source, data(), access);
    ASSERT_TRUE(first) << first.error();
    // The file name is the hash of the address as written plus an ending from the sniffed kind, so
    // the same address leads to the same file and can be looked up without a request.
    const fs::path cached = data() / "cache" / (sha256_hex(address) + ".gif");
    EXPECT_EQ(src_of(*first, "idle"), cached.string());
    EXPECT_EQ(src_of(*first, "walk"), cached.string());
    EXPECT_EQ(read_file(cached), kGif);
    // Two states share the address, and the second finds what the first stored.
    EXPECT_EQ(service->requests("/files/pal.gif").size(), 1u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data() / "cache")) names.push_back(entry.path().filename());
    EXPECT_THAT(names, testing::ElementsAre(cached.filename().string()));  // no ".part" left behind

    // Found again by its name, its modification time refreshed, its access time kept.
    const struct timespec old[2] = {{1000, 0}, {2000, 0}};
    // The first pair is the access time and the second the modification time. Setting them to 1000
    // and 2000, after the read above, gives each a known old value to compare with.
    ASSERT_EQ(::utimensat(AT_FDCWD, cached.c_str(), old, 0), 0);
    auto again = resolve_overlay_source(source, data(), access);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(src_of(*again, "idle"), cached.string());
    EXPECT_EQ(service->requests("/files/pal.gif").size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(cached.c_str(), &info), 0);
    EXPECT_GT(info.st_mtim.tv_sec, 2000);
    // The access time is older than the modification time, so on file systems that update access
    // times even sparingly, reading the file to find it would show here.
    EXPECT_EQ(info.st_atim.tv_sec, 1000);
}

TEST_F(RemoteFilesTest, RefusedDownloadsAndTheirTexts) {
    const std::string limit_body(kRemoteFileLimit, 'a');
    serve("/files/page.html", "<html></html>");
    serve("/files/photo.jpg", test_support::make_quartered_jpeg(8, 8));
    serve("/seed/pal.svg", kSvg);
    serve("/files/pal.svg", kSvg);
    service->add_route({{"path", "/files/missing.gif"}, {"status", 404}, {"body", "gone"}});
    service->add_route({{"path", "/files/big.gif"}, {"bodyBytes", kRemoteFileLimit + 1}});
    // Chunked bodies carry no length in advance, so the limit has to be noticed while the bytes
    // arrive; the route before it can be refused from the announced length.
    service->add_route({{"path", "/files/big-chunked.gif"}, {"bodyBytes", kRemoteFileLimit + 1}, {"chunked", true}});
    // A body of exactly the limit is not media, so its "Unsupported file type" shows that the size
    // check let it through and the sniffing came next.
    service->add_route({{"path", "/files/exact.gif"}, {"bodyBytes", kRemoteFileLimit}});
    // The target is a listed host over plain http, so only the scheme can be the reason to refuse
    // it.
    service->add_route({{"path", "/files/to-http"}, {"redirect", "http://files.tumbleby.test:" +
                                                                      std::to_string(service->port()) + "/files/pal.gif"}});
    service->add_route({{"path", "/files/to-intranet"}, {"redirect", url("/files/pal.gif", "intranet")}});
    struct Case {
        std::string name;
        std::string address;
        bool svg;
        bool jpg;
        std::string error;  // empty: accepted
    };
    const std::string missing = url("/files/missing.gif");
    // The order matters because a cached file is returned whatever the flags say. The photo must
    // be refused before it is accepted and stored, and the refused svg needs "?again" to get
    // another hash and so a fresh download and check.
    const std::vector<Case> cases = {
        {"not media", url("/files/page.html"), false, false, "Unsupported file type"},
        {"a photo for an animation", url("/files/photo.jpg"), false, false, "File type jpg is not allowed here"},
        {"a photo for a thumbnail", url("/files/photo.jpg"), false, true, ""},
        {"svg from the seed folder", url("/seed/pal.svg"), true, false, ""},
        {"svg from elsewhere", url("/files/pal.svg"), true, false, "File type svg is not allowed here"},
        // Another address of the same file: the one above is in the cache now.
        {"svg where none may be", url("/seed/pal.svg") + "?again", false, false, "File type svg is not allowed here"},
        {"HTTP 404", missing, false, false, "Couldn't download " + missing + ": HTTP 404"},
        {"announced too large", url("/files/big.gif"), false, false, "File is larger than 25 MB"},
        {"too large unannounced", url("/files/big-chunked.gif"), false, false, "File is larger than 25 MB"},
        {"exactly the limit passes the size check", url("/files/exact.gif"), false, false, "Unsupported file type"},
        {"a redirect off https", url("/files/to-http"), false, false,
         "Couldn't download " + url("/files/to-http") + ": redirect to a disallowed address"},
        {"a restricted address", url("/x.gif", "intranet"), false, false,
         "Couldn't download " + url("/x.gif", "intranet") + ": refused to connect to a restricted address: 127.0.0.2"},
        {"a redirect to a restricted address", url("/files/to-intranet"), false, false,
         "Couldn't download " + url("/files/to-intranet") + ": refused to connect to a restricted address: 127.0.0.2"},
    };
    for (const Case& c : cases) {
        auto got = download(c.address, c.svg, c.jpg);
        if (c.error.empty()) {
            // The text after the check is put together only when it fails, so error() is not
            // called on a success.
            EXPECT_TRUE(got) << c.name << ": " << got.error();
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error(), c.error) << c.name;
        }
    }
    EXPECT_TRUE(service->requests("/x.gif").empty());  // the address was refused before connecting
    // The folder exists because some rows were accepted, and refused downloads must not leave a
    // partial file in it.
    for (const auto& entry : fs::directory_iterator(data() / "cache")) {
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
    }
}

TEST_F(RemoteFilesTest, TheFinalAddressMustBeAllowedToo) {
    // With the fixture's list other.tumbleby.test would pass as a name below tumbleby.test.
    // Listing just the one host makes the first address allowed and the redirect target not.
    access.hosts = {"files.tumbleby.test", "", ""};
    serve("/files/pal.gif", kGif);
    service->add_route({{"path", "/files/moved.gif"}, {"redirect", url("/files/pal.gif", "other")}});
    auto got = download(url("/files/moved.gif"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "Files from other.tumbleby.test can't be added");
}

TEST_F(RemoteFilesTest, ResolvingStopsAtTheFirstFailedDownload) {
    serve("/files/a.gif", kGif);
    serve("/files/c.gif", kGif);
    const std::string missing = url("/files/b.gif");
    // No route is set for the middle file, so the service answers 404. States are resolved by
    // name, and so "a" is done before the failure and "c" would come after it.
    OverlaySource source = source_with(definition({{"a", {{"src", url("/files/a.gif")}}},
                                                   {"b", {{"src", missing}}},
                                                   {"c", {{"src", url("/files/c.gif")}}}}));
    auto resolved = resolve_overlay_source(source, data(), access);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), "Couldn't download " + missing + ": HTTP 404");
    EXPECT_EQ(service->requests("/files/a.gif").size(), 1u);
    EXPECT_TRUE(service->requests("/files/c.gif").empty());
    // A failure does not undo earlier work: what was fetched for "a" stays in the cache for a
    // later try.
    EXPECT_TRUE(fs::exists(data() / "cache" / (sha256_hex(url("/files/a.gif")) + ".gif")));

    // A built-in character's own "/seed/" address is never fetched; a thumbnail that cannot be
    // fetched keeps its address.
    OverlaySource builtin = source_with(definition({{"idle", {{"src", url("/seed/cats/idle.svg")}}}}), "builtin");
    builtin.thumbnail_url = missing;
    auto kept = resolve_overlay_source(builtin, data(), access);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(src_of(*kept, "idle"), "seed/cats/idle.svg");
    // Unlike a state's source, a thumbnail that fails with 404 does not fail the whole; unlike one
    // the rules refuse, it is kept.
    EXPECT_EQ(kept->thumbnail_url, missing);
    EXPECT_TRUE(service->requests("/seed/cats/idle.svg").empty());
}

TEST_F(RemoteFilesTest, HandedOverBytesAreFoundByALaterDownload) {
    // The library page encodes the URL as a URI component; a "+" in it survives.
    const std::string address = url("/files/a+b.jpg");
    // The "+" is sent as "%2B". Were it decoded as a blank, the hash would differ and the download
    // further down would miss the stored file.
    const std::string encoded = uri_component(address);
    const std::string photo = test_support::make_quartered_jpeg(8, 8);
    auto stored = cache_remote_file(data(), access.hosts, &photo, encoded);
    ASSERT_TRUE(stored) << stored.error();
    // The name is made from the decoded address, the same way a download makes it, and this is
    // what lets the two find each other's files.
    EXPECT_EQ(*stored, (data() / "cache" / (sha256_hex(address) + ".jpg")).string());
    // An animation source may not be a photo, but one already cached is served as it is.
    OverlaySource source = source_with(definition({{"idle", {{"src", address}}}}));
    auto resolved = resolve_overlay_source(source, data(), access);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(src_of(*resolved, "idle"), *stored);
    // No route serves this address either, so a real request would have ended in a 404 and failed
    // the resolve above.
    EXPECT_TRUE(service->requests("/files/a+b.jpg").empty());
}

TEST_F(RemoteFilesTest, HandingOverBytes) {
    // Six signature bytes and the limit less six make a body of exactly the limit that still
    // sniffs as a GIF; one more byte takes it over.
    const std::string exact = "GIF89a" + std::string(kRemoteFileLimit - 6, 'a');
    const std::string over = exact + "a";
    const std::string address = url("/files/pal.gif");
    struct Case {
        std::string name;
        // Points to bytes that outlive the table; null stands for a request that came without raw
        // bytes.
        const std::string* body;
        std::optional<std::string> header;
        std::string error;  // empty: stored
    };
    // An empty header is present but no URL, so its error differs from that of a missing one.
    // Headers with control characters or bytes above ASCII count as missing. In the last row the
    // value ends at the bare "&", so it names the same file as the row before; an "&" that belongs
    // to the address has to be encoded.
    const std::vector<Case> cases = {
        {"a JSON request", nullptr, address, "expected raw bytes"},
        {"no header", &kGif, std::nullopt, "x-url header missing"},
        {"a control character", &kGif, "https://files.tumbleby.test/a\nb", "x-url header missing"},
        {"a byte above ASCII", &kGif, "https://files.tumbleby.test/\xc3\xa9", "x-url header missing"},
        {"empty", &kGif, "", "Invalid file URL"},
        {"plain http", &kGif, "http%3A%2F%2Ffiles.tumbleby.test%2Fx.gif", "Files can only be downloaded over https"},
        {"another host", &kGif, "https%3A%2F%2Fevil.example%2Fx.gif", "Files from evil.example can't be added"},
        {"an svg", &kSvg, address, "File type svg is not allowed here"},
        {"not media", &address, address, "Unsupported file type"},
        {"one byte over", &over, address, "File is larger than 25 MB"},
        {"exactly the limit", &exact, address, ""},
        {"up to an unencoded &", &kGif, address + "&more", ""},
    };
    for (const Case& c : cases) {
        auto got = cache_remote_file(data(), access.hosts, c.body, c.header);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.name << ": " << got.error();
            EXPECT_EQ(*got, (data() / "cache" / (sha256_hex(address) + ".gif")).string()) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error(), c.error) << c.name;
        }
    }
    // The last two rows share one cache name, so the 26-byte GIF has replaced the body of limit
    // size: handing bytes over writes anew, while a download reuses what is there.
    EXPECT_EQ(read_file(data() / "cache" / (sha256_hex(address) + ".gif")), kGif);

    // A cache folder that cannot be made is reported.
    test_support::TempDir blocked;
    // A plain file takes the name of the cache folder, so the folder cannot be created and the
    // error has to come back as a result.
    write_file(blocked.path() / "cache", "a file where the folder should be");
    auto refused = cache_remote_file(blocked.path(), access.hosts, &kGif, address);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), testing::Not(testing::IsEmpty()));
}

// The command as the library page calls it, with the hosts the program was built with.
TEST(CacheRemoteFileCommand, TheLibraryPageHandsOverTheBytesOfAFile) {
    auto config = config::build_app_config();
    ASSERT_TRUE(config) << config.error();
    // The scheme and the grants come from the program's own configuration, so the "library" window
    // calls with the rights it is given there.
    test_support::FakeApp fake(WallTime{std::chrono::seconds{1781524800}}, {config->app_scheme, config->grants});
    auto& transport = fake.platform.fake_transport_ref();
    // The handler refers to the fake app without owning it, so the app must live as long as
    // commands are sent, as it does within this test.
    transport.set_command_handler([&](platform::Invocation&& call) { return invoke_handler(*fake.app, std::move(call)); });
    // The address is built from the compiled-in web base because this path uses the built-in host
    // list and not one the test chooses.
    const std::string address = std::string(net::built_in_web_base()) + "/seed/pal.gif";
    const std::string encoded = uri_component(address);

    auto stored = transport.invoke_bytes_as("library", "cache_remote_file", kGif, {{"x-url", encoded}}).wait(std::chrono::seconds(10));
    // Two checks for two failures: the first that an answer came within ten seconds, the second
    // that the command succeeded.
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->ok) << stored->value;
    const fs::path path = fake.dir.path() / "cache" / (sha256_hex(address) + ".gif");
    // A success carries JSON, so the path arrives in quotes and escaped and is compared with its
    // dumped form. The refusal below arrives as bare text.
    EXPECT_EQ(stored->value, Value(path.string()).dump());
    EXPECT_EQ(read_file(path), kGif);

    auto refused = transport.invoke_bytes_as("library", "cache_remote_file", kGif, {}).wait(std::chrono::seconds(10));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->value, "x-url header missing");
}

}  // namespace
}  // namespace tumbleby::assets
