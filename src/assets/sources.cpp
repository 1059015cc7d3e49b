/*
 * Checks and rewrites the file references of a character definition before it is stored.
 * resolve_overlay_source walks the animation references twice: the first walk refuses or
 * normalises each text and gathers the distinct remote addresses, the second puts the cached
 * file's path in place of each address. No download starts until the first walk has ended without
 * a refusal. Network shares and foreign schemes are tested before normalising, which would hide
 * them, and folders after it. A bad thumbnail is dropped rather than failing the source.
 */
#include "assets/sources.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/app.h"
#include "base/url/url.h"
#include "net/remote_file_url.h"
#include "stage/geometry.h"

namespace tumbleby::assets {

namespace fs = std::filesystem;

namespace {

constexpr size_t kShownReferenceChars = 80;
constexpr size_t kNameChars = 80;

bool is_slash(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only `text` is lowered, so `prefix` must be given in lower case.
bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// The part of a "/seed/" path after it, when it names a file there without climbing out.
std::optional<std::string_view> seed_rest(std::string_view path) {
    constexpr std::string_view prefix = "/seed/";
    if (!path.starts_with(prefix)) return std::nullopt;
    path.remove_prefix(prefix.size());
    // Looks for ".." anywhere, so a name like "a..b.png" is refused too; a subfolder such as
    // "/seed/a/b.png" passes and gives "a/b.png".
    if (path.empty() || path.find("..") != std::string_view::npos || path.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    return path;
}

// Whether `path` begins, part by part, with `folder`.
bool begins_with(const fs::path& path, const fs::path& folder) {
    // Comparing whole parts keeps "/data/cache2" out of "/data/cache", which a plain text prefix
    // would let in.
    auto part = path.begin();
    for (const auto& wanted : folder) {
        if (wanted.empty()) continue;  // the empty part of a trailing "/"
        if (part == path.end() || *part != wanted) return false;
        ++part;
    }
    return true;
}

// Every animation source and frame of the definition, states in name order; each visit may
// rewrite the text. Anything of another type at those places is passed over.
void for_each_animation_src(json::Value& character, const std::function<void(std::string&)>& visit) {
    json::Value& states = character["states"];
    std::vector<std::string> names;
    for (const auto& [name, state] : states.items()) names.push_back(name);
    // The fixed order makes the first refusal and the order of downloads the same however the
    // object stores its states.
    std::ranges::sort(names);
    for (const std::string& name : names) {
        json::Value& state = states[name];
        if (!state.is_object()) continue;
        const auto animation = state.find("animation");
        if (animation == state.end() || !animation->is_object()) continue;
        if (const auto src = animation->find("src"); src != animation->end() && src->is_string()) {
            visit(src->get_ref<std::string&>());
        }
        if (const auto frames = animation->find("frames"); frames != animation->end() && frames->is_array()) {
            for (json::Value& frame : *frames) {
                if (frame.is_string()) visit(frame.get_ref<std::string&>());
            }
        }
    }
}

// Guards both walks, which look up "states" without checking that it is there.
bool has_states(const json::Value& character) {
    if (!character.is_object()) return false;
    const auto states = character.find("states");
    return states != character.end() && states->is_object() && !states->empty();
}

}  // namespace

RemoteAccess remote_access(const App& app) { return {app.http.get(), net::built_in_remote_file_hosts()}; }

bool has_http_scheme(std::string_view text) {
    return starts_with_ascii_case(text, "http://") || starts_with_ascii_case(text, "https://");
}

bool is_network_share_reference(std::string_view text) {
    // Leading white space only: the trimmed view starts where the text's content does.
    const std::string_view rest = text.substr(static_cast<size_t>(trim_white_space(text).data() - text.data()));
    return rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]);
}

bool is_absolute_local_path(std::string_view text) {
    if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && is_slash(text[2])) return true;
    if (text.starts_with("\\\\")) return true;
    // A text starting with "//" is left to is_network_share_reference, and "/seed/cat.gif" to
    // classify_asset_src, which makes it "seed/cat.gif".
    return text.starts_with('/') && !text.starts_with("//") && !text.starts_with("/seed/");
}

bool has_other_scheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(text[0])) return false;
    // A character such as "/" before the colon means a relative name: "a/b:c.png" has no scheme.
    const bool scheme_chars = std::ranges::all_of(text.substr(0, colon), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    if (!scheme_chars) return false;
    // The drive letter of "C:\cat.gif" looks like a scheme, so absolute paths are taken out here;
    // "C:cat.gif", with no separator, still counts as one. So does "DATA:", as that prefix is
    // compared with its case.
    return !has_http_scheme(text) && !text.starts_with("data:") && !text.starts_with("blob:") &&
           !is_absolute_local_path(text);
}

bool is_hosted_seed_asset(std::string_view text, const net::RemoteFileHosts& hosts) {
    const auto url = url::parse(text);
    // With an empty domain the suffix below would be a lone ".", matching any host that ends in a
    // dot.
    if (!url.ok() || hosts.web_domain.empty()) return false;
    const std::string host = ascii_lower(url->hostname());
    const std::string& domain = hosts.web_domain;
    // The added dot lets "cdn.example.com" match "example.com" but not "notexample.com". Only the
    // host is lowered, so the domain must be stored in lower case.
    const bool ours = host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
    if (!ours) return false;
    // Kept in a named string because `rest` is a view into it.
    const std::string path = url->pathname();
    const auto rest = seed_rest(path);
    return rest && rest->find('/') == std::string_view::npos;
}

