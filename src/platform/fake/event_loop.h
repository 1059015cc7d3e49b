// An event loop for tests: the main queue is pumped by hand, run events are raised by hand.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/event_loop.h"

namespace tumbleby::platform::fake {

class FakeEventLoop final : public EventLoop {
public:
    // The constructing thread is the main thread.
    FakeEventLoop();

    void post_main(Task task) override;
    Status call_main(Task task, std::chrono::milliseconds timeout) override;
    bool on_main_thread() const override;
    void set_run_event_handler(RunEventHandler handler) override;
    void request_exit(int code) override;  // queued, like the real one: pump to deliver it
    // Pumps (waiting for work between rounds) until an exit request goes through.
    int run() override;

    // Main thread: runs every queued task, also those queued meanwhile; returns how many.
    size_t pump();
    size_t pending() const { return queue.pending(); }

    // Main thread: raise run events as the desktop would. An exit request that goes through
    // also delivers the exit event.
    void raise_exit_request(std::optional<int> code);
    void raise_reopen();

    // Every run event delivered, in order.
    std::vector<RunEvent> delivered() const;
    std::optional<int> exit_code() const { return ended_with; }

private:
    void deliver(RunEvent& event);
    MainQueue queue;
    RunEventHandler handler;
    std::optional<int> ended_with;
    mutable std::mutex mutex;
    std::condition_variable work;
    bool has_work = false;
    std::vector<RunEvent> log;
};

}  // namespace tumbleby::platform::fake
