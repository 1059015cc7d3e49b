#include "analytics/upload.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/json/json.h"
#include "features/flags.h"
#include "net/endpoints.h"

namespace tumbleby::analytics {

std::string batch_json(const std::vector<json::Value>& events, std::string_view app_version) {
    json::Value batch = json::Value::object();
    batch["app"] = "desktop";
    batch["appVersion"] = std::string(app_version);
    batch["events"] = json::Value(events);
    batch["platform"] = "linux";
    return json::write_compact(batch);
}

bool upload_accepted(int status) {
    return (status >= 200 && status <= 299) || (status >= 400 && status <= 499 && status != 429);
}

std::optional<std::vector<json::Value>> next_batch(const AnalyticsQueue& queue, MonoTime now) {
    if (queue.events.empty()) return std::nullopt;
    if (queue.next_attempt && now < *queue.next_attempt) return std::nullopt;
    const auto count = static_cast<std::ptrdiff_t>(std::min(queue.events.size(), kBatchLimit));
    return std::vector<json::Value>(queue.events.begin(), queue.events.begin() + count);
}

void note_accepted(AnalyticsQueue& queue, const std::vector<json::Value>& sent) {
    // Normally the queue still starts with the whole batch. While the request was under way the
    // queue's limit may have pushed the oldest of it out (or another attempt removed it), and
    // removing by count alone would then drop newer events that were never sent: remove only
    // what is left of the batch at the front.
    auto& events = queue.events;
    for (std::size_t gone = 0; gone < sent.size(); ++gone) {
        const std::size_t left = sent.size() - gone;
        const auto rest = sent.begin() + static_cast<std::ptrdiff_t>(gone);
        if (events.size() >= left && std::equal(rest, sent.end(), events.begin())) {
            events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(left));
            break;
        }
    }
    queue.retry_delay = kFirstRetryDelay;
    queue.next_attempt.reset();
}

void note_failed(AnalyticsQueue& queue, MonoTime now) {
    queue.next_attempt = now + queue.retry_delay;
    queue.retry_delay = std::min(queue.retry_delay * 2, std::chrono::seconds(kLongestRetryDelay));
}

namespace {

// The call's result, or nothing when `limit` on the program's clock passed first (the call is
// then cancelled).
std::optional<Result<net::Response>> wait_within(App& app, const net::Call& call, std::chrono::milliseconds limit) {
    auto expired = std::make_shared<std::atomic<bool>>(false);
    Timer timer = app.runtime().after(limit, [call, expired] {
        expired->store(true);
        call.cancel();
    });
    if (app.runtime().shutting_down()) {
        // The run time's timers no longer fire.
        auto result = call.wait_for(limit);
        if (!result) call.cancel();
        return result;
    }
    Result<net::Response> result = call.wait();
    timer.cancel();
    if (expired->load() && !result && result.error() == net::kCancelled) return std::nullopt;
    return result;
}

void attempt(App& app, std::optional<std::chrono::milliseconds> limit) {
    Core& core = core_state(app);
    bool allowed = false;
    std::optional<std::string> token;
    std::string base;
    {
        auto state = core.lock_state();
        allowed = state->settings.analytics_enabled && features::flag_on(state->flags, "analytics_enabled");
        token = state->account.token;
        base = state->settings.api_base_url;
    }
    if (!allowed) {
        bool emptied = false;
        {
            auto queue = core.lock_analytics();
            emptied = !queue->events.empty();
            queue->events.clear();
        }
        if (emptied) core.request_save(store::StoreKey::analytics);
        return;
    }
    if (!app.http) return;

    std::vector<json::Value> batch;
    {
        auto queue = core.lock_analytics();
        auto next = next_batch(*queue, app.clock().monotonic_now());
        if (!next) return;
        batch = std::move(*next);
    }
    auto request = net::post_json(net::endpoint_url(base, net::kEventsPath), batch_json(batch, core.app_version()),
                                  net::kEventsTimeout);
    if (token && !token->empty()) net::bearer_auth_header(request, *token);
    const net::Call call = app.http->start(std::move(request));
    const auto result = limit ? wait_within(app, call, *limit) : std::optional(call.wait());
    if (!result) return;

    if (*result && upload_accepted((*result)->status)) {
        note_accepted(*core.lock_analytics(), batch);
        core.request_save(store::StoreKey::analytics);
    } else {
        note_failed(*core.lock_analytics(), app.clock().monotonic_now());
    }
}

}  // namespace

void flush_analytics(App& app) { attempt(app, std::nullopt); }

void flush_analytics_within(App& app, std::chrono::milliseconds limit) { attempt(app, limit); }

}  // namespace tumbleby::analytics
