// Importing media into the library folder and the library commands, on a fresh data
// directory with a fake clock.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/cache_prune.h"
#include "assets/catalog.h"
#include "assets/import.h"
#include "assets/library_commands.h"
#include "assets/media_kind.h"
#include "base/fake_clock.h"
#include "base/named_thread.h"
#include "base/runtime.h"
#include "base/uuid.h"
#include "core/app.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "store/loading.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

// Patches name only the fields they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tumbleby::assets {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_text;
using test_support::write_text;

// A complete core on a throwaway data directory, without real time or a real desktop. Members are
// built in declaration order, so the clock, platform and services exist before the runtime and app
// that take them, and the app is destroyed before the runtime. Reordering the fields would break
// both.
struct Fixture {
    Fixture() : runtime(clock), app(desktop_of(platform, services), runtime) {
        auto loaded = store::init_storage(dir.path() / "data", "1.2.3", clock, &services.credentials());
        saves = loaded.save_channel.receiver;
        app.manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        // Drops save requests left over from start-up, so a later check sees just what the test
        // itself caused.
        saves->take_waiting();
    }
    // Shuts the runtime down in the destructor body, while the app, clock and services are still
    // alive.
    ~Fixture() { runtime.shutdown(); }

    Core& core() { return core_state(app); }
    // Returns the path of a would-be user pick, kept outside the data directory. Tables reuse
    // names such as a.png and rely on the new bytes replacing the old ones.
    fs::path file(const std::string& name, std::string_view bytes) {
        const fs::path path = dir.path() / "picked" / name;
        write_text(path, bytes);
        return path;
    }
    fs::path library() { return library_dir(core().data_dir()); }
    // Reading empties the channel. A second call without a new request answers false, and keys
    // other than the one asked about are lost too, so a test that needs two keys has to take the
    // list once itself.
    bool saved(store::StoreKey key) {
        const auto keys = saves->take_waiting();
        return std::ranges::find(keys, key) != keys.end();
    }

    test_support::TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    App app;
    std::shared_ptr<store::SaveChannel> saves;
};

// Big-endian, as PNG stores its numbers. Each cast keeps the low eight bits: 640 is 0x280 and
// becomes 00 00 02 80.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// Builds just enough of a PNG for header readers: the checksums are zero and IDAT is empty, so it
// can't be decoded. The width sits at bytes 16 to 19 and the height at 20 to 23, which the tests
// that cut the string short depend on. A still one is 45 bytes long.
std::string png(std::uint32_t w, std::uint32_t h, bool animated = false) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // IHDR's 13 bytes are two sides of four bytes plus these five. The explicit length keeps the
    // zero bytes, at which a plain literal would end.
    bytes += be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5) + be32(0);
    // The animation chunk has to stand before IDAT. Its presence is the one difference between the
    // "png" and "apng" samples.
    if (animated) bytes += be32(8) + "acTL" + be32(2) + be32(0) + be32(0);
    bytes += be32(0) + "IDAT" + be32(0);
    return bytes;
}
// GIF sizes are little-endian, width at bytes 6 and 7 and height at 8 and 9: 300 is 0x012C and is
// written 2C 01. Eight bytes of padding follow, 18 in total.
std::string gif(std::uint16_t w, std::uint16_t h) {
    return std::string("GIF89a") + char(w & 0xFF) + char(w >> 8) + char(h & 0xFF) + char(h >> 8) + std::string(8, '\0');
}
// The length argument matters here as well, because the bytes after the signature contain zeros.
const std::string kWebm("\x1a\x45\xdf\xa3\x01\0\0\0\0\0\0\x1f", 12);
// The first four bytes give the box length, 0x18 or 24, which matches the 4 + 8 + 12 bytes built
// here. The "ftyp" mark therefore starts at offset 4.
const std::string kMp4 = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(12, '\0');
// After the 0x2f signature byte come two 14-bit fields, lowest bits first, each holding the side
// minus one. Read little-endian, 63 c0 1d 00 is 0x1dc063: the low 14 bits are 99, so the width is
// 100, and the next 14 are 119, so the height is 120.
const std::string kWebpLossless = std::string("RIFF") + std::string(4, '\0') + "WEBPVP8L" + std::string(4, '\0') +
                                  std::string("\x2f\x63\xc0\x1d\0", 5);  // 100 x 120 packed at offset 21

// No file name is passed in, so the answer rests on content alone. Unknown or empty content gives
// nullopt rather than a default kind.
TEST(MediaKind, ContentIsToldByItsFirstBytes) {
    EXPECT_EQ(sniff_media_kind(gif(1, 1)), "gif");
    EXPECT_EQ(sniff_media_kind(png(1, 1)), "png");
    EXPECT_EQ(sniff_media_kind(png(1, 1, true)), "apng");
    EXPECT_EQ(sniff_media_kind(kWebpLossless), "webp");
    EXPECT_EQ(sniff_media_kind(kWebm), "webm");
    EXPECT_EQ(sniff_media_kind(kMp4), "mp4");
    EXPECT_EQ(sniff_media_kind(test_support::make_quartered_jpeg(4, 4)), "jpg");
    EXPECT_EQ(sniff_media_kind("<svg/>"), std::nullopt);
    EXPECT_EQ(sniff_media_kind(""), std::nullopt);
}

