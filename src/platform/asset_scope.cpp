/*
 * Maps a URL path to a real file below the allowed folders, or to a refusal with its reason. The
 * path is decoded first, so an encoded ".." or slash is judged as what it stands for. Links are
 * then resolved on both sides before the comparison, and the file type is checked last. The file
 * system is asked anew on each lookup; nothing is cached.
 */
#include "platform/asset_scope.h"

#include <system_error>

namespace tumbleby::platform {

namespace fs = std::filesystem;

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

AssetLookup refused(AssetRefusal refusal, std::string reason) { return {{}, refusal, std::move(reason)}; }

}  // namespace

Result<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign: "%4" at the end has i + 2 equal to the size
        // and is refused.
        if (i + 2 >= text.size()) return make_error("malformed percent escape");
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return make_error("malformed percent escape");
        const char decoded = static_cast<char>(high * 16 + low);
        // A NUL would end the path early in the system's C-string calls, so the file reached could
        // differ from the path checked.
        if (decoded == '\0') return make_error("encoded NUL in path");
        out.push_back(decoded);
        // Skips the two digits just read. Decoded output isn't scanned again, so "%2541" becomes
        // "%41", not "A".
        i += 2;
    }
    return out;
}

std::string percent_encode_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // Plain char may be signed; without the conversion a byte above 127 could give a negative
        // index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

bool is_below(const fs::path& path, const fs::path& folder) {
    const std::string& p = path.native();
    std::string f = folder.native();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (f.empty()) return false;
    // The root ends in its own separator, so the general test below, which looks for a slash after
    // the folder name, can't serve it.
    if (f == "/") return p.size() > 1 && p.front() == '/';
    // With folder "/data/cache", "/data/cache-old/x" fails because "-" stands where the slash must
    // be. The size test also refuses the folder itself, with or without a trailing slash.
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

AssetScope::AssetScope(std::vector<fs::path> roots) : folders(std::move(roots)) {}

AssetLookup AssetScope::resolve(std::string_view url_path) const {
    auto decoded = percent_decode(url_path);
    if (!decoded) return refused(AssetRefusal::forbidden, decoded.error());
    // Pages send the whole path as one encoded segment ("/" + encodeURIComponent(path)),
    // which decodes with a doubled leading slash.
    std::string_view text(*decoded);
    while (text.starts_with("//")) text.remove_prefix(1);
    const fs::path requested{std::string(text)};
    if (!requested.is_absolute()) return refused(AssetRefusal::forbidden, "not an absolute path");

    std::error_code error;
    // Fails when the file is missing. The error is kept for the loop, because the kind of refusal
    // depends on whether the path lies below an allowed folder.
    const fs::path real = fs::canonical(requested, error);
    bool inside = false;
    for (const fs::path& folder : folders) {
        std::error_code folder_error;
        // The folder itself may be reached through a link (a data directory moved elsewhere):
        // compare real paths on both sides. A folder that does not exist admits nothing.
        const fs::path real_folder = fs::canonical(folder, folder_error);
        if (folder_error) continue;
        if (!error && is_below(real, real_folder)) inside = true;
        // A missing file below an allowed folder is "not found"; anywhere else it is refused
        // without saying whether it exists.
        if (error && is_below(requested.lexically_normal(), real_folder)) return refused(AssetRefusal::not_found, "no such file");
    }
    if (!inside) return refused(AssetRefusal::forbidden, "outside the allowed folders");
    if (!fs::is_regular_file(real, error)) return refused(AssetRefusal::not_found, "not a regular file");
    return {real, std::nullopt, {}};
}

}  // namespace tumbleby::platform
