// The library window: opened on demand from every caller, found by its label, and the events
// for its page, which wait in a queue until the page is ready.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "platform/window.h"

namespace tumbleby {

inline constexpr std::string_view kLibraryLabel = "library";

// label "library", page "index.html", title "Tumbleby", 1180×780, at least 960×640.
platform::WindowSpec library_window_spec();

// Shows and focuses the window, or creates it; then, for a view that is not blank, queues
// "tumbleby://navigate" {"view": its first 200 characters}. Blocks while the window is built:
// call it off the main thread. Never fails to the caller.
void open_library_window(App& app, std::optional<std::string> view = std::nullopt);

// Now when the window exists and its page is ready; otherwise queued for the page.
void emit_to_library(App& app, std::string event, std::string payload);

// Now when the window exists and its page is ready; otherwise dropped.
void emit_to_library_if_ready(App& app, std::string_view event, std::string payload);

// Declares the page ready and delivers the queue in order. Idempotent.
void mark_library_ready(App& app);

// The page-load path (1.5 s after a finished load) and the first-request path (0.4 s after
// the first `get_state` of a page that is not ready yet) of the readiness handshake.
void on_library_page_loaded(App& app);
void on_library_state_requested(App& app);

// Window events: a load that starts, a web process that ends (the page is loaded again) and
// the destruction of the window clear its readiness; events sent meanwhile are queued.
void on_library_window_event(App& app, const platform::WindowEvent& event);

}  // namespace tumbleby
