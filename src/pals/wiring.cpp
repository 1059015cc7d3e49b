#include "pals/wiring.h"

#include "pals/friends_birthdays.h"
#include "pals/visits.h"

namespace tumbleby::pals {

void connect_pals(App& app, const std::shared_ptr<stage::StageHost>& host) {
    app.neighbours.wish_friend = accept_birthday_prompt;
    if (!host) return;
    host->jobs.handle_pal_visit = handle_pal_visit;
    host->jobs.friend_birthdays = friend_birthdays_step;
    std::weak_ptr<stage::StageHost> weak = host;
    app.neighbours.stage_window_labels = [weak](App&) {
        std::vector<std::string> labels;
        if (auto h = weak.lock()) {
            for (const auto& [label, stage] : h->stages_copy()) labels.push_back(label);
        }
        return labels;
    };
}

}  // namespace tumbleby::pals
