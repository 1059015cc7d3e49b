/*
 * Copies files the user picked into the data directory's library folder and records them in the
 * library list. A single file and a frame sequence pass the same check, which reads each file
 * whole, tells its kind by content and hands on the bytes to store, a JPEG already turned into
 * PNG. A record goes to the front of the shared list, under the state lock, only after its copies
 * are written, so a failed import leaves no record behind. Width and height come from the image
 * header alone, without decoding pixels.
 */
#include "assets/import.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "assets/media_kind.h"
#include "base/clock.h"
#include "base/text.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "core/core.h"
#include "image/image.h"

namespace tumbleby::assets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultName = "My character";

// The kind is what the content shows, the extension what the name claims. Animated PNGs are
// commonly named .png, so both PNG names accept both PNG kinds; a .gif holding PNG bytes is
// refused.
bool extension_accepts(std::string_view extension, std::string_view kind) {
    if (extension == "png" || extension == "apng") return kind == "png" || kind == "apng";
    if (extension == "jpg" || extension == "jpeg") return kind == "jpg";
    return extension == kind;
}

std::string path_text(const fs::path& path) {
    // Invalid UTF-8 becomes U+FFFD, so that the record stays valid JSON text.
    const std::string raw = path.string();
    std::string text;
    for (std::size_t i = 0; i < raw.size();) {
        // A length of 0 marks a byte that starts no valid sequence. Only that byte is replaced and
        // the scan goes on right behind it: 61 FF 62 becomes "a", U+FFFD, "b".
        const std::size_t length = utf8_sequence_length(raw, i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++i;
        } else {
            text.append(raw, i, length);
            i += length;
        }
    }
    return text;
}

Result<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error(std::error_code(errno, std::generic_category()).message());
    std::string bytes;
    // The last block is usually short: read() then fails, but gcount() still tells what arrived,
    // so the loop appends it and ends at the next, empty read. A file of 70,000 bytes comes as
    // 65,536 and 4,464. bad() afterwards separates a real read error from the ordinary end of the
    // file.
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return make_error(std::error_code(errno, std::generic_category()).message());
    return bytes;
}

Status write_whole(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Written bytes may still sit in the stream's buffer. Flushing here brings out an error such
    // as a full disk while it can be reported; the destructor would swallow it.
    if (out) out.flush();
    if (!out) return make_error(std::error_code(errno ? errno : EIO, std::generic_category()).message());
    return {};
}

// A number that reaches past the end reads as 0, not as a part of it; le24 and le32 keep the same
// rule. The bytes 80 02 give 0x0280, which is 640.
std::uint32_t le16(std::string_view b, std::size_t at) {
    return at + 2 <= b.size() ? std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 : 0;
}
std::uint32_t le24(std::string_view b, std::size_t at) {
    return at + 3 <= b.size() ? le16(b, at) | std::uint32_t(std::uint8_t(b[at + 2])) << 16 : 0;
}
std::uint32_t le32(std::string_view b, std::size_t at) {
    return at + 4 <= b.size() ? le24(b, at) | std::uint32_t(std::uint8_t(b[at + 3])) << 24 : 0;
}
std::uint32_t be32(std::string_view b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

// Halves away from zero, not-a-number as 0, then into [low, high].
double round_into(double value, double low, double high) {
    // Comparisons with not-a-number are false, so std::clamp would let it through. With the range
    // 1 to 60, 12.5 gives 13, 75 gives 60, and not-a-number gives 1.
    if (std::isnan(value)) value = 0;
    return std::clamp(std::round(value), low, high);
}

std::string stored_extension(const std::string& kind) { return kind == "apng" ? "png" : kind; }

Result<fs::path> make_library_dir(const fs::path& data_dir) {
    const fs::path dir = library_dir(data_dir);
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return make_error(error.message());
    return dir;
}

// A picture whose size cannot be read from its header (a header cut short, a zero side) cannot
// be drawn; one whose pixels would take more than the photo decoder may allocate would exhaust
// the page that draws it.
bool has_drawable_size(std::string_view bytes, std::string_view kind);

}  // namespace

fs::path library_dir(const fs::path& data_dir) { return data_dir / "library"; }

