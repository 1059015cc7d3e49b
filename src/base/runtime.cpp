/*
 * Runs posted work on two pools and fires timers from a map ordered by deadline. Due timers are
 * taken by timer_loop on its own thread or, with a manual clock, by clock_moved in the thread that
 * moves it. A sleep with a time limit is a timer that sets a flag and wakes the sleeper. Shutdown
 * must wake sleepers before it stops the pools, since a pool task may itself be asleep and joining
 * its thread would then hang.
 */
#include "base/runtime.h"

#include "base/log.h"

#include <exception>

namespace tumbleby {

// Shared by the timer map and the Timer handles. Firing, cancelling and shutdown all go through
// take(), so whichever comes first gets the function and the others get an empty one. A cancelled
// timer's entry stays in the map until its deadline and then runs nothing.
struct Timer::State {
    std::mutex mutex;
    std::function<void()> fn;
    bool done = false;

    // The function to run, once; empty when cancelled or already taken.
    std::function<void()> take() {
        std::lock_guard lock(mutex);
        if (done) return {};
        done = true;
        return std::move(fn);
    }
    bool pending() {
        std::lock_guard lock(mutex);
        return !done;
    }
};

bool Timer::cancel() {
    if (!state) return false;
    // Holding the function here destroys its captures after take() has released the lock.
    std::function<void()> dropped = state->take();
    return static_cast<bool>(dropped);
}

WorkerPool::WorkerPool(std::string thread_name, size_t count) {
    threads.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A thread may start working before this constructor ends; the members it uses are
        // declared before `threads` and so already exist.
        threads.push_back(spawn_named_thread(thread_name, [this] { work_loop(); }));
    }
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return false;
        queue.push_back(std::move(work));
    }
    wake.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Joining skips threads that are already joined, so the destructor may call this again after
    // an explicit stop.
    for (NamedThread& thread : threads) thread.join();
}

void WorkerPool::work_loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // The wait ends with an empty queue only when stopping, so queued work is finished
            // before the thread leaves.
            if (queue.empty()) return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        // An exception leaving a thread's body would end the program. Work from spawn keeps its
        // exception in the future and does not arrive here.
        try {
            work();
        } catch (const std::exception& error) {
            log("task failed: {}", error.what());
        } catch (...) {
            log("task failed");
        }
    }
}

Runtime::Runtime(const Clock& clock, RuntimeOptions options)
    : clock_ref(clock),
      tasks("tumbleby-task", options.task_threads),
      blocking("tumbleby-block", options.blocking_threads) {
    if (clock.is_manual()) {
        clock.add_listener(this);
    } else {
        timer_thread = spawn_named_thread("tumbleby-timers", [this] { timer_loop(); });
    }
}

Runtime::~Runtime() { shutdown(); }

Timer Runtime::after(Duration delay, std::function<void()> fn) {
    auto state = std::make_shared<Timer::State>();
    state->fn = std::move(fn);
    {
        std::lock_guard lock(timer_mutex);
        if (stopping) {
            state->done = true;
            state->fn = nullptr;
            return Timer(state);
        }
        // The id breaks ties: two timers with the same deadline are both kept, and the one made
        // first fires first.
        timers.emplace(std::make_pair(clock_ref.monotonic_now() + delay, next_timer_id++), state);
    }
    // The new timer may be due before the one the timer thread is waiting for, so that thread must
    // look again.
    timers_changed.notify_all();
    return Timer(state);
}

bool Runtime::sleep_for(Duration delay) {
    if (stopping) return false;
    if (delay <= Duration::zero()) return true;
    // Shared with the callback, which may still be running when shutdown has already ended this
    // sleep.
    auto passed = std::make_shared<bool>(false);  // guarded by sleep_mutex
    Timer timer = after(delay, [this, passed] {
        {
            std::lock_guard lock(sleep_mutex);
            *passed = true;
        }
        sleepers.notify_all();
    });
    {
        std::unique_lock lock(sleep_mutex);
        sleepers.wait(lock, [&] { return *passed || stopping; });
    }
    timer.cancel();
    return !stopping;
}

