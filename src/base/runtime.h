// The run time: a small pool for asynchronous tasks, a larger pool for blocking work, timers on
// the injected clock and sleeps that end when the program stops. The program owns one Runtime;
// nothing here is global.
//
// Lock order: timer_mutex, then sleep_mutex; a pool's mutex is never held with either. No lock
// is held while a task, a timer or a sleeper's wake-up runs.
#pragma once

#include "base/clock.h"
#include "base/named_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tumbleby {

struct RuntimeOptions {
    size_t task_threads = 2;
    size_t blocking_threads = 8;
};

// A fixed set of threads taking work from one queue in order.
class WorkerPool {
public:
    WorkerPool(std::string thread_name, size_t threads);
    ~WorkerPool();  // stop()

    // False (and the work is dropped) once the pool is stopping.
    bool post(std::function<void()> work);
    // Runs what is queued, then ends and joins the threads. Work posted meanwhile is dropped.
    void stop();

private:
    void work_loop();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<NamedThread> threads;
};

// A timer from Runtime::after. Dropping the handle does not cancel it.
class Timer {
public:
    Timer() = default;
    // True when the timer had not fired yet and now never will.
    bool cancel();

private:
    friend class Runtime;
    struct State;
    explicit Timer(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};

class Runtime final : private ClockListener {
public:
    explicit Runtime(const Clock& clock, RuntimeOptions options = {});
    ~Runtime() override;  // shutdown()

    const Clock& clock() const { return clock_ref; }

    // Runs `fn` on the task pool. The future holds its value or exception; after shutdown the
    // work is dropped and the future reports std::future_errc::broken_promise.
    template <typename F>
    std::future<std::invoke_result_t<F>> spawn(F fn) {
        return submit(tasks, std::move(fn));
    }

    // Runs `fn` on the blocking pool: file work, long computations, bodies that wait.
    template <typename F>
    std::future<std::invoke_result_t<F>> spawn_blocking(F fn) {
        return submit(blocking, std::move(fn));
    }

    // Calls `fn` once the monotonic clock has moved on by `delay`. With a running clock it runs
    // on the run time's timer thread; with a manual clock, in the thread that moves the clock.
    // Either way it should be short (spawn longer work). Pending timers are dropped at shutdown.
    Timer after(Duration delay, std::function<void()> fn);

    // Waits `delay` on the clock. False when the run time is shutting down, at once or when
    // shutdown comes during the wait; true when the time has passed. With a manual clock the
    // wait ends when another thread moves the clock far enough.
    bool sleep_for(Duration delay);

    // Waits `delay` on the clock or until `done()` holds, whichever comes first. `done` is
    // looked at under the sleep lock at the start and whenever wake_sleepers() is called, so
    // whatever makes it true calls wake_sleepers() afterwards. False when the run time is
    // shutting down, true otherwise (the caller asks `done` again to tell the two apart).
    // Duration::max() waits without a time limit.
    bool sleep_until(Duration delay, const std::function<bool()>& done);
    // Makes every sleep_until look at its condition again.
    void wake_sleepers();

    // Stops the timers, wakes every sleeper, lets the pools finish what is queued and joins
    // them. Idempotent; must not be called from a pool thread or a timer, which it joins.
    void shutdown();
    bool shutting_down() const { return stopping.load(); }

    // For tests with a manual clock: waits (real time, at most `timeout`) until at least
    // `count` timers are pending, e.g. until another thread has started a sleep.
    bool wait_for_pending_timers(size_t count, std::chrono::milliseconds timeout);

private:
    template <typename F>
    static std::future<std::invoke_result_t<F>> submit(WorkerPool& pool, F fn) {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        pool.post([task] { (*task)(); });
        return result;
    }

    void clock_moved() override;
    void fire_due_timers();
    void timer_loop();
    size_t pending_timer_count_locked() const;

    const Clock& clock_ref;
    std::atomic<bool> stopping{false};
    std::mutex shutdown_mutex;

    mutable std::mutex timer_mutex;
    std::condition_variable timers_changed;
    std::map<std::pair<MonoTime, uint64_t>, std::shared_ptr<Timer::State>> timers;
    uint64_t next_timer_id = 0;
    NamedThread timer_thread;

    std::mutex sleep_mutex;
    std::condition_variable sleepers;

    WorkerPool tasks;
    WorkerPool blocking;
};

}  // namespace tumbleby