Result<CheckedFile> check_import_file(const fs::path& path, std::span<const std::string_view> allowed) {
    const std::string text = path.string();
    if (is_network_share_path(text)) {
        return make_error("Files on network shares can't be imported. Copy the file to this computer first.");
    }
    // The dot is cut off and the rest lower-cased to match the entries of `allowed`: "Cat.PNG" is
    // looked up as "png". A name without an extension is looked up as the empty text.
    std::string extension = path.extension().string();
    if (!extension.empty()) extension = ascii_lower(extension.substr(1));
    if (std::ranges::find(allowed, extension) == allowed.end()) {
        return make_error(fmt::format("Unsupported file type .{}. Use {}", extension, fmt::join(allowed, ", ")));
    }
    // A NUL would end the name the system sees early and so name another file.
    if (text.find('\0') != std::string::npos) return make_error("File not found");
    std::error_code error;
    // status() follows symbolic links, so a link to a regular file is accepted. Folders, pipes and
    // devices are refused before anything tries to read them.
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return make_error("File not found");
    if (!fs::is_regular_file(status)) return make_error("Not a file");
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return make_error("File not found");
    // Tested before the read, to keep an oversized file out of memory. Exactly 26,214,400 bytes
    // still passes.
    if (size > kImportFileLimit) return make_error("File is larger than 25 MB");
    auto bytes = read_whole(path);
    if (!bytes) return std::move(bytes).take_error();
    const auto kind = sniff_media_kind(*bytes);
    if (!kind) return make_error("File content is not a supported image or video");
    if (!extension_accepts(extension, *kind)) {
        return make_error(fmt::format("File content ({}) doesn't match its .{} extension", *kind, extension));
    }
    // image_dimensions has no reader for these three kinds and answers 0 by 0, so the size test
    // would refuse every one of them.
    if (*kind != "jpg" && *kind != "webm" && *kind != "mp4" && !has_drawable_size(*bytes, *kind)) {
        return make_error("File content is not a supported image or video");
    }
    // A photo leaves as PNG, so "jpg" is never the kind of a CheckedFile, and callers measure and
    // store the converted bytes.
    if (*kind == "jpg") {
        auto png = image::jpeg_to_png(*bytes);
        if (!png) return std::move(png).take_error();
        return CheckedFile{std::move(png).value(), "png"};
    }
    return CheckedFile{std::move(bytes).value(), *kind};
}

