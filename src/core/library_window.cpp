#include "core/library_window.h"

#include <chrono>

#include "base/log.h"
#include "base/text.h"
#include "core/analytics.h"

namespace tumbleby {

namespace {

using namespace std::chrono_literals;

void ready_after(App& app, Duration delay) {
    (void)app.runtime().after(delay, [&app] { app.spawn_blocking([&app] { mark_library_ready(app); }); });
}

}  // namespace

platform::WindowSpec library_window_spec() {
    platform::WindowSpec spec;
    spec.label = std::string(kLibraryLabel);
    spec.page = "/index.html";
    spec.title = "Tumbleby";
    spec.size = {1180, 780};
    spec.min_size = platform::Size{960, 640};
    return spec;
}

void open_library_window(App& app, std::optional<std::string> view) {
    platform::Windows& windows = *app.desktop().windows;
    bool created = false;
    {
        const std::lock_guard lock(app.library_open_lock);
        if (windows.exists(kLibraryLabel)) {
            windows.show(kLibraryLabel);
            windows.focus(kLibraryLabel);
        } else {
            core_state(app).lock_state()->library_ready = false;
            if (auto made = windows.create(library_window_spec()); !made) {
                log("could not open library: {}", made.error());
            } else {
                windows.focus(kLibraryLabel);
                log("library window created");
                created = true;
            }
        }
    }
    if (created) track_analytics_event(app, "library_opened");
    if (view && !trim_white_space(*view).empty()) {
        json::Value payload{{"view", std::string(cut_to_chars(*view, 200))}};
        emit_to_library(app, "tumbleby://navigate", payload.dump());
    }
}

void emit_to_library(App& app, std::string event, std::string payload) {
    const bool exists = app.desktop().windows->exists(kLibraryLabel);
    {
        auto state = core_state(app).lock_state();
        if (!exists || !state->library_ready) {
            state->library_pending.push_back({std::move(event), std::move(payload)});
            return;
        }
    }
    app.emit(kLibraryLabel, event, std::move(payload));
}

void emit_to_library_if_ready(App& app, std::string_view event, std::string payload) {
    if (!app.desktop().windows->exists(kLibraryLabel)) return;
    if (!core_state(app).lock_state()->library_ready) return;
    app.emit(kLibraryLabel, event, std::move(payload));
}

void mark_library_ready(App& app) {
    std::vector<LibraryEvent> queued;
    {
        auto state = core_state(app).lock_state();
        state->library_ready = true;
        queued.swap(state->library_pending);
    }
    for (auto& event : queued) app.emit(kLibraryLabel, event.event, std::move(event.payload));
}

void on_library_page_loaded(App& app) { ready_after(app, 1500ms); }

void on_library_state_requested(App& app) {
    if (core_state(app).lock_state()->library_ready) return;
    ready_after(app, 400ms);
}

void on_library_window_event(App& app, const platform::WindowEvent& event) {
    if (event.label != kLibraryLabel) return;
    switch (event.kind) {
        case platform::WindowEventKind::load_finished: on_library_page_loaded(app); break;
        case platform::WindowEventKind::destroyed: core_state(app).lock_state()->library_ready = false; break;
    }
}

}  // namespace tumbleby
