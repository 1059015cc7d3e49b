// The script every page of the app scheme gets at document start: the page side of the
// transport (see TRANSPORT.md).
#pragma once

#include <string_view>

namespace tumbleby::platform::linux_desktop {

inline constexpr std::string_view kMessageHandlerName = "tumbleby";

std::string_view page_transport_script();

}  // namespace tumbleby::platform::linux_desktop