// Each kind keeps its sides at fixed offsets: little-endian from byte 6 in GIF, big-endian from
// byte 16 in PNG, and by the type of the first chunk in WebP. Videos and unknown chunks give 0 by
// 0.
std::pair<std::uint32_t, std::uint32_t> image_dimensions(std::string_view b, std::string_view kind) {
    if (kind == "gif" && b.size() >= 8) return {le16(b, 6), le16(b, 8)};
    if ((kind == "png" || kind == "apng") && b.size() >= 20) return {be32(b, 16), be32(b, 20)};
    if (kind == "webp" && b.size() >= 16) {
        const std::string_view chunk = b.substr(12, 4);
        // The sides are stored less one in 24 bits: the bytes 7F 02 00 read as 639 and mean 640.
        // For the same reason a header cut short here would read as 1 and not as 0.
        if (chunk == "VP8X") return {le24(b, 24) + 1, le24(b, 27) + 1};
        if (chunk == "VP8L") {
            // Two 14-bit fields, each holding a side less one, lie next to each other: the width
            // in the lowest bits, the height from bit 14 on.
            const std::uint32_t bits = le32(b, 21);
            return {(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
        }
        // Only the low 14 bits are the side; the two above them hold a scaling hint and must be
        // masked off.
        if (chunk == "VP8 " && b.size() >= 28) return {le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    }
    return {0, 0};
}

namespace {

// How many bytes the header of a kind needs before both sides can be read.
std::size_t header_bytes_for_size(std::string_view bytes, std::string_view kind) {
    if (kind == "gif") return 10;
    if (kind == "png" || kind == "apng") return 24;
    if (kind == "webp" && bytes.size() >= 16) {
        const std::string_view chunk = bytes.substr(12, 4);
        if (chunk == "VP8L") return 25;
        if (chunk == "VP8X" || chunk == "VP8 ") return 30;
    }
    // No content is this long, so a kind or chunk without a known header always fails the length
    // test in has_drawable_size.
    return std::string_view::npos;
}

bool has_drawable_size(std::string_view bytes, std::string_view kind) {
    // This has to come before reading the sides, because a truncated WebP header can yield 1
    // instead of 0 and would pass the zero test below.
    if (bytes.size() < header_bytes_for_size(bytes, kind)) return false;
    const auto [width, height] = image_dimensions(bytes, kind);
    if (width == 0 || height == 0) return false;
    // Multiplied in 64 bits: 65,536 by 65,536 would wrap to 0 in 32 bits and pass. 16,384 by 8,192
    // is exactly the limit and is accepted.
    return std::uint64_t{width} * height <= kImportPixelLimit;
}

}  // namespace

std::string sanitize_asset_name(std::string_view name) {
    const std::string_view trimmed = trim_white_space(name);
    std::string kept;
    for (std::size_t i = 0; i < trimmed.size();) {
        // An invalid byte has length 0; taking it as 1 keeps the loop moving.
        const std::size_t length = std::max<std::size_t>(1, utf8_sequence_length(trimmed, i));
        const auto lead = static_cast<std::uint8_t>(trimmed[i]);
        const bool c0 = lead < 32 || lead == 127;
        // The control characters U+0080 to U+009F are encoded as C2 80 to C2 9F. The length of 2
        // is tested first, so the second byte is known to exist.
        const bool c1 = length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(trimmed[i + 1]) <= 0x9F;
        if (!c0 && !c1) kept.append(trimmed.substr(i, length));
        i += length;
    }
    // Cut after the removal, so dropped characters don't use up the length. A name made of control
    // characters alone ends up empty and gets the default.
    std::string cut(cut_to_chars(kept, kAssetNameLength));
    return cut.empty() ? std::string(kDefaultName) : cut;
}

void insert_local_asset_front(Core& core, LocalAsset asset) {
    {
        // The inner block releases the state lock before the save is asked for.
        auto state = core.lock_state();
        state->library.insert(state->library.begin(), std::move(asset));
    }
    core.request_save(store::StoreKey::library);
}

Result<LocalAsset> import_local_file(Core& core, const Clock& clock, const std::string& path_arg,
                                     const std::optional<std::string>& name) {
    const fs::path path(path_arg);
    auto checked = check_import_file(path, kSingleFileExtensions);
    if (!checked) return std::move(checked).take_error();
    const std::string id = new_uuid_v4();
    auto dir = make_library_dir(core.data_dir());
    if (!dir) return std::move(dir).take_error();
    // The file is named by the fresh id, not by the user's file name, so two imports of one file
    // don't overwrite each other.
    const fs::path stored = *dir / (id + "." + stored_extension(checked->kind));
    if (auto written = write_whole(stored, checked->bytes); !written) {
        // Nothing in the library names a partly written copy: it would only take up space.
        std::error_code ignored;
        fs::remove(stored, ignored);
        return make_error(written.error());
    }
    const auto [width, height] = image_dimensions(checked->bytes, checked->kind);
    std::string given;
    if (name) {
        given = *name;
    } else if (path.has_filename()) {
        // Without a given name the file's own serves, less its extension: "cat.gif" becomes "cat".
        given = path.stem().string();
    }
    LocalAsset asset;
    asset.id = id;
    asset.name = sanitize_asset_name(given);
    asset.path = path_text(stored);
    asset.asset_type = checked->kind;
    asset.file_size = checked->bytes.size();
    asset.width = width;
    asset.height = height;
    asset.created_at = format_rfc3339_utc_millis(clock.wall_now());
    insert_local_asset_front(core, asset);
    return asset;
}

Result<LocalAsset> import_local_frames(Core& core, const Clock& clock, const std::vector<std::string>& paths,
                                       const std::string& name, double fps) {
    if (paths.empty()) return make_error("Pick at least one frame");
    if (paths.size() > kMaxFrames) return make_error(fmt::format("At most {} frames", kMaxFrames));
    std::vector<CheckedFile> frames;
    std::uint64_t total = 0;
    for (const auto& path : paths) {
        auto checked = check_import_file(fs::path(path), kFrameExtensions);
        if (!checked) return std::move(checked).take_error();
        // Counts the bytes that will be stored, so a JPEG frame weighs as much as its PNG. Testing
        // inside the loop stops the reading as soon as the limit is passed.
        total += checked->bytes.size();
        if (total > kFramesTotalLimit) return make_error("Frames are larger than 100 MB in total");
        frames.push_back(std::move(checked).value());
    }
    const std::string id = new_uuid_v4();
    const fs::path folder = library_dir(core.data_dir()) / id;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return make_error(error.message());
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Numbered from 1 with three digits, so that the names sort in playing order:
        // frame_001.png, frame_002.png. Frames of different kinds may stand side by side.
        const fs::path file = folder / fmt::format("frame_{:03}.{}", i + 1, stored_extension(frames[i].kind));
        if (auto written = write_whole(file, frames[i].bytes); !written) {
            // The folder belongs to this import alone, so removing it whole takes the frames
            // already written along with the broken one.
            fs::remove_all(folder, error);
            return make_error(written.error());
        }
        stored.push_back(path_text(file));
    }
    // The first frame speaks for the sequence: its sides and its path become those of the record.
    // Later frames are not compared with it.
    const auto [width, height] = image_dimensions(frames.front().bytes, frames.front().kind);
    LocalAsset asset;
    asset.id = id;
    asset.name = sanitize_asset_name(name);
    asset.path = stored.front();
    asset.asset_type = "frames";
    asset.file_size = total;
    asset.width = width;
    asset.height = height;
    asset.frames = std::move(stored);
    asset.fps = round_into(fps, 1, 60);
    asset.created_at = format_rfc3339_utc_millis(clock.wall_now());
    insert_local_asset_front(core, asset);
    return asset;
}

}  // namespace tumbleby::assets
