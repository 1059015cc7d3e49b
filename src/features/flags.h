// Remote feature flags: the one lookup every native reader uses, and the refresh from the web
// service (started by the start-up network task and by the tick loop's hourly schedule).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "types/stored_records.h"

namespace tumbleby::features {

// The stored value of one flag; nothing when the map does not hold the name.
std::optional<bool> flag_value(const FeatureFlags& flags, std::string_view name);
// A flag is on unless the map holds it with the value false.
bool flag_on(const FeatureFlags& flags, std::string_view name);

// The boolean members of the "flags" object of an answer, by name; members of any other type
// are skipped. Nothing when the body is not JSON, not an object, or has no "flags" object.
std::optional<FeatureFlags> read_flags_answer(std::string_view body);

// One refresh: GET {base}/api/v1/flags with the install id. A 2xx answer with a "flags" object
// has its boolean members merged into the map (names it does not mention keep their values),
// flags.json is saved, and when the weather in force changed the stages are reconciled and
// sent their update. Unreachable: logged, the map stays; any other answer changes nothing.
// Blocks on the request (8 s at most), so it belongs on the blocking pool. Without an HTTP
// client it does nothing.
void refresh_flags(App& app);

}  // namespace tumbleby::features
