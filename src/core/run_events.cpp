/*
 * Reacts to the event loop: keeps the program alive without windows, brings the library back on a
 * reopen and runs the shutdown work. The shutdown records the session, writes the stores and
 * uploads analytics, in that order.
 */
#include "core/run_events.h"

#include "base/log.h"
#include "core/analytics.h"
#include "core/library_window.h"

namespace tumbleby {

std::uint64_t session_duration_ms(Duration elapsed) {
    // Counts nanoseconds; a negative span becomes 0. Whole seconds and the remainder are converted
    // apart: 2,345,678,901 ns gives 2000 + 345 = 2345 ms.
    const auto ns = elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
    return ns / 1'000'000'000ULL * 1000ULL + ns % 1'000'000'000ULL / 1'000'000ULL;
}

void exit_sequence(App& app) {
    if (!app.has_core()) return;
    Core& core = core_state(app);
    // The atomic exchange lets the first caller through and turns later ones away.
    if (core.quitting.exchange(true)) return;
    app.pals_wake.signal();  // the social inbox loop ends now, even in the middle of a poll
    const auto duration = session_duration_ms(app.clock().monotonic_now() - core.session_start());
    track_analytics_event(app, "session_end", std::nullopt, json::Value{{"durationMs", duration}});
    core.flush_all_stores();
    flush_analytics_with_timeout(app);
    core.save_store(store::StoreKey::analytics);
    log("bye");
}

void on_run_event(App& app, platform::RunEvent& event) {
    switch (event.kind) {
        case platform::RunEventKind::exit_requested:
            if (!event.exit_code) event.prevent_exit();
            break;
        case platform::RunEventKind::exit: exit_sequence(app); break;
        case platform::RunEventKind::reopen:
            // Building the window blocks, so it is kept off the event loop's thread.
            app.spawn_blocking([&app] { open_library_window(app); });
            break;
    }
}

}  // namespace tumbleby
