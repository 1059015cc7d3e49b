// Usage events: recorded in Core's analytics queue without touching the network. The upload
// itself is the analytics area's (analytics/upload.h), reached through the application's
// neighbours.
#pragma once

#include <optional>
#include <string>

#include "base/json/value.h"
#include "core/app.h"

namespace tumbleby {

// Records one event when analytics are allowed (the setting and the "analytics_enabled" flag)
// and the name is not empty, then asks for the "analytics" save. Never fails towards the
// caller. `props`, when given, must be an object; it is cleaned (20 members in name order,
// names cut to 40 characters, texts to 200 or to 100 under "q", arrays and objects dropped).
void track_analytics_event(App& app, std::string_view name, std::optional<std::string> asset_id = std::nullopt,
                           std::optional<json::Value> props = std::nullopt);

// The exit's upload attempt, bounded by 1.5 s: clears the next-attempt instant first.
void flush_analytics_with_timeout(App& app);

}  // namespace tumbleby
