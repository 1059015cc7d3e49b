/*
 * Finds an embedded page by binary search over the path-ordered table and unpacks it into a new
 * string on each request.
 */
#include "web_assets/web_assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace tumbleby::web_assets {

std::optional<Entry> find(std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    const auto all = entries();
    const auto it = std::lower_bound(all.begin(), all.end(), path,
                                     [](const Entry& entry, std::string_view key) { return entry.path < key; });
    // lower_bound gives the first path not less than the key, so a missing "/b.html" may land on
    // "/c.html"; the equality test turns that into none.
    if (it == all.end() || it->path != path) return std::nullopt;
    return *it;
}

Result<std::string> decompress(const Entry& entry) {
    std::string out(entry.size, '\0');
    size_t size = out.size();
    const auto status = BrotliDecoderDecompress(entry.compressed.size(),
                                                reinterpret_cast<const uint8_t*>(entry.compressed.data()),
                                                &size, reinterpret_cast<uint8_t*>(out.data()));
    // The buffer has exactly the recorded size: a longer stream fails to decode, a shorter one
    // leaves `size` too small.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != entry.size) {
        return make_error("embedded page " + std::string(entry.path) + " is damaged");
    }
    return out;
}

}  // namespace tumbleby::web_assets