bool Runtime::sleep_until(Duration delay, const std::function<bool()>& done) {
    if (stopping) return false;
    // A delay of zero or less counts as passed: no timer is made and the wait below ends without
    // calling `done`.
    auto passed = std::make_shared<bool>(delay <= Duration::zero());  // guarded by sleep_mutex
    Timer timer;
    // Duration::max() gets no timer, as adding it to the current time would overflow; only `done`
    // or shutdown ends that wait.
    if (!*passed && delay != Duration::max()) {
        timer = after(delay, [this, passed] {
            {
                std::lock_guard lock(sleep_mutex);
                *passed = true;
            }
            sleepers.notify_all();
        });
    }
    {
        std::unique_lock lock(sleep_mutex);
        sleepers.wait(lock, [&] { return *passed || stopping || done(); });
    }
    timer.cancel();
    return !stopping;
}

void Runtime::wake_sleepers() {
    {
        // Taking the lock orders this after any sleeper's look at its condition.
        std::lock_guard lock(sleep_mutex);
    }
    sleepers.notify_all();
}

void Runtime::shutdown() {
    // A second caller waits here for the first to finish, then finds no timers and no threads left
    // to join.
    std::lock_guard once(shutdown_mutex);
    if (clock_ref.is_manual()) clock_ref.remove_listener(this);
    std::map<std::pair<MonoTime, uint64_t>, std::shared_ptr<Timer::State>> dropped;
    {
        std::lock_guard lock(timer_mutex);
        stopping = true;
        // Swapped out so that the functions are destroyed without timer_mutex held.
        dropped.swap(timers);
    }
    timers_changed.notify_all();
    timer_thread.join();
    {
        // Taking the lock orders this after any sleeper's check of `stopping`.
        std::lock_guard lock(sleep_mutex);
    }
    sleepers.notify_all();
    for (auto& [key, state] : dropped) state->take();
    dropped.clear();
    tasks.stop();
    blocking.stop();
}

bool Runtime::wait_for_pending_timers(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(timer_mutex);
    return timers_changed.wait_for(lock, timeout, [&] { return pending_timer_count_locked() >= count; });
}

// The caller holds timer_mutex; each state's own mutex is taken inside it. Cancelled entries still
// in the map are not counted.
size_t Runtime::pending_timer_count_locked() const {
    size_t count = 0;
    for (const auto& [key, state] : timers) count += state->pending() ? 1 : 0;
    return count;
}

void Runtime::clock_moved() { fire_due_timers(); }

// The lock is released before each function runs and the clock is read again each round, so a
// function may add timers, and one that is already due fires in this same call.
void Runtime::fire_due_timers() {
    for (;;) {
        std::shared_ptr<Timer::State> state;
        {
            std::lock_guard lock(timer_mutex);
            if (timers.empty() || timers.begin()->first.first > clock_ref.monotonic_now()) return;
            state = std::move(timers.begin()->second);
            timers.erase(timers.begin());
        }
        timers_changed.notify_all();
        if (auto fn = state->take()) fn();
    }
}

void Runtime::timer_loop() {
    std::unique_lock lock(timer_mutex);
    while (!stopping) {
        if (timers.empty()) {
            timers_changed.wait(lock);
            continue;
        }
        const MonoTime deadline = timers.begin()->first.first;
        if (clock_ref.monotonic_now() < deadline) {
            // This may return early, for an earlier timer, shutdown or no reason at all, so the
            // loop starts over and reads the first entry again.
            timers_changed.wait_until(lock, deadline);
            continue;
        }
        std::shared_ptr<Timer::State> state = std::move(timers.begin()->second);
        timers.erase(timers.begin());
        // The function may call after(), which takes timer_mutex and would deadlock if it were
        // still held.
        lock.unlock();
        timers_changed.notify_all();
        if (auto fn = state->take()) fn();
        lock.lock();
    }
}

}  // namespace tumbleby
