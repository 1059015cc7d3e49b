// The imported-media list: listing, correcting and deleting its items.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "types/stored_records.h"

namespace tumbleby {
class App;
class Core;
}  // namespace tumbleby

namespace tumbleby::assets {

std::vector<LocalAsset> list_local_assets(Core& core);

// Applies `patch` to the first item with `id`; numbers are brought into their ranges.
Result<LocalAsset> update_local_asset(Core& core, const std::string& id, const LocalAssetPatch& patch);

// Removes the item, every character placed from it, and its files when they lie inside the
// library folder; runs the change hub when characters went.
Status delete_local_asset(App& app, const std::string& id);

// True when `path` names something strictly inside `folder`, after resolving "." and "..",
// and the symbolic links of the part that exists.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tumbleby::assets
