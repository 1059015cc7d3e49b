/*
 * Works in two steps: a pass over added_at picks and marks the due placements, then one event goes
 * out per asset id.
 */
#include "stage/character_use.h"

#include <algorithm>

#include "core/analytics.h"
#include "stage/tick_rules.h"

namespace tumbleby::stage {

std::vector<std::string> take_used_characters(CoreState& state, MonoTime now) {
    std::vector<std::string> asset_ids;
    for (auto& [id, placed] : state.added_at) {
        if (placed.reported || whole_seconds(placed.at, now) < 60) continue;
        // Set before the lookup, so a placement whose character is already gone is passed over on
        // later calls too.
        placed.reported = true;
        const auto& overlays = state.overlays.overlays;
        const auto found = std::ranges::find(overlays, id, &OverlayInstance::id);
        if (found != overlays.end()) asset_ids.push_back(found->source.asset_id);
    }
    return asset_ids;
}

void report_character_use(App& app, MonoTime now) {
    // The temporary lock ends with this statement, before the events are sent.
    std::vector<std::string> asset_ids = take_used_characters(*core_state(app).lock_state(), now);
    for (auto& asset_id : asset_ids) track_analytics_event(app, "character_used", std::move(asset_id));
}

}  // namespace tumbleby::stage
