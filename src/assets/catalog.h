// The built-in catalogue "/seed/catalog.json" as the native side reads it: the definitions of
// placed built-in characters are brought up to date with it at start, and its names by slug
// serve the character context menu.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "types/overlays.h"

namespace tumbleby {
class App;
}

namespace tumbleby::assets {

struct CatalogNames {
    std::string name;
    std::string name_tr;
};

// The embedded catalogue parsed; none when it is missing or does not parse.
std::optional<json::Value> load_seed_catalog();

// Equality that tells numbers apart by kind as well: 200 differs from 200.0.
bool same_json(const json::Value& a, const json::Value& b);

// A catalogue character's animation sources as stored: "seed/" in front of each relative one.
json::Value rebase_catalog_character(json::Value character);

// Replaces the stored definition of every placed "seed:" character whose catalogue entry
// differs; the number replaced.
std::size_t refresh_definitions(std::vector<OverlayInstance>& placed, const json::Value& catalog);

// Slug to names; a later entry of the same slug replaces an earlier one.
std::map<std::string, CatalogNames> build_slug_index(const std::optional<json::Value>& catalog);

// The index of the embedded catalogue, built once on first use.
const std::map<std::string, CatalogNames>& catalog_slug_index();

// The start-up refresh under the state lock; logs and asks for a save of "overlays" when a
// definition changed.
void refresh_builtin_characters(App& app);
void refresh_builtin_characters(App& app, const std::optional<json::Value>& catalog);

}  // namespace tumbleby::assets
