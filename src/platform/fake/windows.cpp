/*
 * Keeps windows as plain records in a map by label and logs a snapshot after each change. Setters
 * go through one helper that edits the live window and appends to the log; creation goes to a
 * separate history. Removal has two steps: the window leaves the map first, then its event and
 * perhaps an exit request follow, later through the loop for destroy or at once for a user's
 * close. The mutex guards the records but is released before the event handler runs, so the
 * handler may call back into this class. The handler itself is not guarded, so set it before
 * events are raised.
 */
#include "platform/fake/windows.h"

namespace tumbleby::platform::fake {

FakeWindows::FakeWindows(FakeEventLoop& loop) : loop(loop) {}

Status FakeWindows::create(WindowSpec spec) {
    // A bad label returns before the planned failure is looked at, so that failure waits for the
    // next create with a valid label.
    if (auto valid = check_label(spec.label); !valid) return valid;
    std::lock_guard lock(mutex);
    if (next_failure) {
        auto text = std::move(*next_failure);
        next_failure.reset();
        return make_error(std::move(text));
    }
    if (live.contains(spec.label)) return make_error("a window labelled " + spec.label + " exists already");
    // The current state starts as a copy of the spec and then changes on its own, while the spec
    // inside stays as created. A new window is unfocused even if visible.
    FakeWindow window{spec, spec.title, spec.frame, spec.input, spec.visible, false, spec.keep_above};
    // A label used again gets a fresh id: the first window has 0x1200001, and if it is destroyed
    // and created anew it has 0x1200002.
    ids[spec.label] = next_id++;
    history.push_back(spec);
    live.emplace(spec.label, std::move(window));
    return {};
}

bool FakeWindows::exists(std::string_view label) const {
    std::lock_guard lock(mutex);
    return live.contains(label);
}

std::vector<std::string> FakeWindows::labels() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [label, window] : live) out.push_back(label);
    return out;
}

// The edit runs under the mutex, so it must not call other methods of this class. An unknown label
// changes and logs nothing; a known one is logged even if the edit left its values as they were.
template <typename Change>
void FakeWindows::change(std::string_view label, const char* what, Change change) {
    std::lock_guard lock(mutex);
    const auto it = live.find(label);
    if (it == live.end()) return;
    change(it->second);
    log.push_back({std::string(label), what, it->second});
}

void FakeWindows::show(std::string_view label) {
    change(label, "show", [](FakeWindow& w) {
        w.visible = true;
        // Showing also gives focus, except to a window whose spec says it cannot take it.
        w.focused = w.spec.focusable;
    });
}
void FakeWindows::hide(std::string_view label) {
    change(label, "hide", [](FakeWindow& w) {
        w.visible = false;
        w.focused = false;
    });
}
void FakeWindows::focus(std::string_view label) {
    // Focusing a hidden window leaves it unfocused, yet the request is still logged.
    change(label, "focus", [](FakeWindow& w) { w.focused = w.spec.focusable && w.visible; });
}
void FakeWindows::set_frame(std::string_view label, Rect frame) {
    change(label, "frame", [frame](FakeWindow& w) { w.frame = frame; });
}
void FakeWindows::set_title(std::string_view label, std::string title) {
    // Capturing by reference works because the helper runs the edit before it returns.
    change(label, "title", [&title](FakeWindow& w) { w.title = std::move(title); });
}
void FakeWindows::set_keep_above(std::string_view label, bool above) {
    change(label, "keep_above", [above](FakeWindow& w) { w.keep_above = above; });
}
void FakeWindows::set_input_shape(std::string_view label, InputShape shape) {
    change(label, "input", [&shape](FakeWindow& w) { w.input = std::move(shape); });
}

void FakeWindows::reassert_states(std::string_view label) {
    // The empty edit is there for the log entry alone.
    change(label, "reassert", [](FakeWindow&) {});
}

std::optional<uint64_t> FakeWindows::native_id(std::string_view label) const {
    std::lock_guard lock(mutex);
    const auto it = ids.find(label);
    // Ids stay in their map after a window is gone, so the live map decides whether one is still
    // valid.
    if (it == ids.end() || !live.contains(label)) return std::nullopt;
    return it->second;
}

void FakeWindows::set_event_handler(WindowEventHandler handler) { this->handler = std::move(handler); }

void FakeWindows::destroy(std::string_view label) {
    // Gone at once; its events arrive on the main thread, as on the desktop.
    if (!erase(label)) return;
    // The label is copied into a string because the caller's view may be gone by the time the loop
    // runs this. This object must still exist then.
    loop.post_main([this, label = std::string(label)] { after_removal(label); });
}

void FakeWindows::raise_user_close(std::string_view label) {
    // No hop through the loop: the events are raised before this returns, hence the need to call
    // it on the main thread. An unknown label raises nothing.
    if (erase(label)) after_removal(std::string(label));
}

bool FakeWindows::erase(std::string_view label) {
    std::lock_guard lock(mutex);
    const auto it = live.find(label);
    if (it == live.end()) return false;
    // Logged before the erase, which ends the iterator; the snapshot is thus the window's last
    // state.
    log.push_back({std::string(label), "destroy", it->second});
    live.erase(it);
    return true;
}

// Call without the mutex held, since labels() locks it. The windows are counted after the handler
// has run, so a handler that opens a new window on the last one's destruction prevents the exit
// request.
void FakeWindows::after_removal(const std::string& label) {
    if (handler) handler({WindowEventKind::destroyed, label});
    if (labels().empty()) loop.raise_exit_request(std::nullopt);
}

std::optional<FakeWindow> FakeWindows::window(std::string_view label) const {
    std::lock_guard lock(mutex);
    const auto it = live.find(label);
    if (it == live.end()) return std::nullopt;
    return it->second;
}

std::vector<WindowSpec> FakeWindows::created() const {
    std::lock_guard lock(mutex);
    return history;
}

std::vector<WindowChange> FakeWindows::changes() const {
    std::lock_guard lock(mutex);
    return log;
}

void FakeWindows::clear_changes() {
    std::lock_guard lock(mutex);
    log.clear();
}

void FakeWindows::raise_load_finished(std::string_view label) {
    // The check takes and frees the lock by itself, so the handler runs unlocked. Events for a
    // window already gone are dropped.
    if (!exists(label)) return;
    if (handler) handler({WindowEventKind::load_finished, std::string(label)});
}

void FakeWindows::raise_load_started(std::string_view label) {
    if (!exists(label)) return;
    if (handler) handler({WindowEventKind::load_started, std::string(label)});
}

void FakeWindows::raise_web_process_ended(std::string_view label) {
    if (!exists(label)) return;
    if (handler) handler({WindowEventKind::web_process_ended, std::string(label)});
}

void FakeWindows::reload(std::string_view label) {
    {
        std::lock_guard lock(mutex);
        const auto it = live.find(label);
        if (it == live.end()) return;
        log.push_back({std::string(label), "reload", it->second});
    }
    // Outside the block above because raise_load_started locks the same non-recursive mutex.
    raise_load_started(label);
}

void FakeWindows::fail_next_create(std::string text) {
    std::lock_guard lock(mutex);
    // A second call before the next create replaces the text. Being optional, even an empty text
    // counts as a failure.
    next_failure = std::move(text);
}

}  // namespace tumbleby::platform::fake
