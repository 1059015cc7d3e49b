#include "stage/weather.h"

namespace tumbleby::stage {

std::string weather_kind(const CoreState& state) {
    auto flag = state.flags.find("weather_enabled");
    if (flag != state.flags.end() && !flag->second) return "off";
    return state.settings.weather;
}

bool weather_season_active(const std::string& kind, const CivilTime& today) {
    if (kind == "off") return false;
    if (kind == "winter" || kind == "spring" || kind == "summer" || kind == "autumn") return true;
    return (today.month == 11 && today.day >= 11) || today.month == 12 || today.month <= 2;
}

}  // namespace tumbleby::stage
