// The GTK main loop as the program's event loop.
#pragma once

#include <optional>

#include "platform/event_loop.h"

namespace tumbleby::platform::linux_desktop {

class GtkEventLoop final : public EventLoop {
public:
    // The constructing thread is the main thread; GTK must be initialised on it.
    GtkEventLoop();
    ~GtkEventLoop() override;

    void post_main(Task task) override;
    Status call_main(Task task, std::chrono::milliseconds timeout) override;
    bool on_main_thread() const override;
    void set_run_event_handler(RunEventHandler handler) override;
    void request_exit(int code) override;
    int run() override;

    // Main thread: an exit request without a code (the last window was closed).
    void raise_exit_request(std::optional<int> code);
    // Main thread: a reopen run event (a second launch asks to show the program).
    void raise_reopen();

private:
    static int drain(void* self);
    MainQueue queue;
    RunEventHandler handler;
    std::optional<int> exit_code;
    bool running = false;
};

}  // namespace tumbleby::platform::linux_desktop
