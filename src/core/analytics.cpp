/*
 * Turns a name and optional details into one JSON event and appends it to the queue behind Core's
 * analytics lock. Permission and install id are copied out under the state lock, which is released
 * before the event is built, and the session id is read later under the queue lock, so the two are
 * never nested. The save is requested once both are free.
 */
#include "core/analytics.h"

#include <utility>

#include "base/text.h"
#include "base/time_format.h"

namespace tumbleby {

namespace {

constexpr std::chrono::milliseconds kExitUploadLimit{1500};

json::Value clean_props(const json::Value& props) {
    json::Value cleaned = json::Value::object();
    size_t taken = 0;
    // The count covers members looked at, not kept: if 5 of the first 20 are arrays, at most 15
    // remain.
    for (auto it = props.begin(); it != props.end() && taken < 20; ++it, ++taken) {
        const std::string name(cut_to_chars(it.key(), 40));
        const json::Value& value = it.value();
        if (value.is_array() || value.is_object()) continue;
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            cleaned[name] = std::string(cut_to_chars(text, name == "q" ? 100 : 200));
        } else {
            cleaned[name] = value;
        }
    }
    return cleaned;
}

}  // namespace

void track_analytics_event(App& app, std::string_view name, std::optional<std::string> asset_id,
                           std::optional<json::Value> props) {
    Core& core = core_state(app);
    bool allowed = false;
    std::string install_id;
    {
        auto state = core.lock_state();
        const auto flag = state->flags.find("analytics_enabled");
        // A flag missing from the map counts as on; a stored false blocks the event.
        allowed = state->settings.analytics_enabled && (flag == state->flags.end() || flag->second);
        install_id = state->install.install_id;
    }
    if (!allowed || name.empty()) return;
    json::Value event = json::Value::object();
    event["name"] = std::string(cut_to_chars(name, 64));
    event["ts"] = format_rfc3339_utc_millis(app.clock().wall_now());
    event["installId"] = install_id;
    if (asset_id && !asset_id->empty()) event["assetId"] = std::string(cut_to_chars(*asset_id, 128));
    if (props && props->is_object()) event["props"] = clean_props(*props);
    {
        auto queue = core.lock_analytics();
        event["sessionId"] = queue->session_id;
        queue->events.push_back(std::move(event));
        // The oldest events go first: with 1003 queued, the first 3 are erased.
        if (queue->events.size() > kAnalyticsQueueLimit) {
            queue->events.erase(queue->events.begin(),
                                queue->events.begin() + static_cast<std::ptrdiff_t>(queue->events.size() - kAnalyticsQueueLimit));
        }
    }
    core.request_save(store::StoreKey::analytics);
}

void flush_analytics_with_timeout(App& app) {
    // The temporary guard frees the queue lock when this statement ends, so it is not held during
    // the upload.
    core_state(app).lock_analytics()->next_attempt.reset();
    if (app.neighbours.upload_analytics) app.neighbours.upload_analytics(app, kExitUploadLimit);
}

}  // namespace tumbleby
