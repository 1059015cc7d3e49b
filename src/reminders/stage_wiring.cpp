#include "reminders/stage_wiring.h"

#include "reminders/tick.h"

namespace tumbleby {

void connect_reminders(App& app, const std::shared_ptr<stage::StageHost>& host, platform::IdleTime* idle) {
    std::weak_ptr<stage::StageHost> weak = host;
    host->jobs.reminders_tick = reminders_tick;
    app.neighbours.idle_millis = [idle](App&) -> std::uint64_t {
        if (idle == nullptr) return 0;
        const auto since = idle->since_last_input().count();
        return since < 0 ? 0 : static_cast<std::uint64_t>(since);
    };
    app.neighbours.fullscreen_app_reported = [weak](App&, const CoreState&) {
        auto h = weak.lock();
        if (!h) return false;
        const auto env = h->last_env();
        return env && env->fullscreen_app;
    };
    app.neighbours.presenting_stage = [weak](App&, const CoreState&, const std::string& display_id,
                                             bool top) -> std::optional<std::string> {
        auto h = weak.lock();
        if (!h) return std::nullopt;
        const std::string_view layer = top ? "top" : "normal";
        for (const auto& [label, stage] : h->stages_copy()) {
            if (stage.display_id == display_id && stage.layer == layer) return label;
        }
        return std::nullopt;
    };
}

}  // namespace tumbleby
