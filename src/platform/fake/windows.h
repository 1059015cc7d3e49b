// Windows for tests: every window and every change is recorded; window events are raised
// by the test. Changes apply at once (no main-thread hop), so a test reads them right away.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fake/event_loop.h"
#include "platform/window.h"

namespace tumbleby::platform::fake {

struct FakeWindow {
    WindowSpec spec;  // as created
    std::string title;
    std::optional<Rect> frame;
    InputShape input;
    bool visible = false;
    bool focused = false;
    bool keep_above = false;
};

// `destroy` removes a window at once and delivers its destroyed event (and the exit request
// when it was the last window) on the next pump of the main queue.

// One recorded change: the window, what changed ("show", "hide", "focus", "destroy",
// "frame", "title", "keep_above", "input", "reassert"), and the window's state right after it.
struct WindowChange {
    std::string label;
    std::string what;
    FakeWindow after;
};

class FakeWindows final : public Windows {
public:
    explicit FakeWindows(FakeEventLoop& loop);

    Status create(WindowSpec spec) override;
    bool exists(std::string_view label) const override;
    std::vector<std::string> labels() const override;
    void show(std::string_view label) override;
    void hide(std::string_view label) override;
    void focus(std::string_view label) override;
    void destroy(std::string_view label) override;
    // Recorded as "reload"; the load's start is raised at once, its end by raise_load_finished.
    void reload(std::string_view label) override;
    void set_frame(std::string_view label, Rect frame) override;
    void set_title(std::string_view label, std::string title) override;
    void set_keep_above(std::string_view label, bool above) override;
    void set_input_shape(std::string_view label, InputShape shape) override;
    // Recorded as "reassert"; the fake's windows never lose a state.
    void reassert_states(std::string_view label) override;
    std::optional<uint64_t> native_id(std::string_view label) const override;
    void set_event_handler(WindowEventHandler handler) override;

    // What the test reads.
    std::optional<FakeWindow> window(std::string_view label) const;
    std::vector<WindowSpec> created() const;          // every window ever created, in order
    std::vector<WindowChange> changes() const;        // every change, in order
    void clear_changes();

    // What the test raises, on the main thread: the page finished loading; the user closed
    // the window (destroyed, and an exit request without a code when it was the last).
    void raise_load_finished(std::string_view label);
    void raise_load_started(std::string_view label);
    void raise_web_process_ended(std::string_view label);
    void raise_user_close(std::string_view label);

    // Makes the next create fail with `text` (once).
    void fail_next_create(std::string text);

private:
    template <typename Change>
    void change(std::string_view label, const char* what, Change change);
    bool erase(std::string_view label);
    void after_removal(const std::string& label);

    FakeEventLoop& loop;
    WindowEventHandler handler;
    mutable std::mutex mutex;
    std::map<std::string, FakeWindow, std::less<>> live;
    std::vector<WindowSpec> history;
    std::vector<WindowChange> log;
    std::optional<std::string> next_failure;
    uint64_t next_id = 0x1200001;
    std::map<std::string, uint64_t, std::less<>> ids;
};

}  // namespace tumbleby::platform::fake
