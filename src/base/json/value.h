// The generic JSON value: character definitions, analytics events, command arguments as the
// page sent them. Objects keep their keys in ascending byte order (std::map over std::string
// compares as unsigned bytes), so a generic value is always written with sorted keys, and a
// key repeated in one object keeps its last value.
#pragma once

#include <nlohmann/json.hpp>

namespace tumbleby::json {

using Value = nlohmann::json;

}  // namespace tumbleby::json
