/*
 * Carries work from callers to the run time's pools and events to the desktop's transport, and
 * keeps the wake-up signal and the list of recent links. A task is counted before it is queued,
 * run behind an exception guard and then counted off, which is what wait_idle watches. Queued
 * tasks hold a plain pointer to the App, so it must outlive them. The signal, the link list and
 * the task count each have their own mutex.
 */
#include "core/app.h"

#include <utility>

#include "base/log.h"

namespace tumbleby {

void WakeSignal::signal() {
    std::function<void()> listener;
    {
        const std::lock_guard lock(mutex);
        signalled = true;
        // Copied under the lock and called after it is released, so a listener may use this signal
        // again without deadlock.
        listener = on_signal;
    }
    changed.notify_all();
    if (listener) listener();
}

bool WakeSignal::take() {
    const std::lock_guard lock(mutex);
    return std::exchange(signalled, false);
}

void WakeSignal::set_listener(std::function<void()> listener) {
    const std::lock_guard lock(mutex);
    on_signal = std::move(listener);
}

bool WakeSignal::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so a signal stored earlier ends the wait at once,
    // and a spurious wake-up does not.
    const bool woken = changed.wait_for(lock, timeout, [this] { return signalled; });
    signalled = false;
    return woken;
}

bool WakeSignal::pending() const {
    const std::lock_guard lock(mutex);
    return signalled;
}

// A repeat does not renew the entry's time: a key entered at 10.0 s is reported at 11.5 s, but at
// 12.0 s its entry is exactly 2 s old, is erased, and the key counts as new again.
bool RecentLinks::seen_recently(const std::string& key, MonoTime now) {
    const std::lock_guard lock(mutex);
    std::erase_if(entries, [now](const auto& entry) { return now - entry.second >= std::chrono::seconds{2}; });
    for (const auto& entry : entries) {
        if (entry.first == key) return true;
    }
    entries.emplace_back(key, now);
    return false;
}

Desktop desktop_of(platform::Platform& platform, platform::DesktopServices& services) {
    Desktop desktop;
    desktop.loop = &platform.loop();
    desktop.windows = &platform.windows();
    desktop.transport = &platform.transport();
    desktop.tray_host = &services.trays();
    desktop.menus = &services.menus();
    desktop.shortcuts = &services.shortcuts();
    desktop.opener = &services.opener();
    desktop.autostart = &services.autostart();
    desktop.credentials = &services.credentials();
    desktop.notifier = &services.notifier();
    desktop.desktop_picture = &services.desktop_picture();
    desktop.file_dialog = &services.file_dialog();
    desktop.appearance = &services.appearance();
    // Captures the services by reference, as the pointers above do, so they must outlive every
    // copy of this Desktop.
    desktop.watch_file_drops = [&services](const std::string& label, platform::FileDropHandler handler) {
        return services.watch_file_drops(label, std::move(handler));
    };
    return desktop;
}

App::App(Desktop desktop, Runtime& runtime) : facilities(desktop), run_time(runtime) {
    pals_wake.set_listener([&runtime] { runtime.wake_sleepers(); });
}

void App::manage(std::shared_ptr<Core> core) {
    if (shared == nullptr) shared = std::move(core);
}

namespace {

// Logs a standard exception and returns normally, so the end_work that follows in the task still
// lowers the count.
void run_guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        log("task failed: {}", failure.what());
    }
}

}  // namespace

void App::begin_work() {
    const std::lock_guard lock(work_mutex);
    ++running_work;
}

void App::end_work() {
    {
        const std::lock_guard lock(work_mutex);
        --running_work;
    }
    work_done.notify_all();
}

// The futures are dropped: a packaged task's future never waits in its destructor. Work the
// pool drops at shutdown is never counted off, which only matters to wait_idle.
void App::spawn_blocking(std::function<void()> work) {
    // Counted on the caller's thread before the hand-over; otherwise wait_idle could see zero
    // while the task was still queued.
    begin_work();
    (void)run_time.spawn_blocking([this, work = std::move(work)] {
        run_guarded(work);
        end_work();
    });
}

void App::spawn_task(std::function<void()> work) {
    begin_work();
    (void)run_time.spawn([this, work = std::move(work)] {
        run_guarded(work);
        end_work();
    });
}

bool App::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(work_mutex);
    // Returns false when the timeout passes with work still counted, and true at once when nothing
    // runs.
    return work_done.wait_for(lock, timeout, [this] { return running_work == 0; });
}

void App::exit_app(int code) { facilities.loop->request_exit(code); }

void App::emit(std::string_view label, std::string_view event, std::string payload) {
    if (facilities.transport != nullptr) facilities.transport->emit(label, event, std::move(payload));
}

Status App::deliver(std::string_view label, std::string_view event, std::string payload) {
    // Long enough for a busy page to run its listeners, short enough for the housekeeping loop.
    constexpr std::chrono::milliseconds kDeliveryWait{2000};
    if (facilities.transport == nullptr) return make_error("no page transport");
    return facilities.transport->deliver(label, event, std::move(payload), kDeliveryWait);
}

}  // namespace tumbleby
