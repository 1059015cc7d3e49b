// What a placed character may be made of. Every source passes `resolve_overlay_source`
// before it is stored: each file its definition names must be a built-in asset, a data or
// blob URL, a file inside the data directory's "cache" or "library" folder, or an https file
// from the allowed hosts, which is fetched into the cache and replaced by the cached path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "assets/remote_cache.h"
#include "base/result.h"
#include "types/overlays.h"

namespace tumbleby {
class App;
}

namespace tumbleby::assets {

// The program's own client and the hosts it was built with.
RemoteAccess remote_access(const App& app);

// The source with its remote files cached and its references normalised, or the text that
// refuses it ("Character definition has no states", "File reference not allowed: …", or the
// first failed download's).
Result<OverlaySource> resolve_overlay_source(OverlaySource source, const std::filesystem::path& data_dir,
                                             const RemoteAccess& access);

// A reference in the form it is judged in: trimmed; a built-in character's https address of
// one of its own "/seed/" files becomes "seed/…"; any other relative text becomes "seed/…".
std::string classify_asset_src(std::string_view text, bool builtin);

// Two slashes or backslashes (any mix) after leading white space.
bool is_network_share_reference(std::string_view text);
// A drive letter and a separator, two backslashes, or one "/" that is not "/seed/".
bool is_absolute_local_path(std::string_view text);
bool has_http_scheme(std::string_view text);
// Some other scheme ("file:", "ftp:", "javascript:"): nothing the stage page may load.
bool has_other_scheme(std::string_view text);
// An address on the product's web domain of one file directly in its "/seed/" folder.
bool is_hosted_seed_asset(std::string_view text, const net::RemoteFileHosts& hosts);
// Inside "cache" or "library" of the data directory, as written and with every link
// resolved; a path that does not exist, has a ".." part or names a network share is not.
bool is_inside_media_folders(const std::filesystem::path& data_dir, std::string_view path);

}  // namespace tumbleby::assets