// The caller states the kind and the reader finds the size for it. A side that can't be read is 0,
// and videos give 0 x 0.
TEST(ImageDimensions, HeadersOfEachKind) {
    struct Case {
        std::string bytes, kind;
        std::uint32_t w, h;
    };
    // An extended WebP keeps each side in three little-endian bytes from offset 24: 3f 01 00 is
    // 319 and ef 00 00 is 239.
    std::string vp8x = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0');
    vp8x += std::string("\x3f\x01\0\xef\0\0", 6);  // 320 x 240, minus one each
    // A lossy WebP has its sides at offset 26, 14 bits each, with two scale bits on top. 40 c1 is
    // 0xc140, and masking with 0x3fff leaves 0x140, or 320. Without the mask the width would come
    // out as 49472.
    std::string vp8 = "RIFF" + std::string(4, '\0') + "WEBPVP8 " + std::string(10, '\0');
    vp8 += std::string("\x40\xc1\x30\x00", 4);  // 320 (with scale bits set) x 48
    // The cut rows end inside the height: nine GIF bytes hold one of its two, and 22 PNG bytes
    // hold two of its four. The complete width is still reported, and the partial height must be 0
    // rather than a number made from half its bytes.
    const std::vector<Case> cases = {
        {gif(300, 200), "gif", 300, 200},
        {gif(300, 200).substr(0, 9), "gif", 300, 0},
        {png(640, 480), "png", 640, 480},
        {png(640, 480, true), "apng", 640, 480},
        {png(640, 480).substr(0, 22), "png", 640, 0},
        {vp8x, "webp", 320, 240},
        {kWebpLossless, "webp", 100, 120},
        {vp8, "webp", 320, 48},
        {kWebm, "webm", 0, 0},
        {kMp4, "mp4", 0, 0},
        {"GIF", "gif", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_dimensions(c.bytes, c.kind), std::pair(c.w, c.h)) << c.kind << " " << c.bytes.size();
    }
}

// Cleaning may leave nothing, in which case the fallback name is used, so an asset doesn't end up
// nameless. Slashes and dots survive, since the name is for display and takes no part in the
// stored path.
TEST(AssetNames, AreTrimmedCleanedAndCut) {
    // The limit is 60 characters, not bytes: 59 x's and one two-byte letter fit in 61 bytes, and
    // the second such letter is dropped whole. C2 85 is a control character and goes, while C2 A0,
    // a no-break space, stays inside the name. Literals are split after hex escapes because a
    // following b, c or d would be read as another hex digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Rex  ", "Rex"},
        {" \t\x01\x7f \n", "My character"},
        {"", "My character"},
        {"a\x02" "b\xC2\x85" "c\xC2\xA0" "d", "abc\xC2\xA0" "d"},
        {std::string(70, 'x'), std::string(60, 'x')},
        {std::string(59, 'x') + "\xC3\xA9\xC3\xA9", std::string(59, 'x') + "\xC3\xA9"},
        {"../../etc/passwd", "../../etc/passwd"},
    };
    for (const auto& [given, name] : cases) EXPECT_EQ(sanitize_asset_name(given), name) << given;
}

// One fixture serves the whole table, so the library grows from row to row. The checks after the
// loop depend on that and on the order of the rows.
TEST(ImportFile, KindsNamesAndRefusals) {
    Fixture f;
    struct Case {
        std::string file_name;
        std::string bytes;
        std::optional<std::string> error;
        std::string asset_type = "";
        std::string stored_extension = "";
        double width = 0, height = 0;
    };
    const std::string jpeg = test_support::make_quartered_jpeg(64, 32);
    // An extension must be supported, and the content must then agree with it. The png and apng
    // extensions accept each other's content: the type follows the content, and both are stored as
    // .png. A JPEG is converted, so type and extension both become png. Rows with an error leave
    // the remaining fields at their defaults.
    const std::vector<Case> cases = {
        {"PHOTO.JPG", jpeg, std::nullopt, "png", "png", 64, 32},
        {"photo.jpeg", jpeg, std::nullopt, "png", "png", 64, 32},
        {"moving.png", png(10, 20, true), std::nullopt, "apng", "png", 10, 20},
        {"still.apng", png(10, 20), std::nullopt, "png", "png", 10, 20},
        {"a.gif", gif(5, 6), std::nullopt, "gif", "gif", 5, 6},
        {"a.webp", kWebpLossless, std::nullopt, "webp", "webp", 100, 120},
        {"clip.webm", kWebm, std::nullopt, "webm", "webm", 0, 0},
        {"clip.MP4", kMp4, std::nullopt, "mp4", "mp4", 0, 0},
        {"fake.gif", png(1, 1), "File content (png) doesn't match its .gif extension"},
        {"fake.jpg", png(1, 1), "File content (png) doesn't match its .jpg extension"},
        {"fake.mp4", kWebm, "File content (webm) doesn't match its .mp4 extension"},
        {"noext", png(1, 1), "Unsupported file type .. Use gif, png, apng, webp, webm, mp4, jpg, jpeg"},
        {"a.svg", "<svg/>", "Unsupported file type .svg. Use gif, png, apng, webp, webm, mp4, jpg, jpeg"},
        {"text.png", "hello", "File content is not a supported image or video"},
        {"broken.jpg", std::string("\xFF\xD8\xFF\xE0junk", 8), "Couldn't read the photo: "},
    };
    for (const auto& c : cases) {
        const fs::path path = f.file(c.file_name, c.bytes);
        auto asset = import_local_file(f.core(), f.clock, path.string(), std::nullopt);
        if (c.error) {
            ASSERT_FALSE(asset) << c.file_name;
            // A prefix is compared because the photo message continues after its colon with a
            // reason this test leaves open.
            EXPECT_THAT(asset.error(), testing::StartsWith(*c.error)) << c.file_name;
            continue;
        }
        // The streamed error() is evaluated only if the check fails, which matters because a
        // successful import has no error to read.
        ASSERT_TRUE(asset) << c.file_name << ": " << asset.error();
        EXPECT_EQ(asset->asset_type, c.asset_type) << c.file_name;
        EXPECT_EQ(asset->width, c.width) << c.file_name;
        EXPECT_EQ(asset->height, c.height) << c.file_name;
        EXPECT_EQ(asset->name, fs::path(c.file_name).stem().string());
        EXPECT_TRUE(is_uuid_text(asset->id));
        const fs::path stored(asset->path);
        // The file name is built from the generated id, not from the picked name, so two imports
        // with the same name don't overwrite each other.
        EXPECT_EQ(stored, f.library() / (asset->id + "." + c.stored_extension)) << c.file_name;
        EXPECT_EQ(asset->file_size, fs::file_size(stored));
        EXPECT_FALSE(asset->frames.has_value());
        EXPECT_FALSE(asset->fps.has_value());
        EXPECT_EQ(f.core().lock_state()->library.front(), *asset) << "the newest comes first";
        // Asking here also empties the channel, so the next accepted row has to cause its own
        // request.
        EXPECT_TRUE(f.saved(store::StoreKey::library));
    }
    // New assets go to the front, which leaves the first row, PHOTO.JPG, at the back. The asset is
    // copied, so no hold on the state is needed while its file is read.
    const auto converted = f.core().lock_state()->library.back();
    EXPECT_TRUE(read_text(converted.path).starts_with("\x89PNG")) << "a photo is stored as PNG";
    EXPECT_EQ(f.core().lock_state()->library.size(), 8u) << "refusals add nothing";
}

