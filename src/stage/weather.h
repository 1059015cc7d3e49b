// The weather the stages show: the setting in force and whether it gives a season today.
#pragma once

#include <string>

#include "base/civil_time.h"
#include "core/core.h"

namespace tumbleby::stage {

// The setting `weather`, or "off" while the feature flag "weather_enabled" is off.
std::string weather_kind(const CoreState& state);

// "off": none; a season's name: that season; anything else ("auto"): winter from 11 November
// to the end of February.
bool weather_season_active(const std::string& kind, const CivilTime& today);

}  // namespace tumbleby::stage
