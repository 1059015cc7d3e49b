// The main loop and its run events: the main thread's event loop, the hand-off to it, and
// the way the program ends.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "base/result.h"
#include "platform/main_queue.h"

namespace tumbleby::platform {

enum class RunEventKind {
    exit_requested,  // someone asked the loop to end; the handler may prevent it
    exit,            // the loop is ending; the last chance to save, on the main thread
    reopen,          // the desktop asked the running program to show itself again
};

struct RunEvent {
    explicit RunEvent(RunEventKind kind, std::optional<int> exit_code = std::nullopt) : kind(kind), exit_code(exit_code) {}

    RunEventKind kind;
    // exit_requested: the code asked for; none when the request came from closing the last
    // window. exit: the code the program ends with.
    std::optional<int> exit_code;

    // exit_requested only: keep running.
    void prevent_exit() { prevented = true; }
    bool exit_prevented() const { return prevented; }

private:
    bool prevented = false;
};

// Called on the main thread for every run event.
using RunEventHandler = std::function<void(RunEvent&)>;

// The exit code a request ends the loop with, or none when the handler prevented it.
// Both backends decide through this one function.
std::optional<int> decide_exit(const RunEventHandler& handler, std::optional<int> requested_code);

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Any thread, never waits; tasks run in posting order (see MainQueue).
    virtual void post_main(Task task) = 0;
    // Any thread; inline on the main thread. Fails when the main thread did not take the
    // task within `timeout` (it is then dropped, never run late).
    virtual Status call_main(Task task, std::chrono::milliseconds timeout) = 0;
    virtual bool on_main_thread() const = 0;

    // Set once, before `run`.
    virtual void set_run_event_handler(RunEventHandler handler) = 0;

    // Any thread: asks the loop to end with `code`; the run-event handler may prevent it.
    virtual void request_exit(int code) = 0;

    // Main thread: runs until an exit request goes through, delivers the exit event and
    // returns its code.
    virtual int run() = 0;
};

// How long a worker waits for the main thread before it reports the main loop as stuck.
inline constexpr std::chrono::milliseconds kMainCallTimeout{5000};

}  // namespace tumbleby::platform