// A header alone, a zero side or a size whose pixels no page could hold: nothing to draw.
TEST(ImportFile, PicturesWithoutADrawableSizeAreRefused) {
    Fixture f;
    struct Case {
        const char* what;
        std::string file_name;
        std::string bytes;
        bool accepted;
    };
    // The pixel limit is inclusive: 16384 x 8192 is 134,217,728 pixels and passes, while one more
    // row makes 134,234,112 and is refused. The limit applies to the product, so a picture can
    // fail with two sides that would each be fine in another shape. Videos are exempt, because
    // their 0 x 0 means unknown rather than empty.
    const std::vector<Case> cases = {
        {"a PNG signature alone", "a.png", png(1, 1).substr(0, 8), false},
        {"a PNG cut before its height", "a.png", png(16, 16).substr(0, 21), false},
        {"a PNG of 0 x 0", "a.png", png(0, 0), false},
        {"a PNG of 16 x 0", "a.png", png(16, 0), false},
        {"a GIF cut before its height", "a.gif", gif(16, 16).substr(0, 8), false},
        {"a GIF of 0 x 7", "a.gif", gif(0, 7), false},
        {"a GIF of 65535 x 65535", "a.gif", gif(65535, 65535), false},
        {"a GIF one row over the pixel limit", "a.gif", gif(16384, 8193), false},
        {"a GIF at the pixel limit", "a.gif", gif(16384, 8192), true},
        {"a WebP header without its size", "a.webp", kWebpLossless.substr(0, 16), false},
        {"an extended WebP header without its size", "a.webp",
         std::string("RIFF") + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0'), false},
        {"a video, whose size the page measures", "a.webm", kWebm, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = f.file(c.file_name, c.bytes);
        auto single = import_local_file(f.core(), f.clock, path.string(), std::nullopt);
        if (c.accepted) {
            EXPECT_TRUE(single) << single.error();
            continue;
        }
        ASSERT_FALSE(single);
        EXPECT_EQ(single.error(), "File content is not a supported image or video");
        // The same picture as the second frame, behind a good one, must fail the whole import with
        // the same message. Frames thus can't be used to get round the size rule.
        auto frames = import_local_frames(f.core(), f.clock, {f.file("ok.png", png(2, 2)).string(), path.string()}, "x", 12);
        ASSERT_FALSE(frames);
        EXPECT_EQ(frames.error(), "File content is not a supported image or video");
    }
}

TEST(ImportFile, MissingFoldersLimitsAndGivenNames) {
    Fixture f;
    EXPECT_EQ(import_local_file(f.core(), f.clock, (f.dir.path() / "gone.png").string(), std::nullopt).error(),
              "File not found");
    // The folder has a supported extension, so the refusal comes from what it is and not from its
    // name.
    fs::create_directories(f.dir.path() / "folder.png");
    EXPECT_EQ(import_local_file(f.core(), f.clock, (f.dir.path() / "folder.png").string(), std::nullopt).error(),
              "Not a file");
    std::string with_nul = f.file("x.png", png(1, 1)).string();
    // The explicit length keeps the zero byte in the path. A C call would stop reading there and
    // open x.png, which exists, so the import has to refuse the string as a whole.
    with_nul += std::string("\0/../../y.png", 13);
    EXPECT_EQ(import_local_file(f.core(), f.clock, with_nul, std::nullopt).error(), "File not found");

    const fs::path big = f.file("big.gif", gif(1, 1));
    // Growing the file appends zeros after a valid GIF header, so size is the one thing wrong with
    // it. The limit itself is still accepted, as the second resize shows.
    fs::resize_file(big, kImportFileLimit + 1);
    EXPECT_EQ(import_local_file(f.core(), f.clock, big.string(), std::nullopt).error(), "File is larger than 25 MB");
    fs::resize_file(big, kImportFileLimit);
    EXPECT_TRUE(import_local_file(f.core(), f.clock, big.string(), std::nullopt));

    // Only the last extension is taken off, which keeps "holiday.final" together. A given name
    // replaces the file's name but goes through the same cleaning, down to the fallback.
    const fs::path holiday = f.file("holiday.final.gif", gif(1, 1));
    EXPECT_EQ(import_local_file(f.core(), f.clock, holiday.string(), std::nullopt)->name, "holiday.final");
    EXPECT_EQ(import_local_file(f.core(), f.clock, holiday.string(), "  \x01 ")->name, "My character");
    auto hostile = import_local_file(f.core(), f.clock, holiday.string(), "../../outside");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->name, "../../outside");
    EXPECT_EQ(fs::path(hostile->path).parent_path(), f.library()) << "a name never chooses the stored path";
    // The time comes from the fake clock, which nothing here has advanced, so the exact text can
    // be compared.
    EXPECT_EQ(hostile->created_at, "2026-01-01T00:00:00.000Z") << hostile->created_at;
}

// A copy that cannot be written whole (here the file size limit stands in for a full disk)
// leaves nothing behind in the library folder.
TEST(ImportFile, AFailedCopyLeavesNoFileBehind) {
    Fixture f;
    // Well under the import limit but far over the 4096 bytes allowed below, so the copy starts
    // and then fails. It has to be written before the limit drops, or this line would fail
    // instead.
    const fs::path picked = f.file("big.gif", gif(1, 1) + std::string(200'000, 'x'));
    // is_empty reports an error for a missing folder, so the folder is created up front.
    fs::create_directories(f.library());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error that the import can handle.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto imported = import_local_file(f.core(), f.clock, picked.string(), std::nullopt);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous_handler);

    // Checks wait until the limit and the signal handler are back, because a failed ASSERT leaves
    // the function and would otherwise keep later tests under the tiny limit.
    ASSERT_FALSE(imported);
    EXPECT_TRUE(fs::is_empty(f.library()));
    EXPECT_TRUE(f.core().lock_state()->library.empty());
}

TEST(ImportFile, NetworkPathsAreRefused) {
    Fixture f;
    // The message differs from "File not found", which shows that the form of the path is judged
    // before the file is looked for.
    EXPECT_EQ(import_local_file(f.core(), f.clock, "//server/share/a.png", std::nullopt).error(),
              "Files on network shares can't be imported. Copy the file to this computer first.");
    EXPECT_TRUE(is_network_share_path("\\\\server\\share\\a.png"));
    EXPECT_FALSE(is_network_share_path(f.dir.path().string()));
}

TEST(ImportFrames, CountsSizesRatesAndNames) {
    Fixture f;
    std::vector<std::string> sixty;
    for (int i = 0; i < 60; ++i) sixty.push_back(f.file(fmt::format("f{}.png", i), png(8, 9)).string());
    // The rate is rounded to a whole number, with halves going up: 12.5 becomes 13.
    auto asset = import_local_frames(f.core(), f.clock, sixty, "walk", 12.5);
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(asset->asset_type, "frames");
    EXPECT_EQ(asset->fps, 13);
    EXPECT_EQ(asset->width, 8);
    EXPECT_EQ(asset->height, 9);
    ASSERT_EQ(asset->frames->size(), 60u);
    // The asset's path is its first frame, inside a folder named after the id. Deleting a frames
    // asset later relies on this to find the folder.
    EXPECT_EQ(asset->path, asset->frames->front());
    // File numbers start at 1 and have three digits, so index 2 is frame_003 and sorting by name
    // gives playing order.
    EXPECT_EQ(fs::path(asset->frames->at(2)), f.library() / asset->id / "frame_003.png");
    EXPECT_EQ(fs::path(asset->frames->back()).filename(), "frame_060.png");
    EXPECT_EQ(asset->file_size, 60 * png(8, 9).size());
    EXPECT_TRUE(f.saved(store::StoreKey::library));

    // A repeat of the first path makes 61 entries. Entries are counted, not distinct files.
    sixty.push_back(sixty.front());
    EXPECT_EQ(import_local_frames(f.core(), f.clock, sixty, "x", 12).error(), "At most 60 frames");
    EXPECT_EQ(import_local_frames(f.core(), f.clock, {}, "x", 12).error(), "Pick at least one frame");

    const std::string mixed_jpeg = f.file("c.JPG", test_support::make_quartered_jpeg(16, 16)).string();
    const std::string moving = f.file("m.png", png(3, 3, true)).string();
    const std::string webp = f.file("w.webp", kWebpLossless).string();
    // Rates are brought into 1 to 60 instead of being refused: 0 and -3 become 1, 120 becomes 60,
    // and 59.5 rounds to 60.
    for (const auto& [fps, expected] : std::vector<std::pair<double, double>>{{0, 1}, {-3, 1}, {120, 60}, {59.5, 60}}) {
        auto mixed = import_local_frames(f.core(), f.clock, {mixed_jpeg, moving, webp}, "  ", fps);
        ASSERT_TRUE(mixed) << mixed.error();
        EXPECT_EQ(mixed->fps, expected) << fps;
        EXPECT_EQ(mixed->name, "My character");
        EXPECT_EQ(fs::path(mixed->frames->at(0)).filename(), "frame_001.png") << "a photo becomes PNG";
        EXPECT_EQ(fs::path(mixed->frames->at(1)).filename(), "frame_002.png");
        EXPECT_EQ(fs::path(mixed->frames->at(2)).filename(), "frame_003.webp");
    }

    // Frames accept a shorter list of extensions than single files do. Videos are not on it,
    // although the same clip could be imported alone.
    const std::string video = f.file("v.webm", kWebm).string();
    EXPECT_EQ(import_local_frames(f.core(), f.clock, {moving, video}, "x", 12).error(),
              "Unsupported file type .webm. Use png, webp, gif, jpg, jpeg");
}

TEST(ImportFrames, TheFrameThatPassesTheTotalLimitStopsTheImportBeforeAnyWrite) {
    Fixture f;
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i) {
        const fs::path path = f.file(fmt::format("big{}.png", i), png(1, 1));
        // Each file is 21,000,000 bytes: four make 84,000,000 and pass, and the fifth brings the
        // sum to 105,000,000 and goes over. The PNG header stays valid, so size is the sole reason
        // for refusal.
        fs::resize_file(path, 21'000'000);
        frames.push_back(path.string());
    }
    const std::size_t before = f.core().lock_state()->library.size();
    EXPECT_EQ(import_local_frames(f.core(), f.clock, frames, "x", 12).error(), "Frames are larger than 100 MB in total");
    // The folder may be absent or empty. The exists test comes first because is_empty fails on a
    // missing path.
    EXPECT_FALSE(fs::exists(f.library()) && !fs::is_empty(f.library()));
    EXPECT_EQ(f.core().lock_state()->library.size(), before);
    // The same files pass once one is taken away, so the limit is on the sum and not on a single
    // file.
    frames.pop_back();
    EXPECT_TRUE(import_local_frames(f.core(), f.clock, frames, "x", 12));
}

// Puts a record straight into the state, without a file and without a save request, so that any
// request seen later comes from the command under test. The preset gives the update test something
// to keep or clear.
LocalAsset add_record(Fixture& f, std::string id, std::string path, std::string type = "png") {
    LocalAsset asset;
    asset.id = std::move(id);
    asset.name = "n";
    asset.path = std::move(path);
    asset.asset_type = std::move(type);
    asset.motion_preset = "bounce";
    f.core().lock_state()->library.push_back(asset);
    return asset;
}

TEST(LibraryCommands, UpdateBringsNumbersIntoRangeAndPresetsFollowTheirRules) {
    Fixture f;
    add_record(f, "a", "/x");
    struct Case {
        LocalAssetPatch patch;
        double width, height;
        std::optional<std::string> preset;
        std::optional<double> fps;
        std::string name = "n";
    };
    // Rows run in order on one record, so each expects the values left by those before it. Sides
    // are limited to 0 to 16384 and rounded, as 99.5 to 100 and 99.4 to 99. A preset of 33
    // characters is cleared, not cut, while 32 are kept. Presets are optional twice: an unset
    // outer level leaves the value alone, and a set outer level around nullopt clears it, which is
    // why in_place is needed.
    const std::vector<Case> cases = {
        {LocalAssetPatch{.width = 20000, .height = -5}, 16384, 0, "bounce", std::nullopt},
        {LocalAssetPatch{.width = 99.5, .height = 99.4}, 100, 99, "bounce", std::nullopt},
        {LocalAssetPatch{.motion_preset = std::optional<std::string>(std::string(33, 'p'))}, 100, 99, std::nullopt,
         std::nullopt},
        {LocalAssetPatch{.motion_preset = std::optional<std::string>(std::string(32, 'p'))}, 100, 99,
         std::string(32, 'p'), std::nullopt},
        {LocalAssetPatch{.fps = 0}, 100, 99, std::string(32, 'p'), 1},
        {LocalAssetPatch{.fps = 75}, 100, 99, std::string(32, 'p'), 60},
        {LocalAssetPatch{.motion_preset = std::optional<std::string>("")}, 100, 99, std::nullopt, 60},
        {LocalAssetPatch{.motion_preset = std::optional<std::string>("walk")}, 100, 99, "walk", 60},
        {LocalAssetPatch{.motion_preset = std::optional<std::optional<std::string>>(std::in_place, std::nullopt)}, 100, 99,
         std::nullopt, 60},
        {LocalAssetPatch{.name = " \t "}, 100, 99, std::nullopt, 60, "My character"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto updated = update_local_asset(f.core(), "a", c.patch);
        ASSERT_TRUE(updated) << i;
        EXPECT_EQ(updated->width, c.width) << i;
        EXPECT_EQ(updated->height, c.height) << i;
        EXPECT_EQ(updated->motion_preset, c.preset) << i;
        EXPECT_EQ(updated->fps, c.fps) << i;
        EXPECT_EQ(updated->name, c.name) << i;
        // The returned asset must equal the stored one, so a caller can use it without reading the
        // library again.
        EXPECT_EQ(f.core().lock_state()->library.front(), *updated) << i;
        EXPECT_TRUE(f.saved(store::StoreKey::library)) << i;
    }
    // Ids are matched exactly: case counts, and so does a trailing zero byte, which the explicit
    // length of 2 preserves.
    for (const std::string& id : std::vector<std::string>{"b", "", "../a", "A", std::string("a\0", 2)}) {
        EXPECT_EQ(update_local_asset(f.core(), id, LocalAssetPatch{.width = 1}).error(), "Asset not found");
    }
    // The loop above has already taken its own requests, so anything found here would come from a
    // refused update.
    EXPECT_FALSE(f.saved(store::StoreKey::library));
}

TEST(LibraryCommands, DeleteTakesTheCharactersAndOnlyFilesInsideTheLibrary) {
    Fixture f;
    fs::create_directories(f.library() / "fr");
    write_text(f.library() / "one.png", "x");
    write_text(f.library() / "fr" / "frame_001.png", "x");
    const fs::path outside = f.dir.path() / "outside.png";
    write_text(outside, "keep");
    add_record(f, "one", (f.library() / "one.png").string());
    add_record(f, "frames", (f.library() / "fr" / "frame_001.png").string(), "frames");
    add_record(f, "out", outside.string());
    // Written out, this path begins with the library folder, so comparing text would accept it.
    // The ".." parts have to be resolved first.
    add_record(f, "sneaky", (f.library() / ".." / ".." / "outside.png").string());
    add_record(f, "flat", (f.library() / "flat.png").string(), "frames");  // its parent is the library itself
    {
        // The inner block gives the state back before the delete below, which needs it for itself.
        auto state = f.core().lock_state();
        for (const std::string asset : {"local:one", "seed:pal", "local:one", "local:other"}) {
            OverlayInstance overlay;
            // The current count is added because two characters share an asset: the ids become
            // "local:one0", "seed:pal1", "local:one2" and "local:other3".
            overlay.id = asset + std::to_string(state->overlays.overlays.size());
            overlay.source.asset_id = asset;
            state->overlays.overlays.push_back(overlay);
        }
    }

    // The command takes the bare id, while characters refer to it as "local:one". Both of them
    // must go, and the others keep their order.
    EXPECT_TRUE(delete_local_asset(f.app, "one"));
    EXPECT_FALSE(fs::exists(f.library() / "one.png"));
    {
        auto state = f.core().lock_state();
        std::vector<std::string> left;
        for (const auto& overlay : state->overlays.overlays) left.push_back(overlay.source.asset_id);
        EXPECT_EQ(left, (std::vector<std::string>{"seed:pal", "local:other"}));
    }
    // Taken once into a variable, because reading empties the channel and both keys are checked.
    const auto keys = f.saves->take_waiting();
    EXPECT_THAT(keys, testing::Contains(store::StoreKey::library));
    EXPECT_THAT(keys, testing::Contains(store::StoreKey::overlays));

    EXPECT_TRUE(delete_local_asset(f.app, "frames"));
    // For a frames asset the whole folder goes, not just the frame its path names.
    EXPECT_FALSE(fs::exists(f.library() / "fr"));
    // No character used this asset, so the overlays are unchanged and are not saved again.
    EXPECT_THAT(f.saves->take_waiting(), testing::Not(testing::Contains(store::StoreKey::overlays)));
    EXPECT_TRUE(delete_local_asset(f.app, "out"));
    EXPECT_TRUE(delete_local_asset(f.app, "sneaky"));
    // Both deletes succeed and remove their records, but the file outside the library is left
    // untouched.
    EXPECT_EQ(read_text(outside), "keep");
    EXPECT_TRUE(delete_local_asset(f.app, "flat"));
    // Removing the parent folder of this frames record would have wiped the entire library.
    EXPECT_TRUE(fs::exists(f.library()));
    EXPECT_TRUE(f.core().lock_state()->library.empty());

    // Includes an id that was deleted above: a second delete is an error, not a silent success.
    for (const std::string& id : std::vector<std::string>{"one", "../..", "/", std::string("\0", 1)}) {
        EXPECT_EQ(delete_local_asset(f.app, id).error(), "Asset not found");
    }
    EXPECT_TRUE(list_local_assets(f.core()).empty());
}

// Paths are resolved before comparing, so a detour through x/.. still counts as inside. The folder
// itself does not, with or without a trailing slash, which protects it from being deleted as its
// own content. "library2" shares the text but not the component.
TEST(LibraryCommands, LiesInsideComparesWholeComponents) {
    const fs::path lib = "/data/library";
    EXPECT_TRUE(lies_inside("/data/library/a.png", lib));
    EXPECT_TRUE(lies_inside("/data/library/x/../a.png", lib));
    EXPECT_FALSE(lies_inside("/data/library", lib));
    EXPECT_FALSE(lies_inside("/data/library/", lib));
    EXPECT_FALSE(lies_inside("/data/library2/a.png", lib));
    EXPECT_FALSE(lies_inside("/data/library/../a.png", lib));
    EXPECT_FALSE(lies_inside("/etc/passwd", lib));
}

}  // namespace
}  // namespace tumbleby::assets

