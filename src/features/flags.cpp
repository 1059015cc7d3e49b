/*
 * Looks up feature flags and refreshes them from the web service. A refresh copies what the
 * request needs, sends it without holding the state lock, then locks again to merge the answer.
 * Stages are told only when the merge changed the weather.
 */
#include "features/flags.h"

#include "base/json/json.h"
#include "base/log.h"
#include "net/endpoints.h"
#include "stage/weather.h"

namespace tumbleby::features {

std::optional<bool> flag_value(const FeatureFlags& flags, std::string_view name) {
    const auto found = flags.find(std::string(name));
    if (found == flags.end()) return std::nullopt;
    return found->second;
}

bool flag_on(const FeatureFlags& flags, std::string_view name) { return flag_value(flags, name).value_or(true); }

std::optional<FeatureFlags> read_flags_answer(std::string_view body) {
    auto parsed = json::parse_value(body);
    if (!parsed) return std::nullopt;
    const json::Value& answer = parsed.value();
    if (!answer.is_object()) return std::nullopt;
    const auto found = answer.find("flags");
    if (found == answer.end() || !found->is_object()) return std::nullopt;
    FeatureFlags taken;
    for (const auto& [name, value] : found->items()) {
        if (value.is_boolean()) taken[name] = value.get<bool>();
    }
    return taken;
}

void refresh_flags(App& app) {
    if (!app.http) return;
    Core& core = core_state(app);
    std::string base;
    std::string install_id;
    {
        // Held just for the two copies, so the state stays available to others while the request
        // blocks.
        auto state = core.lock_state();
        base = state->settings.api_base_url;
        install_id = state->install.install_id;
    }
    auto request = net::get(net::endpoint_url(base, net::kFlagsPath), net::kFlagsTimeout);
    request.header(std::string(net::kInstallHeader), std::move(install_id));
    const auto response = app.http->send(std::move(request));
    if (!response) {
        log("flags: API unreachable, using cached/default flags");
        return;
    }
    if (response->status < 200 || response->status > 299) return;
    const auto answered = read_flags_answer(response->body);
    // Past this point the answer is usable; an empty "flags" object also passes, merges nothing
    // and still leads to a save.
    if (!answered) return;

    bool weather_changed = false;
    {
        auto state = core.lock_state();
        // Taken under the same lock as the merge and the second reading, so a difference comes
        // from these flags and not from a settings change in between.
        const std::string before = stage::weather_kind(*state);
        for (const auto& [name, value] : *answered) state->flags[name] = value;
        weather_changed = stage::weather_kind(*state) != before;
    }
    core.request_save(store::StoreKey::flags);
    if (weather_changed) {
        // Runs after the lock is released; a hook that is not installed is skipped. Stages are
        // reconciled before the update is sent to them.
        if (app.neighbours.sync_stages) app.neighbours.sync_stages(app);
        if (app.neighbours.push_stage_update) app.neighbours.push_stage_update(app);
    }
    log("flags refreshed");
}

}  // namespace tumbleby::features
