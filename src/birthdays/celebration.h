// The running birthday celebration: kept in CoreState under the state lock, never stored and
// empty at every start.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "base/clock.h"
#include "base/json/value.h"

namespace tumbleby {

struct BirthdayCelebration {
    std::string day;                         // the local day the tick loop saw last
    std::optional<std::string> own_display;  // the display this celebration made its own stage on
    std::optional<std::string> host;         // label of the hosting stage (kept after the end)
    std::optional<MonoTime> ends_at;         // present while a celebration runs
    std::optional<json::Value> payload;      // {id, name, age, replay}
    std::set<std::string> pending;           // stages that get the payload when their page asks
    std::set<std::string> listening;         // stages whose page asked since it last loaded

    bool running() const { return ends_at.has_value(); }
};

}  // namespace tumbleby
