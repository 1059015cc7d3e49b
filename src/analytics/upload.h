// The analytics upload: one attempt at a time sends the oldest queued events (at most 100) to
// the web service; after a failure the next attempt waits 30 s, then twice as long each time up
// to 600 s. The tick loop, the start-up network task and the exit start the attempts.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json/value.h"
#include "core/app.h"

namespace tumbleby::analytics {

inline constexpr std::size_t kBatchLimit = 100;
inline constexpr std::chrono::seconds kFirstRetryDelay{30};
inline constexpr std::chrono::seconds kLongestRetryDelay{600};

// The body of one upload: {"app":"desktop","appVersion","events","platform":"linux"}.
std::string batch_json(const std::vector<json::Value>& events, std::string_view app_version);

// A 2xx answer, or a 4xx other than 429: the service will not see these events again.
bool upload_accepted(int status);

// What the queue does around one attempt, under its lock.
// The oldest events, at most 100; nothing when the queue is empty or the next attempt is not due.
std::optional<std::vector<json::Value>> next_batch(const AnalyticsQueue& queue, MonoTime now);
// Removes the sent events and resets the back-off.
void note_accepted(AnalyticsQueue& queue, const std::vector<json::Value>& sent);
// Sets the next attempt one retry delay from now and doubles the delay (600 s at most).
void note_failed(AnalyticsQueue& queue, MonoTime now);

// One attempt. With analytics switched off (setting or flag) it empties the queue instead and
// sends nothing. Blocks on the request (8 s at most), so it belongs on the blocking pool.
// Without an HTTP client nothing is sent.
void flush_analytics(App& app);

// The same attempt, abandoned when `limit` on the program's clock passes before the answer:
// the request is cancelled and the queue and its back-off stay as they were. The exit's upload.
void flush_analytics_within(App& app, std::chrono::milliseconds limit);

}  // namespace tumbleby::analytics
