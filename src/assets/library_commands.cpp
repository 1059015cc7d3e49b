/*
 * Lists, edits and deletes the records of imported media. Each operation works on the shared state
 * under its lock and finds an item by id; editing and deleting then ask for a save of the library
 * once the lock is released. Deleting also takes away the characters placed from the item, and
 * touches the disk only after the record is gone and only for paths that resolve to somewhere
 * inside the library folder.
 */
#include "assets/library_commands.h"

#include <algorithm>
#include <cmath>

#include "assets/import.h"
#include "core/app.h"
#include "core/hub.h"

namespace tumbleby::assets {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMotionPresetMaxBytes = 32;

// Not-a-number as 0, into [low, high], halves upwards.
double round_half_up_into(double value, double low, double high) {
    // Clamped before rounding, which can't leave the range when the bounds are whole: 16384 plus
    // 0.5 is floored back to 16384. 639.5 gives 640, and -3 gives 0.
    if (std::isnan(value)) value = 0;
    return std::floor(std::clamp(value, low, high) + 0.5);
}

}  // namespace

// Compares whole path components, not text: "/data/library-old/x" begins with the text
// "/data/library" but is not inside it. A path that can't be resolved counts as outside.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    if (error) return false;
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error) return false;
    auto a = inner.begin();
    auto b = outer.begin();
    for (; b != outer.end(); ++a, ++b) {
        if (b->empty()) continue;  // a trailing separator
        if (a == inner.end() || *a != *b) return false;
    }
    while (a != inner.end() && a->empty()) ++a;
    // Something must be left over after the folder's own components, so the folder is not inside
    // itself. delete_local_asset relies on this to keep the library folder from being removed
    // whole.
    return a != inner.end();
}

// The lock held by the temporary lasts until the copy is made, so the caller gets a snapshot it
// can read without the lock.
std::vector<LocalAsset> list_local_assets(Core& core) { return core.lock_state()->library; }

Result<LocalAsset> update_local_asset(Core& core, const std::string& id, const LocalAssetPatch& patch) {
    LocalAsset updated;
    {
        auto state = core.lock_state();
        auto found = std::ranges::find(state->library, id, &LocalAsset::id);
        if (found == state->library.end()) return make_error("Asset not found");
        if (patch.name) found->name = sanitize_asset_name(*patch.name);
        // Two levels of optional: the outer one tells whether the patch mentions the preset, the
        // inner one whether it has a value. A null, empty or over-long preset clears the stored
        // one and is no error.
        if (patch.motion_preset) {
            const auto& preset = *patch.motion_preset;
            if (preset && !preset->empty() && preset->size() <= kMotionPresetMaxBytes) {
                found->motion_preset = *preset;
            } else {
                found->motion_preset.reset();
            }
        }
        if (patch.width) found->width = round_half_up_into(*patch.width, 0, 16384);
        if (patch.height) found->height = round_half_up_into(*patch.height, 0, 16384);
        if (patch.fps) {
            const double fps = std::isnan(*patch.fps) ? 0 : *patch.fps;
            found->fps = std::clamp(std::round(fps), 1.0, 60.0);
        }
        updated = *found;
    }
    core.request_save(store::StoreKey::library);
    return updated;
}

Status delete_local_asset(App& app, const std::string& id) {
    Core& core = core_state(app);
    const fs::path library = library_dir(core.data_dir());
    LocalAsset removed;
    std::size_t characters_removed = 0;
    {
        auto state = core.lock_state();
        auto found = std::ranges::find(state->library, id, &LocalAsset::id);
        if (found == state->library.end()) return make_error("Asset not found");
        removed = std::move(*found);
        state->library.erase(found);
        const std::string asset_id = "local:" + id;
        auto& placed = state->overlays.overlays;
        const auto before = placed.size();
        // Done under the same lock as the erase, so no other holder of the lock sees a character
        // whose asset is already gone.
        std::erase_if(placed, [&](const auto& overlay) { return overlay.source.asset_id == asset_id; });
        characters_removed = before - placed.size();
    }
    std::error_code ignored;
    const fs::path path(removed.path);
    // The system would end the name at a NUL and so act on another path; the files are then left
    // alone. Errors in removing files are ignored, since the record is gone by now.
    if (removed.path.find('\0') == std::string::npos) {
        if (removed.asset_type != "frames") {
            if (lies_inside(path, library)) fs::remove(path, ignored);
        } else {
            // The record's path names the first frame, so its parent is the folder of the
            // sequence. Were the frame directly in the library folder, the parent would be that
            // folder itself, which lies_inside refuses.
            const fs::path folder = path.parent_path();
            if (lies_inside(folder, library)) fs::remove_all(folder, ignored);
        }
    }
    core.request_save(store::StoreKey::library);
    if (characters_removed > 0) sync_all(app, true);
    return {};
}

}  // namespace tumbleby::assets
