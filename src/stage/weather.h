// The weather the stages show: the setting in force and whether it gives a season today.
#pragma once

#include <optional>
#include <string>

#include "base/civil_time.h"
#include "core/core.h"

namespace tumbleby::stage {

// The setting `weather`, or "off" while the feature flag "weather_enabled" is off.
std::string weather_kind(const CoreState& state);

// "winter" from 1 December to the end of February and from 11 November, "spring" March to
// May, "summer" June to August, "autumn" 1 September to 10 November.
std::string season_of_date(const CivilTime& date);

// "off": none; a season's name: that season; anything else ("auto"): winter when the date's
// season is winter, otherwise none.
std::optional<std::string> season_for(const std::string& kind, const CivilTime& today);

bool weather_season_active(const std::string& kind, const CivilTime& today);

}  // namespace tumbleby::stage
