// The run events of the event loop: an exit request without a code (the last window closed)
// is prevented, the exit runs the exit sequence once, a reopen opens the library window.
#pragma once

#include "core/app.h"
#include "platform/event_loop.h"

namespace tumbleby {

void on_run_event(App& app, platform::RunEvent& event);

// Once only: `quitting`, "session_end" with the duration, every store written, the bounded
// analytics upload, the analytics store again, "bye".
void exit_sequence(App& app);

// Whole milliseconds of `elapsed`.
std::uint64_t session_duration_ms(Duration elapsed);

}  // namespace tumbleby
