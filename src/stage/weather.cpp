/*
 * Settles the weather in two steps: weather_kind lets the feature flag override the saved setting,
 * and season_for turns that kind and the date into a season or none.
 */
#include "stage/weather.h"

namespace tumbleby::stage {

std::string weather_kind(const CoreState& state) {
    auto flag = state.flags.find("weather_enabled");
    // A missing flag counts as enabled; only an explicit false turns the weather off.
    if (flag != state.flags.end() && !flag->second) return "off";
    return state.settings.weather;
}

std::string season_of_date(const CivilTime& date) {
    if (date.month == 12 || date.month <= 2 || (date.month == 11 && date.day >= 11)) return "winter";
    // Relies on the winter test above: January and February never get here, and 10 November falls
    // through to autumn.
    if (date.month <= 5) return "spring";
    if (date.month <= 8) return "summer";
    return "autumn";
}

std::optional<std::string> season_for(const std::string& kind, const CivilTime& today) {
    if (kind == "winter" || kind == "spring" || kind == "summer" || kind == "autumn") return kind;
    if (kind == "off") return std::nullopt;
    if (season_of_date(today) == "winter") return "winter";
    return std::nullopt;
}

bool weather_season_active(const std::string& kind, const CivilTime& today) {
    return season_for(kind, today).has_value();
}

}  // namespace tumbleby::stage
