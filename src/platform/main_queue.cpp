/*
 * Hands tasks from other threads to one main thread. post only queues; call also waits, following
 * its task through a shared CallState; run_pending executes what has gathered. One mutex guards
 * the queue, the waiting calls and the bound thread, while each call has its own lock for its
 * progress. close refuses further tasks and releases callers whose task has not started.
 */
#include "platform/main_queue.h"

#include <exception>
#include <memory>

#include "base/log.h"

namespace tumbleby::platform {

// What a waiting caller, the main thread and `close` share for one `call`.
struct MainQueue::CallState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    bool released = false;  // the queue closed before the task started
};

namespace {

class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> at_exit) : at_exit(std::move(at_exit)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { at_exit(); }

private:
    std::function<void()> at_exit;
};

void run_guarded(const Task& task) {
    try {
        task();
    } catch (const std::exception& error) {
        log("main-thread task failed: {}", error.what());
    } catch (...) {
        log("main-thread task failed");
    }
}

}  // namespace

MainQueue::MainQueue(std::function<void()> wake) : wake(std::move(wake)), main_thread(std::this_thread::get_id()) {}

void MainQueue::bind_to_current_thread() {
    std::lock_guard lock(mutex);
    main_thread = std::this_thread::get_id();
}

bool MainQueue::on_main_thread() const {
    std::lock_guard lock(mutex);
    return main_thread == std::this_thread::get_id();
}

void MainQueue::post(Task task) {
    bool was_empty = false;
    {
        std::lock_guard lock(mutex);
        if (closed) return;
        was_empty = tasks.empty();
        tasks.push_back(std::move(task));
    }
    // Only the first task into an empty queue wakes the loop, since one run_pending takes them
    // all. The lock is already released, so wake may use the queue.
    if (was_empty && wake) wake();
}

Status MainQueue::call(Task task, std::chrono::milliseconds timeout) {
    // Waiting here would block the very thread that has to run the task, so it runs at once, ahead
    // of queued tasks and even after close.
    if (on_main_thread()) {
        run_guarded(task);
        return {};
    }
    auto state = std::make_shared<CallState>();
    bool was_empty = false;
    {
        std::lock_guard lock(mutex);
        if (closed) return make_error("the main loop has ended");
        waiting.push_back(state);
        was_empty = tasks.empty();
        tasks.push_back([state, task = std::move(task)] {
            {
                std::lock_guard lock(state->mutex);
                if (state->abandoned || state->released) return;
                state->started = true;
            }
            // An exception ends up in the log only; the caller still gets success.
            run_guarded(task);
            {
                std::lock_guard lock(state->mutex);
                state->done = true;
            }
            state->changed.notify_all();
        });
    }
    if (was_empty && wake) wake();
    // Declared before the state's lock, so it runs after that lock is released: the queue's
    // lock and a call's lock are never held together.
    const ScopeExit forget([this, &state] {
        std::lock_guard lock(mutex);
        std::erase(waiting, state);
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait_for(lock, timeout, [&] { return state->done || state->released; });
    if (state->done) return {};
    if (!state->started) {
        // Set under the state's lock, so the task cannot start later and touch variables its
        // caller no longer keeps alive.
        state->abandoned = true;
        return make_error(state->released ? "the main loop has ended" : "the main thread did not answer in time");
    }
    // A started task may be using the caller's variables, so it is waited out: with a timeout of
    // 100 ms, a task begun at 90 that takes 50 returns success at about 140.
    state->changed.wait(lock, [&] { return state->done; });
    return {};
}

size_t MainQueue::run_pending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex);
        // Tasks run unlocked and may post; what they add waits for the next batch, so a task that
        // reposts itself cannot keep this loop going.
        batch.swap(tasks);
    }
    for (const Task& task : batch) run_guarded(task);
    return batch.size();
}

void MainQueue::close() {
    std::deque<Task> dropped;
    std::vector<std::shared_ptr<CallState>> callers;
    {
        std::lock_guard lock(mutex);
        closed = true;
        // Tasks that run_pending has already taken are not in here: calls among them see
        // `released` and skip, while posted ones still run.
        dropped.swap(tasks);
        callers.swap(waiting);
    }
    // A caller whose task is running now (close called from within it) waits for its end.
    for (const auto& state : callers) {
        {
            std::lock_guard lock(state->mutex);
            if (!state->started) state->released = true;
        }
        state->changed.notify_all();
    }
}

size_t MainQueue::pending() const {
    std::lock_guard lock(mutex);
    return tasks.size();
}

}  // namespace tumbleby::platform