namespace tumbleby::assets {
namespace {

const WallTime kNow = WallTime{std::chrono::seconds{1767225600}};

// An entry may go if it is unreferenced and at least seven days old: exactly seven days counts,
// one second less does not. A time in the future is not treated as old.
TEST(CachePrune, CandidatesAndThePlanFollowAgeReferencesAndTheLimit) {
    const auto day = std::chrono::hours{24};
    EXPECT_TRUE(is_prune_candidate({"a", 1, kNow - 7 * day, false}, kNow));
    EXPECT_FALSE(is_prune_candidate({"a", 1, kNow - 7 * day + 1s, false}, kNow));
    EXPECT_FALSE(is_prune_candidate({"a", 1, kNow - 70 * day, true}, kNow));
    EXPECT_FALSE(is_prune_candidate({"a", 1, kNow + 1s, false}, kNow)) << "a time after now";

    struct Case {
        std::string what;
        std::vector<CacheEntry> entries;
        std::uint64_t limit;
        std::vector<std::size_t> deleted;
    };
    // The expected lists hold indexes into the entries, in order of deletion. In the third row the
    // sum is 150, so removing "old" gives 100, which is the limit, and the plan stops. In the
    // fourth, 120 minus the larger 80 leaves 40, and "small" survives. If no candidates are left,
    // the cache may stay above its limit.
    const std::vector<Case> cases = {
        {"at the limit nothing goes", {{"a", 100, kNow - 30 * day, false}}, 100, {}},
        {"one byte over starts pruning", {{"a", 101, kNow - 30 * day, false}}, 100, {0}},
        {"oldest first, only until back at the limit",
         {{"new", 50, kNow - 10 * day, false}, {"old", 50, kNow - 20 * day, false}, {"mid", 50, kNow - 15 * day, false}},
         100, {1}},
        {"equal ages: the larger first",
         {{"small", 40, kNow - 9 * day, false}, {"large", 80, kNow - 9 * day, false}}, 100, {1}},
        {"recent and referenced files stay even when the cache stays too big",
         {{"recent", 500, kNow - 6 * day, false}, {"used", 500, kNow - 90 * day, true}}, 100, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(plan_prune(c.entries, kNow, c.limit), c.deleted) << c.what;
}

TEST(CachePrune, ReferencesMatchTheNameStem) {
    const std::string refs = "{\"src\":\"/data/cache/abc123.png\"}";
    EXPECT_TRUE(is_referenced("abc123.png", refs));
    EXPECT_TRUE(is_referenced("abc123.png.part", refs));
    EXPECT_TRUE(is_referenced("abc123", refs));
    EXPECT_FALSE(is_referenced("abc124.png", refs));
    EXPECT_FALSE(is_referenced(".png", refs)) << "no stem before the first dot";
    // The empty string occurs in any text, so a name without a stem needs its own rule or it would
    // count as referenced.
    EXPECT_FALSE(is_referenced("", refs));
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct CacheFixture : Fixture {
    fs::path cache() { return core().data_dir() / "cache"; }
    // A sparse file of `size` bytes last used `age` ago.
    void put(const std::string& name, std::uint64_t size, Duration age) {
        const fs::path path = cache() / name;
        // Created empty and then grown, so hundreds of MiB take almost no disk space or time.
        write_text(path, "");
        fs::resize_file(path, size);
        // Age is counted back from the fake clock. The time is set after the resize, which would
        // otherwise stamp the file with the real time, and it goes into both the access and the
        // modification field.
        const auto at = std::chrono::duration_cast<std::chrono::seconds>((clock.wall_now() - age).time_since_epoch());
        const struct timespec times[2] = {{at.count(), 0}, {at.count(), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    std::vector<std::string> left() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cache())) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared.
        // Folders and links are listed as well.
        std::ranges::sort(names);
        return names;
    }
};

constexpr std::uint64_t kMiB = 1'048'576;

TEST(CachePrune, FilesInUseStayAndTheOldestUnusedGo) {
    CacheFixture f;
    const auto day = std::chrono::hours{24};
    const std::string base = "https://api.example";
    {
        auto state = f.core().lock_state();
        // The trailing slash must not reach the hashed address. With it the text would contain
        // "//wallpapers", and the wallpaper's file would no longer match its name.
        state->settings.api_base_url = base + "/";
        state->settings.wallpaper = WallpaperPick{"forest", true, "auto", "day", 3};
        OverlayInstance overlay;
        overlay.id = "o1";
        overlay.source.asset_id = "url:x";
        // This reference exists in the live state alone and is written to no file here, so pruning
        // has to look at the state as well.
        overlay.source.character = json::Value{{"src", (f.cache() / "placed0001.gif").string()}};
        state->overlays.overlays.push_back(overlay);
    }
    // The .json file in the data directory counts as a source of references and the .txt file does
    // not. That is why fromstore.png stays and notastore.png goes.
    write_text(f.core().data_dir() / "extra.json", "{\"note\":\"fromstore\"}");
    write_text(f.core().data_dir() / "other.txt", "notastore");
    const std::string night = sha256_hex(base + "/wallpapers/forest-night.jpg?v=3");
    // The referenced files are the oldest, so a plan that went by age alone would take them first.
    f.put("placed0001.gif", 100 * kMiB, 400 * day);
    f.put(night + ".jpg", 60 * kMiB, 300 * day);
    f.put("fromstore.png", 10 * kMiB, 300 * day);
    f.put("notastore.png", 10 * kMiB, 200 * day);
    f.put("oldest.png", 50 * kMiB, 100 * day);
    f.put("oldest.png.part", 1 * kMiB, 100 * day);
    f.put("older.webp", 70 * kMiB, 50 * day);
    f.put("recent.gif", 80 * kMiB, 6 * day);
    f.put(".hidden", 5 * kMiB, 1 * day);
    fs::create_directories(f.cache() / "folder");
    // The link's target gets deleted, but the link stays in the listing, which shows that links
    // are neither followed nor removed. The folder is passed over as well.
    fs::create_symlink(f.cache() / "oldest.png", f.cache() / "link.png");
    // 386 MiB: the unreferenced files a week old go oldest first (the larger of two equals
    // first) while the plan is above 300 MiB: notastore, oldest, its .part, then older (255).
    const auto outcome = prune_cache_now(f.core(), f.clock.wall_now());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->deleted, 4u);
    // 10 + 50 + 1 + 70 MiB. File lengths are counted, not disk blocks, which are almost nothing
    // for these sparse files.
    EXPECT_EQ(outcome->freed, 131 * kMiB);
    EXPECT_EQ(f.left(), (std::vector<std::string>{".hidden", night + ".jpg", "folder", "fromstore.png", "link.png",
                                                  "placed0001.gif", "recent.gif"}));
}

TEST(CachePrune, ThePictureOnTheDesktopStays) {
    CacheFixture f;
    const auto month = std::chrono::hours{24 * 30};
    // The two files have the same age and total 301 MiB. By the usual order the larger would go
    // first, so without the desktop check this is the one that would be lost. Removing the 1 MiB
    // file brings the cache to exactly 300.
    f.put("ondesktop.jpg", 300 * kMiB, month);
    f.put("unused.jpg", 1 * kMiB, month);
    platform::fake::FakeDesktopPicture desktop;
    desktop.user_sets((f.cache() / "ondesktop.jpg").string());
    const auto outcome = prune_cache_now(f.core(), f.clock.wall_now(), &desktop);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->deleted, 1u);
    EXPECT_EQ(f.left(), std::vector<std::string>{"ondesktop.jpg"});
}

TEST(CachePrune, AMissingCacheFolderEndsTheRun) {
    CacheFixture f;
    // remove_all doesn't mind a folder that isn't there, so it makes no difference whether
    // start-up created one.
    fs::remove_all(f.cache());
    EXPECT_EQ(prune_cache_now(f.core(), f.clock.wall_now()), std::nullopt);
}

TEST(CachePrune, TheThreadWaitsItsDelayAndSkipsItsWorkWhenQuitting) {
    for (const bool quitting : {false, true}) {
        CacheFixture f;
        // Old enough and 1 MiB over the limit, so a run that does its work is certain to delete
        // it.
        f.put("stale.png", 301 * kMiB, std::chrono::hours{24 * 30});
        NamedThread pruner = spawn_named_thread("tumbleby-cache-prune", [&] {
            prune_cache(f.runtime, f.app.core_handle());
        });
        // Waits in real time until the thread has its timer set. If the clock moved earlier, the
        // thread would begin its delay from the later time and the steps below would not reach it.
        ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, 5s));
        f.clock.advance(44s);
        EXPECT_EQ(f.left().size(), 1u);
        // Set during the delay, so the thread must look at the flag after waking and not just
        // before it starts waiting. The 45th second then ends the delay in both rounds.
        f.core().quitting.store(quitting);
        f.clock.advance(1s);
        // Joining first makes sure the work is finished or skipped before the folder is read.
        pruner.join();
        EXPECT_EQ(f.left().size(), quitting ? 1u : 0u) << quitting;
    }
}

}  // namespace
}  // namespace tumbleby::assets

