/*
 * Passes each question on to a hook in the App's `neighbours`; an unset hook gives an empty list,
 * zero or false instead of being called.
 */
#include "stage/host_queries.h"

#include <algorithm>

#include "stage/stage_table.h"

namespace tumbleby::stage {

std::vector<StageName> stage_windows(App& app) {
    if (!app.neighbours.stage_windows) return {};
    return app.neighbours.stage_windows(app);
}

// Display and layer must both match; the first match in the hook's order wins.
std::optional<std::string> presenting_stage(App& app, std::string_view display_id, bool top) {
    const std::string_view layer = top ? kTopLayer : kNormalLayer;
    const auto stages = stage_windows(app);
    const auto found = std::ranges::find_if(
        stages, [&](const StageName& stage) { return stage.display_id == display_id && stage.layer == layer; });
    if (found == stages.end()) return std::nullopt;
    return found->label;
}

// Looks at the hook, not at its list, so it stays true while no stage window exists yet.
bool makes_stages(App& app) { return static_cast<bool>(app.neighbours.stage_windows); }

std::uint64_t idle_millis(App& app) { return app.neighbours.idle_millis ? app.neighbours.idle_millis(app) : 0; }

bool fullscreen_app_reported(App& app, const CoreState& state) {
    return app.neighbours.fullscreen_app_reported && app.neighbours.fullscreen_app_reported(app, state);
}

}  // namespace tumbleby::stage
