// The connection status of the social inbox and the events that carry social news to the
// stage windows and the library page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/app.h"

namespace tumbleby::pals {

inline constexpr std::string_view kStatusEvent = "tumbleby://pals-status";
inline constexpr std::string_view kMessageEvent = "tumbleby://pals-message";
inline constexpr std::string_view kResetEvent = "tumbleby://pals-reset";
inline constexpr std::string_view kDuelEvent = "tumbleby://duel";
inline constexpr std::string_view kVisitEvent = "tumbleby://pal-visit";

// {"connected": …, "pendingRequests": …}
std::string write_pals_status_json(bool connected, std::uint32_t pending_requests);

// Stores both; when either changed, tells every stage window, then the library if ready.
// Not connected also clears `polled`.
void set_pals_status(App& app, std::uint32_t pending_requests, bool connected);

// The answer of the command `pals_status`.
std::string pals_status(App& app);

// One emit to each stage window; a window that is gone is skipped.
void emit_to_stages(App& app, std::string_view event, const std::string& payload);

}  // namespace tumbleby::pals
