// The one hand-off from any thread to the main thread.
//
// Order: tasks run on the main thread in the order they were posted, whichever thread posted
// them. A task posted while the queue is being drained runs in the next round, after the loop
// has had a turn (so a task that posts itself never starves window events).
// Never: `call` does not block the main thread on itself; from the main thread it runs the task
// inline. A task whose caller gave up waiting before it started is skipped, so a task may
// safely refer to the caller's stack: it either runs while the caller waits or never. When the
// loop ends, every caller still waiting for a task that has not started is let go at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

using Task = std::function<void()>;

class MainQueue {
public:
    // `wake` is called, from the posting thread, when the queue turns non-empty; the event
    // loop answers it by calling `run_pending` on the main thread soon.
    explicit MainQueue(std::function<void()> wake);

    // The calling thread becomes the main thread (the constructing thread until then).
    void bind_to_current_thread();
    bool on_main_thread() const;

    // Any thread, never waits.
    void post(Task task);

    // Runs `task` on the main thread and waits for it at most `timeout`. On the main thread
    // the task runs inline. Fails when the main thread did not start the task in time (the
    // task is then dropped) or when the queue is closed; once started, the task is waited
    // for to its end, however long it takes. A call waiting when the queue closes fails then,
    // without waiting out its time.
    Status call(Task task, std::chrono::milliseconds timeout);

    // Main thread: runs the tasks queued before this call; returns how many ran. An exception
    // a task throws is caught and logged, so it never unwinds through the loop's C callbacks.
    size_t run_pending();

    // Drops queued tasks, lets go of callers waiting for them, and refuses new ones (after the
    // loop has ended).
    void close();

    size_t pending() const;

private:
    struct CallState;
    std::function<void()> wake;
    mutable std::mutex mutex;
    std::deque<Task> tasks;
    std::vector<std::shared_ptr<CallState>> waiting;  // callers of `call` not yet answered
    bool closed = false;
    std::thread::id main_thread;
};

}  // namespace tumbleby::platform