std::string classify_asset_src(std::string_view raw, bool builtin) {
    const std::string_view text = trim_white_space(raw);
    if (has_http_scheme(text)) {
        if (builtin) {
            if (const auto url = url::parse(text); url.ok()) {
                const std::string path = url->pathname();
                if (const auto rest = seed_rest(path)) return "seed/" + std::string(*rest);
            }
        }
        return std::string(text);
    }
    if (text.starts_with("data:") || text.starts_with("blob:") || is_absolute_local_path(text)) return std::string(text);
    // "cat.gif", "/cat.gif", "/seed/cat.gif" and "seed/cat.gif" all end as "seed/cat.gif", so
    // classifying a result again leaves it unchanged.
    std::string_view rest = text;
    while (rest.starts_with('/')) rest.remove_prefix(1);
    if (rest.starts_with("seed/")) rest.remove_prefix(5);
    return "seed/" + std::string(rest);
}

bool is_inside_media_folders(const fs::path& data_dir, std::string_view text) {
    if (is_network_share_reference(text)) return false;
    const fs::path path{std::string(text)};
    if (std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; })) return false;
    std::vector<fs::path> written = {cache_dir(data_dir), data_dir / "library"};
    std::vector<fs::path> resolved;
    for (const fs::path& folder : written) {
        std::error_code error;
        // A folder that does not exist yet cannot be resolved and is left out, so nothing counts
        // as being inside it.
        fs::path real = fs::canonical(folder, error);
        if (!error) resolved.push_back(std::move(real));
    }
    const auto under = [&](const std::vector<fs::path>& folders, const fs::path& candidate) {
        return std::ranges::any_of(folders, [&](const fs::path& folder) { return begins_with(candidate, folder); });
    };
    // Either spelling of the folders will do, so a path still matches when the data directory is
    // itself reached through a link.
    if (!under(written, path) && !under(resolved, path)) return false;
    std::error_code error;
    // The path as written may be a link leading elsewhere, so its real target must lie in a
    // resolved folder too.
    const fs::path real = fs::canonical(path, error);
    return !error && under(resolved, real);
}

Result<OverlaySource> resolve_overlay_source(OverlaySource source, const fs::path& data_dir, const RemoteAccess& access) {
    if (!has_states(source.character)) return make_error("Character definition has no states");
    const bool builtin = source.origin == "builtin";

    // A visit cannot stop the walk, so later refusals are ignored and the error names the first.
    std::optional<std::string> refused;
    std::vector<std::string> remote;
    const auto refuse = [&](std::string_view text) {
        if (!refused) refused = std::string(cut_to_chars(text, kShownReferenceChars));
    };
    for_each_animation_src(source.character, [&](std::string& text) {
        if (is_network_share_reference(text)) return refuse(text);
        // Trimmed first because the scheme test wants a letter at the very start: " file:x" would
        // not count as a scheme.
        if (const std::string_view trimmed = trim_white_space(text); has_other_scheme(trimmed)) return refuse(trimmed);
        text = classify_asset_src(text, builtin);
        if (is_absolute_local_path(text) && !is_inside_media_folders(data_dir, text)) return refuse(text);
        if (has_http_scheme(text) && std::ranges::find(remote, text) == remote.end()) remote.push_back(text);
    });
    if (refused) return make_error("File reference not allowed: " + *refused);

    std::vector<std::pair<std::string, std::string>> cached;
    for (const std::string& url : remote) {
        // Animations may not be jpg, though the thumbnail below may. One failed download fails the
        // whole source.
        auto path = download_to_cache(data_dir, access, url, is_hosted_seed_asset(url, access.hosts), false);
        if (!path) return std::move(path).take_error();
        cached.emplace_back(url, std::move(*path));
    }
    for_each_animation_src(source.character, [&](std::string& text) {
        // The first walk left each address in the exact text used as the key here; other
        // references find no match and stay.
        const auto found = std::ranges::find(cached, text, &std::pair<std::string, std::string>::first);
        if (found != cached.end()) text = found->second;
    });

    if (source.thumbnail_url) {
        const std::string& raw = *source.thumbnail_url;
        if (is_network_share_reference(raw) || has_other_scheme(trim_white_space(raw))) {
            source.thumbnail_url.reset();
        } else {
            std::string thumbnail = classify_asset_src(raw, builtin);
            if (is_absolute_local_path(thumbnail) && !is_inside_media_folders(data_dir, thumbnail)) {
                source.thumbnail_url.reset();
            } else if (has_http_scheme(thumbnail) && !net::check_remote_file_url(thumbnail, access.hosts)) {
                // The pages load a thumbnail as they find it: an address the remote file rules
                // refuse (plain http, a user name, loopback or any host not on the list) goes.
                source.thumbnail_url.reset();
            } else {
                if (has_http_scheme(thumbnail)) {
                    // An allowed thumbnail that cannot be fetched keeps its address: it is only a
                    // picture.
                    auto path = download_to_cache(data_dir, access, thumbnail, is_hosted_seed_asset(thumbnail, access.hosts),
                                                  true);
                    if (path) thumbnail = std::move(*path);
                }
                source.thumbnail_url = std::move(thumbnail);
            }
        }
    }

    // Written as !(x > 0) so that a NaN counts as missing too. Both sides are replaced even if one
    // was good, so width and height stay a matching pair.
    if (!(source.width > 0) || !(source.height > 0)) {
        const stage::BoxSize base = stage::base_size(source);
        source.width = base.width;
        source.height = base.height;
    }
    source.name = std::string(cut_to_chars(source.name, kNameChars));
    return source;
}

}  // namespace tumbleby::assets
