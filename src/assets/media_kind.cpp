/*
 * Tells media kinds by their leading bytes and finds out whether a path lives on a network file
 * system. The binary signatures are tried first; the wider test falls back to looking for SVG text
 * only when none of them matches. Nothing here looks at a file's extension.
 */
#include "assets/media_kind.h"

#include <sys/statfs.h>

#include <cstdint>
#include <filesystem>

#include "base/text.h"

namespace tumbleby::assets {

namespace {

// No bounds check: the caller must make sure that four bytes follow `at`.
std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

bool png_is_animated(std::string_view bytes) {
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte checksum, hence the step of length plus 12: a 13-byte IHDR at 8 leads to the
    // next chunk at 33.
    std::size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = big_endian_32(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (type == "acTL") return true;
        if (type == "IDAT" || type == "IEND") return false;
        // The loop condition keeps the subtraction from going below zero. A length beyond the
        // content ends the walk.
        if (length > bytes.size() - at - 8) return false;
        at += std::size_t{length} + 12;
    }
    return false;
}

}  // namespace

std::optional<std::string> sniff_media_kind(std::string_view bytes) {
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "gif";
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return png_is_animated(bytes) ? "apng" : "png";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    if (bytes.starts_with("\x1a\x45\xdf\xa3")) return "webm";
    // The first four bytes are the size of the box and vary, so the mark is looked for behind
    // them.
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") return "mp4";
    if (bytes.starts_with("\xff\xd8\xff")) return "jpg";
    return std::nullopt;
}

std::optional<std::string> sniff_file_type(std::string_view bytes) {
    if (auto kind = sniff_media_kind(bytes)) return kind;
    std::string head = ascii_lower(bytes.substr(0, 2048));
    std::string_view text = head;
    // Lower-casing leaves the UTF-8 of U+FEFF (EF BB BF) as it was.
    while (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
    text = trim_white_space(text);
    if (text.starts_with('<') && text.find("<svg") != std::string_view::npos) return "svg";
    return std::nullopt;
}

bool is_network_share_path(std::string_view path) {
    if (path.starts_with("//") || path.starts_with("\\\\")) return true;
    std::error_code error;
    std::filesystem::path probe = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error) return false;
    // The target need not exist yet: the walk climbs to the nearest existing folder. The root is
    // its own parent, which ends the loop when nothing was found.
    while (!probe.empty()) {
        if (std::filesystem::exists(probe, error)) break;
        if (probe == probe.parent_path()) return false;
        probe = probe.parent_path();
    }
    struct statfs info {};
    if (::statfs(probe.c_str(), &info) != 0) return false;
    // The type of f_type differs between platforms and may be signed; as 32 unsigned bits, values
    // such as 0xFF534D42 match everywhere.
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case 0x6969:      // NFS
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x517B:      // SMB
        case 0x564C:      // NCP
        case 0x73757245:  // Coda
        case 0x6B414653:  // AFS
            return true;
        default:
            return false;
    }
}

}  // namespace tumbleby::assets
