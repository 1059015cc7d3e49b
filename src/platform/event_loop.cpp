/*
 * Puts an exit request to the handler, if one is set; an unprevented request without a code yields
 * 0.
 */
#include "platform/event_loop.h"

namespace tumbleby::platform {

std::optional<int> decide_exit(const RunEventHandler& handler, std::optional<int> requested_code) {
    RunEvent event{RunEventKind::exit_requested, requested_code};
    if (handler) handler(event);
    if (event.exit_prevented()) return std::nullopt;
    return requested_code.value_or(0);
}

}  // namespace tumbleby::platform
