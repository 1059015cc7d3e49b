/*
 * Reads the built-in character catalogue from the program's web assets and brings the characters
 * stored in placed overlays up to date with it. An overlay whose asset id starts with "seed:" is
 * matched to a catalogue entry by slug, and its stored character is replaced when the two differ.
 * A save of the overlays is requested only when something was replaced. The same catalogue also
 * feeds an index from slug to display names, built once on demand.
 */
#include "assets/catalog.h"

#include <algorithm>

#include "base/log.h"
#include "core/app.h"
#include "web_assets/web_assets.h"

namespace tumbleby::assets {

namespace {

// The pointer leads into the given catalogue and is valid only while that lives. Null means there
// is no usable array of entries.
const json::Value* entries_of(const json::Value& catalog) {
    if (!catalog.is_object()) return nullptr;
    const auto found = catalog.find("entries");
    if (found == catalog.end() || !found->is_array()) return nullptr;
    return &*found;
}

const json::Value* entries_of(const std::optional<json::Value>& catalog) {
    return catalog ? entries_of(*catalog) : nullptr;
}

// A missing member and one that is not a string both read as empty.
std::string text_member(const json::Value& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<json::Value> load_seed_catalog() {
    const auto entry = web_assets::find("/seed/catalog.json");
    if (!entry) return std::nullopt;
    auto bytes = web_assets::decompress(*entry);
    if (!bytes) return std::nullopt;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested below.
    json::Value parsed = json::Value::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Stricter than the library's ==, which takes 1 and 1.0 as equal: here an integer equals only an
// integer. Whether it is stored signed or unsigned makes no difference.
bool same_json(const json::Value& a, const json::Value& b) {
    const bool a_int = a.is_number_integer(), b_int = b.is_number_integer();  // signed or unsigned
    if (a_int || b_int) {
        if (!a_int || !b_int) return false;
        if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            const json::Value& u = a.is_number_unsigned() ? a : b;
            const json::Value& s = a.is_number_unsigned() ? b : a;
            // The sign is tested first, because -1 cast to unsigned would equal
            // 18446744073709551615.
            return s.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
        }
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        // Arrays must agree element by element in order, whereas objects below are compared by key
        // whatever their order.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_json);
    }
    if (a.is_object()) {
        // With equal sizes, finding each key of one object in the other is enough; no second pass
        // the other way is needed.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !same_json(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

// Works on its own copy and leaves the catalogue unchanged. Parts without the expected shape are
// passed through as they are.
json::Value rebase_catalog_character(json::Value character) {
    if (!character.is_object()) return character;
    const auto states = character.find("states");
    if (states == character.end() || !states->is_object()) return character;
    for (auto& state : *states) {
        if (!state.is_object()) continue;
        const auto animation = state.find("animation");
        if (animation == state.end() || !animation->is_object()) continue;
        const auto src = animation->find("src");
        if (src == animation->end() || !src->is_string()) continue;
        const std::string text = src->get<std::string>();
        // "cat/idle.webm" becomes "seed/cat/idle.webm". A path already under "seed/" or holding
        // "://" is left alone, so a second pass changes nothing.
        if (!text.starts_with("seed/") && text.find("://") == std::string::npos) *src = "seed/" + text;
    }
    return character;
}

// Returns how many overlays changed. The caller must hold the lock that guards them, since they
// are edited in place.
std::size_t refresh_definitions(std::vector<OverlayInstance>& placed, const json::Value& catalog) {
    const json::Value* entries = entries_of(catalog);
    if (entries == nullptr || entries->empty()) return 0;
    std::size_t refreshed = 0;
    for (auto& overlay : placed) {
        const std::string& asset_id = overlay.source.asset_id;
        if (asset_id.size() < 5 || !asset_id.starts_with("seed:")) continue;
        const std::string slug = asset_id.substr(5);
        // The first entry with the slug wins: "seed:cat" looks for "cat".
        const auto entry = std::ranges::find_if(*entries, [&](const json::Value& candidate) {
            if (!candidate.is_object()) return false;
            const auto found = candidate.find("slug");
            return found != candidate.end() && found->is_string() && found->get<std::string>() == slug;
        });
        // An overlay whose slug is not in the catalogue keeps the character it was stored with.
        if (entry == entries->end()) continue;
        const auto character = entry->find("character");
        if (character == entry->end()) continue;
        json::Value fresh = rebase_catalog_character(*character);
        // Compared after the rebase, because the stored character has rebased paths; against the
        // raw entry, relative paths would differ at every start.
        if (!same_json(fresh, overlay.source.character)) {
            overlay.source.character = std::move(fresh);
            ++refreshed;
        }
    }
    return refreshed;
}

std::map<std::string, CatalogNames> build_slug_index(const std::optional<json::Value>& catalog) {
    std::map<std::string, CatalogNames> index;
    const json::Value* entries = entries_of(catalog);
    if (entries == nullptr) return index;
    for (const auto& entry : *entries) {
        if (!entry.is_object()) continue;
        std::string slug = text_member(entry, "slug");
        if (slug.empty()) continue;
        // A slug that occurs twice keeps the names of its last entry.
        index[std::move(slug)] = CatalogNames{text_member(entry, "name"), text_member(entry, "nameTr")};
    }
    return index;
}

const std::map<std::string, CatalogNames>& catalog_slug_index() {
    // Built on the first call, and the language makes concurrent first callers wait for it. If the
    // catalogue cannot be loaded, the index stays empty for the rest of the run.
    static const std::map<std::string, CatalogNames> index = build_slug_index(load_seed_catalog());
    return index;
}

void refresh_builtin_characters(App& app, const std::optional<json::Value>& catalog) {
    // Also covers an absent catalogue, which makes the dereference below valid.
    if (entries_of(catalog) == nullptr) return;
    Core& core = core_state(app);
    std::size_t refreshed = 0;
    {
        // The block ends the lock before the log line and the save request.
        auto state = core.lock_state();
        refreshed = refresh_definitions(state->overlays.overlays, *catalog);
    }
    if (refreshed == 0) return;
    log("refreshed {} built-in character definition(s) from the catalog", refreshed);
    core.request_save(store::StoreKey::overlays);
}

// For callers with no catalogue at hand; it unpacks and parses one on the calling thread.
void refresh_builtin_characters(App& app) { refresh_builtin_characters(app, load_seed_catalog()); }

}  // namespace tumbleby::assets
