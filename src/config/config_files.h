// The texts of config/app.json and config/capabilities.json as compiled in.
#pragma once

#include <string_view>

namespace tumbleby::config {

std::string_view app_json();
std::string_view capabilities_json();

}  // namespace tumbleby::config
