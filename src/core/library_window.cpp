/*
 * Opens the library window and delivers events to its page, holding them back until the page can
 * listen. Events sent too early wait in `library_pending`; `mark_library_ready` sends them in
 * order. Timers set readiness after a load or a state request, and a generation number ties each
 * timer to the page it was started for. The flag, the queue and the number share the state lock,
 * which is released before anything is emitted.
 */
#include "core/library_window.h"

#include <chrono>
#include <utility>

#include "base/log.h"
#include "base/text.h"
#include "core/analytics.h"
#include "core/library_files.h"

namespace tumbleby {

namespace {

using namespace std::chrono_literals;

void ready_after(App& app, Duration delay) {
    // Remembers the page this timer belongs to. If a reload raises the number from 3 to 4
    // meanwhile, the timer for 3 does nothing and can't mark the new page ready.
    const std::uint64_t page = core_state(app).lock_state()->library_page_generation;
    (void)app.runtime().after(delay, [&app, page] {
        app.spawn_blocking([&app, page] {
            if (core_state(app).lock_state()->library_page_generation == page) mark_library_ready(app);
        });
    });
}

// The page stopped listening: what is sent from now on waits for the next page.
void page_gone(App& app) {
    auto state = core_state(app).lock_state();
    state->library_ready = false;
    ++state->library_page_generation;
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
        // Makes the check and the creation one step, so two openings at the same time can't create
        // two windows.
        const std::lock_guard lock(app.library_open_lock);
        if (windows.exists(kLibraryLabel)) {
            windows.show(kLibraryLabel);
            windows.focus(kLibraryLabel);
        } else {
            // Reset before creation, so the navigate event below waits in the queue until the new
            // page listens.
            core_state(app).lock_state()->library_ready = false;
            log("opening the library window");
            if (auto made = windows.create(library_window_spec()); !made) {
                log("could not open library: {}", made.error());
            } else {
                windows.focus(kLibraryLabel);
                log("library window created");
                created = true;
                watch_library_drops(app);
            }
        }
    }
    if (created) track_analytics_event(app, "library_opened");
    // A blank view only opens the window.
    if (view && !trim_white_space(*view).empty()) {
        json::Value payload{{"view", std::string(cut_to_chars(*view, 200))}};
        emit_to_library(app, "tumbleby://navigate", payload.dump());
    }
}

void emit_to_library(App& app, std::string event, std::string payload) {
    const bool exists = app.desktop().windows->exists(kLibraryLabel);
    {
        auto state = core_state(app).lock_state();
        // Checked and queued under one lock, so an event can't slip into the queue just after it
        // was emptied.
        if (!exists || !state->library_ready) {
            state->library_pending.push_back({std::move(event), std::move(payload)});
            return;
        }
    }
    app.emit(kLibraryLabel, event, std::move(payload));
}

// Unlike `emit_to_library`, drops the event when no page is listening.
void emit_to_library_if_ready(App& app, std::string_view event, std::string payload) {
    if (!app.desktop().windows->exists(kLibraryLabel)) return;
    if (!core_state(app).lock_state()->library_ready) return;
    app.emit(kLibraryLabel, event, std::move(payload));
}

void mark_library_ready(App& app) {
    std::vector<LibraryEvent> queued;
    {
        auto state = core_state(app).lock_state();
        // Set together with the swap: a sender either queued before it and is delivered here, or
        // sees the flag and emits directly. A second call finds an empty queue.
        state->library_ready = true;
        queued.swap(state->library_pending);
    }
    for (auto& event : queued) app.emit(kLibraryLabel, event.event, std::move(event.payload));
}

void on_library_page_loaded(App& app) {
    core_state(app).lock_state()->library_page_loaded = true;
    // Covers a page that loads but doesn't ask for its state. Should both timers run, the first to
    // fire delivers the queue.
    ready_after(app, 1500ms);
}

void on_library_state_requested(App& app) {
    if (core_state(app).lock_state()->library_ready) return;
    ready_after(app, 400ms);
}

void on_library_window_event(App& app, const platform::WindowEvent& event) {
    if (event.label != kLibraryLabel) return;
    switch (event.kind) {
        // A new load makes the old page's timers void, and later events wait for the new page.
        case platform::WindowEventKind::load_started: page_gone(app); break;
        case platform::WindowEventKind::load_finished: on_library_page_loaded(app); break;
        case platform::WindowEventKind::web_process_ended: {
            page_gone(app);
            // One reload per page that had loaded: a page whose process ends before it ever
            // loads stays blank rather than starting processes in a loop.
            const bool reload = std::exchange(core_state(app).lock_state()->library_page_loaded, false);
            if (reload) app.desktop().windows->reload(kLibraryLabel);
            break;
        }
        case platform::WindowEventKind::destroyed: page_gone(app); break;
    }
}

}  // namespace tumbleby