namespace tumbleby::assets {
namespace {

json::Value parsed(std::string_view text) { return json::Value::parse(text); }

OverlayInstance placed(std::string asset_id, json::Value character) {
    OverlayInstance overlay;
    // Copies the id before the move two lines down empties it.
    overlay.id = asset_id + "-placed";
    overlay.source.asset_id = std::move(asset_id);
    overlay.source.slug = "kept";
    overlay.source.character = std::move(character);
    return overlay;
}

TEST(Catalog, RefreshReplacesOnlyDefinitionsThatDiffer) {
    // Each entry tests one rule. A relative src gets "seed/" in front, while one that has it
    // already, a full address and a non-string stay as they are. Of the two "pal" entries the
    // first is used here, unlike in the slug index, where the last one wins.
    const json::Value catalog = parsed(R"({"entries": [
        "not an object",
        {"slug": "pal", "character": {"states": {"idle": {"animation": {"src": "pal/idle.webp"}},
                                                  "walk": {"animation": {"src": "seed/pal/walk.webp"}},
                                                  "far": {"animation": {"src": "https://cdn.example/x.gif"}},
                                                  "odd": {"animation": {"src": 5}}}, "size": 200}},
        {"slug": "pal", "character": {"other": true}},
        {"slug": "sticker", "kind": "overlay"},
        {"slug": "num", "character": {"size": 200}}
    ]})");
    const json::Value refreshed_pal = parsed(R"({"states": {"idle": {"animation": {"src": "seed/pal/idle.webp"}},
        "walk": {"animation": {"src": "seed/pal/walk.webp"}}, "far": {"animation": {"src": "https://cdn.example/x.gif"}},
        "odd": {"animation": {"src": 5}}}, "size": 200})");
    // Entries 0 and 6 are to be replaced. Entry 1 already equals the refreshed form, and the
    // others have no usable match: an entry without a character, an unknown slug, another prefix
    // and an empty slug.
    std::vector<OverlayInstance> list = {
        placed("seed:pal", parsed(R"({"old": 1})")),
        placed("seed:pal", refreshed_pal),
        placed("seed:sticker", parsed(R"({"mine": 1})")),
        placed("seed:gone", parsed(R"({"mine": 2})")),
        placed("local:pal", parsed(R"({"mine": 3})")),
        placed("seed:", parsed(R"({"mine": 4})")),
        placed("seed:num", parsed(R"({"size": 200.0})")),
    };
    EXPECT_EQ(refresh_definitions(list, catalog), 2u);
    EXPECT_TRUE(same_json(list[0].source.character, refreshed_pal)) << list[0].source.character.dump();
    EXPECT_EQ(list[0].source.slug, "kept") << "nothing else of the source changes";
    EXPECT_EQ(list[2].source.character, parsed(R"({"mine": 1})")) << "an entry without a character is not used";
    EXPECT_EQ(list[3].source.character, parsed(R"({"mine": 2})"));
    EXPECT_EQ(list[4].source.character, parsed(R"({"mine": 3})"));
    EXPECT_EQ(list[5].source.character, parsed(R"({"mine": 4})"));
    EXPECT_TRUE(list[6].source.character["size"].is_number_integer()) << "200.0 differs from 200";
    // Holds because the comparison is made with the src values already prefixed. Comparing with
    // the raw catalog would report a change on each start.
    EXPECT_EQ(refresh_definitions(list, catalog), 0u) << "a second pass finds nothing to change";
    EXPECT_EQ(refresh_definitions(list, parsed(R"({"entries": []})")), 0u);
}

