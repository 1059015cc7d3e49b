#include "analytics/startup_network.h"

#include "analytics/upload.h"
#include "features/flags.h"

namespace tumbleby::analytics {

void startup_network_task(App& app) {
    features::refresh_flags(app);
    if (app.neighbours.fetch_announcements) app.neighbours.fetch_announcements(app);
    if (!app.runtime().sleep_for(kStartupUploadPause)) return;
    if (core_state(app).quitting.load()) return;
    flush_analytics(app);
}

void start_network_tasks(App& app) {
    app.neighbours.upload_analytics = flush_analytics_within;
    if (!app.http) return;
    app.spawn_blocking([&app] { startup_network_task(app); });
}

}  // namespace tumbleby::analytics
