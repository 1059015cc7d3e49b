#include "platform/main_queue.h"

#include <exception>
#include <memory>

#include "base/log.h"

namespace tumbleby::platform {

namespace {

// What a waiting caller and the main thread share for one `call`.
struct CallState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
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
    if (was_empty && wake) wake();
}

Status MainQueue::call(Task task, std::chrono::milliseconds timeout) {
    if (on_main_thread()) {
        run_guarded(task);
        return {};
    }
    auto state = std::make_shared<CallState>();
    {
        std::lock_guard lock(mutex);
        if (closed) return make_error("the main loop has ended");
    }
    post([state, task = std::move(task)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) return;
            state->started = true;
        }
        run_guarded(task);
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, timeout, [&] { return state->done; })) return {};
    if (!state->started) {
        state->abandoned = true;
        return make_error("the main thread did not answer in time");
    }
    state->changed.wait(lock, [&] { return state->done; });
    return {};
}

size_t MainQueue::run_pending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(tasks);
    }
    for (const Task& task : batch) run_guarded(task);
    return batch.size();
}

void MainQueue::close() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex);
        closed = true;
        dropped.swap(tasks);
    }
}

size_t MainQueue::pending() const {
    std::lock_guard lock(mutex);
    return tasks.size();
}

}  // namespace tumbleby::platform