TEST(Catalog, JsonEqualityTellsNumberKindsApart) {
    EXPECT_FALSE(same_json(parsed("200"), parsed("200.0")));
    EXPECT_TRUE(same_json(parsed("200"), json::Value(200)));  // signed and unsigned integers alike
    // Both have the same 64 bits, so a comparison that cast one type to the other would call them
    // equal.
    EXPECT_FALSE(same_json(parsed("-1"), json::Value(std::uint64_t{18446744073709551615u})));
    // The order of keys in an object doesn't matter, but arrays must match in length and content.
    EXPECT_TRUE(same_json(parsed(R"({"a": [1, "x", null], "b": {}})"), parsed(R"({"b": {}, "a": [1, "x", null]})")));
    EXPECT_FALSE(same_json(parsed(R"({"a": [1]})"), parsed(R"({"a": [1, 2]})")));
    EXPECT_FALSE(same_json(parsed(R"({"a": 1})"), parsed(R"({"b": 1})")));
    EXPECT_FALSE(same_json(parsed("\"1\""), parsed("1")));
}

TEST(Catalog, TheSlugIndexKeepsTheLastEntryOfASlug) {
    // A later entry replaces the earlier one whole, so "Dost" is not carried over to "Pal 2".
    // Entries that aren't objects, or whose slug is empty or not text, are skipped. A name of the
    // wrong type just becomes empty, and its entry stays.
    const auto index = build_slug_index(parsed(R"({"entries": [
        {"slug": "pal", "name": "Pal", "nameTr": "Dost"}, {"slug": "pal", "name": "Pal 2"},
        {"slug": "", "name": "nameless"}, {"slug": 3, "name": "number"}, {"slug": "cat", "name": 1, "nameTr": "Kedi"}, 7]})"));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("pal").name, "Pal 2");
    EXPECT_EQ(index.at("pal").name_tr, "");
    EXPECT_EQ(index.at("cat").name, "");
    EXPECT_EQ(index.at("cat").name_tr, "Kedi");
    // A missing catalog, entries that aren't a list and a top level that isn't an object give an
    // empty index instead of an error.
    EXPECT_TRUE(build_slug_index(std::nullopt).empty());
    EXPECT_TRUE(build_slug_index(parsed(R"({"entries": {}})")).empty());
    EXPECT_TRUE(build_slug_index(parsed("[]")).empty());
}

TEST(Catalog, StartUpRefreshSavesOnlyWhenSomethingChanged) {
    Fixture f;
    const json::Value catalog = parsed(R"({"entries": [{"slug": "pal", "character": {"states": {}}}]})");
    // Starts from null, so the first refresh is sure to find a difference. The second finds none
    // and must not cause a write.
    f.core().lock_state()->overlays.overlays.push_back(placed("seed:pal", parsed("null")));
    refresh_builtin_characters(f.app, catalog);
    EXPECT_TRUE(f.saved(store::StoreKey::overlays));
    EXPECT_EQ(f.core().lock_state()->overlays.overlays[0].source.character, parsed(R"({"states": {}})"));
    refresh_builtin_characters(f.app, catalog);
    EXPECT_FALSE(f.saved(store::StoreKey::overlays));
    // Neither a missing catalog nor a malformed one may touch what is placed. The single check
    // below covers both calls, since requests wait in the channel until they are read.
    refresh_builtin_characters(f.app, std::nullopt);
    refresh_builtin_characters(f.app, parsed(R"({"entries": "none"})"));
    EXPECT_FALSE(f.saved(store::StoreKey::overlays));
}

}  // namespace
}  // namespace tumbleby::assets
