/*
 * Checks when timers fire, how sleeps end, how the two worker pools run tasks, what shutdown does
 * with them and how threads are named. With a FakeClock, advance() runs the due timers in the
 * calling thread, so most timer tests need no waiting or locking. Tests that sleep on a worker
 * must first wait until the sleep has registered its timer, and only then move the clock. Results
 * come back through futures, and the waits are mostly bounded by kPatience.
 */
#include "base/runtime.h"

#include "base/fake_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tumbleby;
using namespace std::chrono_literals;

namespace {

// Bounded waits on events: long enough never to fail on a loaded machine, short enough that a
// hang shows as a failure rather than a CI timeout.
constexpr auto kPatience = 10s;

// The runtime keeps using the clock, so the clock is declared first and destroyed last.
struct FakeRuntime {
    FakeClock clock;
    // Two workers serve spawn and four serve spawn_blocking; the pool tests below count on these
    // numbers.
    Runtime runtime{clock, RuntimeOptions{2, 4}};
};

TEST(ThreadWithStack, RunsTheBodyOnTheGivenStackOrSaysWhyNot) {
    struct Case {
        std::size_t stack_bytes;
        std::optional<std::string> error;
    };
    // 1 << 50 bytes divided by 1 << 20 gives the 1073741824 MiB in the message.
    const Case cases[] = {
        {std::size_t{8} << 20, std::nullopt},
        // No machine maps a stack of a petabyte.
        {std::size_t{1} << 50, "unable to create thread with 1073741824MiB stack"},
    };
    for (const Case& c : cases) {
        bool ran = false;
        // ran is a plain bool read right after the call, which works because the call returns only
        // when the body has finished.
        const Status made = run_on_thread_with_stack(c.stack_bytes, [&] { ran = true; });
        EXPECT_EQ(made ? std::nullopt : std::optional(made.error()), c.error);
        // A thread that could not be created must not run the body in some other way, such as on
        // the caller's own stack.
        EXPECT_EQ(ran, !c.error);
    }
}

}  // namespace

TEST(RuntimeTimers, FakeClockFiresTimersInTheMovingThreadInDeadlineOrder) {
    FakeRuntime f;
    std::vector<std::string> fired;
    const auto mover = std::this_thread::get_id();
    std::thread::id fired_on;
    // The returned handle is dropped here and the timer still fires, so a Timer's end does not
    // cancel it.
    f.runtime.after(5s, [&] {
        fired.push_back("5s");
        fired_on = std::this_thread::get_id();
    });
    f.runtime.after(2s, [&] { fired.push_back("2s"); });
    f.runtime.after(2s, [&] { fired.push_back("2s again"); });
    Timer cancelled = f.runtime.after(3s, [&] { fired.push_back("cancelled"); });

    // One millisecond short of the first deadline.
    f.clock.advance(1999ms);
    EXPECT_TRUE(fired.empty());
    // The first cancel stops the timer and says so; the second finds nothing left to stop.
    EXPECT_TRUE(cancelled.cancel());
    EXPECT_FALSE(cancelled.cancel());
    // At exactly 2 s a timer is due, and timers with equal deadlines fire in the order they were
    // scheduled.
    f.clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"2s", "2s again"}));
    // The clock is now at 4999 ms, so the 5 s timer still waits.
    f.clock.advance(2999ms);
    EXPECT_EQ(fired.size(), 2u);
    f.clock.advance(1h);
    EXPECT_EQ(fired, (std::vector<std::string>{"2s", "2s again", "5s"}));
    EXPECT_EQ(fired_on, mover);
}

TEST(RuntimeTimers, OnlyTheMonotonicClockCounts) {
    FakeRuntime f;
    int fired = 0;
    Timer timer = f.runtime.after(10s, [&] { ++fired; });
    // Neither an hour of suspend nor a wall clock set a day ahead brings the 10 s timer closer.
    f.clock.suspend(1h);
    f.clock.set_wall(f.clock.wall_now() + 24h);
    EXPECT_EQ(fired, 0);
    f.clock.advance(10s);
    EXPECT_EQ(fired, 1);
    // A timer that has fired can no longer be cancelled.
    EXPECT_FALSE(timer.cancel());
}

TEST(RuntimeTimers, ATimerCanScheduleTheNextOne) {
    FakeRuntime f;
    int ticks = 0;
    // A std::function, because the body has to name itself to schedule the next tick.
    std::function<void()> tick = [&] {
        ++ticks;
        f.runtime.after(1s, tick);
    };
    f.runtime.after(1s, tick);
    f.clock.advance(1s);
    EXPECT_EQ(ticks, 1);
    f.clock.advance(1s);
    f.clock.advance(1s);
    EXPECT_EQ(ticks, 3);
    // A timer that comes due within the same move fires in that move.
    int chained = 0;
    // The repeating tick is still pending and fires during this move too, so the chained timer has
    // its own counter.
    f.runtime.after(1s, [&] { f.runtime.after(0s, [&] { ++chained; }); });
    f.clock.advance(10s);
    EXPECT_EQ(chained, 1);
}

TEST(RuntimeTimers, RealClockFiresOnTheTimerThread) {
    const SystemClock clock;
    Runtime runtime(clock, RuntimeOptions{1, 1});
    std::promise<std::string> fired;
    runtime.after(1ms, [&] { fired.set_value(std::string(current_thread_name())); });
    // The timer may have fired already; the promise keeps the value until the future is taken.
    auto result = fired.get_future();
    ASSERT_EQ(result.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(result.get(), "tumbleby-timers");
}

TEST(RuntimeSleep, FakeClockEndsASleepWithoutRealWaiting) {
    FakeRuntime f;
    auto slept = f.runtime.spawn_blocking([&] { return f.runtime.sleep_for(30s); });
    // Without this wait the clock could move before the sleep has set its deadline. A sleep begun
    // at 29 s would end at 59 s, and the test would time out.
    ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, kPatience));
    f.clock.advance(29s);
    EXPECT_EQ(slept.wait_for(0s), std::future_status::timeout);
    f.clock.advance(1s);
    ASSERT_EQ(slept.wait_for(kPatience), std::future_status::ready);
    // True means the full time has passed; a sleep ended by shutdown returns false.
    EXPECT_TRUE(slept.get());
}

TEST(RuntimeSleep, AConditionalSleepEndsOnItsConditionItsTimeOrTheShutdown) {
    FakeRuntime f;
    std::atomic<bool> done{false};
    const auto sleep = [&](Duration delay) {
        // delay is captured by value because the task may run after this helper has returned; f
        // and done outlive it.
        return f.runtime.spawn_blocking([&f, &done, delay] { return f.runtime.sleep_until(delay, [&] { return done.load(); }); });
    };

    // The condition, told through wake_sleepers, ends it long before its time.
    auto woken = sleep(30s);
    ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, kPatience));
    // The condition must be true before the wake-up, otherwise the sleeper finds it false and goes
    // on sleeping.
    done = true;
    f.runtime.wake_sleepers();
    ASSERT_EQ(woken.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(woken.get());
    EXPECT_FALSE(f.runtime.wait_for_pending_timers(1, 0ms)) << "its timer outlived the sleep";

    // Its time ends it while the condition stays false.
    done = false;
    auto timed = sleep(30s);
    ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, kPatience));
    f.clock.advance(30s);
    ASSERT_EQ(timed.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(timed.get());

    // Without a time limit there is no timer; the shutdown ends it with false.
    auto endless = sleep(Duration::max());
    f.runtime.wake_sleepers();
    // A wake-up with a false condition ends nothing, whether or not the sleeper had started by
    // then.
    EXPECT_EQ(endless.wait_for(0ms), std::future_status::timeout);
    EXPECT_FALSE(f.runtime.wait_for_pending_timers(1, 0ms));
    // Runs on a thread of its own so that the wait for it can be bounded.
    auto stopped = std::async(std::launch::async, [&] { f.runtime.shutdown(); });
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    ASSERT_EQ(endless.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(endless.get());
}

TEST(RuntimeSleep, ShutdownWakesEverySleeperAtOnce) {
    const SystemClock clock;
    auto runtime = std::make_unique<Runtime>(clock, RuntimeOptions{2, 4});
    std::vector<std::future<bool>> sleepers;
    for (int i = 0; i < 4; ++i) sleepers.push_back(runtime->spawn_blocking([&] { return runtime->sleep_for(24h); }));
    std::promise<bool> named_result;
    NamedThread named = spawn_named_thread("tumbleby-saver", [&] { named_result.set_value(runtime->sleep_for(24h)); });
    // Four sleepers fill the blocking pool and the fifth is on a thread outside it; all five must
    // be asleep before the shutdown begins.
    ASSERT_TRUE(runtime->wait_for_pending_timers(5, kPatience));

    auto stopped = std::async(std::launch::async, [&] { runtime->shutdown(); });
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready) << "shutdown left a sleeper waiting";
    for (auto& sleeper : sleepers) {
        ASSERT_EQ(sleeper.wait_for(kPatience), std::future_status::ready);
        EXPECT_FALSE(sleeper.get());
    }
    auto named_future = named_result.get_future();
    ASSERT_EQ(named_future.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(named_future.get());
    EXPECT_TRUE(runtime->shutting_down());
    // After the shutdown a new sleep returns false instead of waiting.
    EXPECT_FALSE(runtime->sleep_for(1ns));
    named.join();
}

TEST(RuntimeTasks, SpawnedWorkAnswersThroughItsFuture) {
    FakeRuntime f;
    auto value = f.runtime.spawn([] { return 6 * 7; });
    auto name = f.runtime.spawn_blocking([] { return std::string(current_thread_name()); });
    // The body only throws, so the return type is spelled out to get a future of int.
    auto failure = f.runtime.spawn([]() -> int { throw std::runtime_error("Overlay not found"); });
    auto task_name = f.runtime.spawn([] { return std::string(current_thread_name()); });
    EXPECT_EQ(value.get(), 42);
    EXPECT_EQ(name.get(), "tumbleby-block");
    EXPECT_EQ(task_name.get(), "tumbleby-task");
    try {
        failure.get();
        FAIL() << "the exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Overlay not found");
    }
}

TEST(RuntimeTasks, BlockingPoolRunsItsWorkersSideBySideWithoutAThreadPerTask) {
    FakeRuntime f;  // 4 blocking workers
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    std::vector<std::future<bool>> side_by_side;
    for (int i = 0; i < 4; ++i) {
        // Each task waits until all four are running. With fewer workers the count would stay
        // below 4, and the waits would run out and return false.
        side_by_side.push_back(f.runtime.spawn_blocking([&] {
            std::unique_lock lock(mutex);
            ++running;
            changed.notify_all();
            // Waiting releases the mutex, which lets the other tasks in to raise the count.
            return changed.wait_for(lock, kPatience, [&] { return running == 4; });
        }));
    }
    for (auto& task : side_by_side) EXPECT_TRUE(task.get());

    std::set<std::thread::id> blocking_threads;
    std::set<std::thread::id> task_threads;
    std::vector<std::future<void>> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(f.runtime.spawn_blocking([&] {
            std::lock_guard lock(mutex);
            blocking_threads.insert(std::this_thread::get_id());
        }));
        many.push_back(f.runtime.spawn([&] {
            std::lock_guard lock(mutex);
            task_threads.insert(std::this_thread::get_id());
        }));
    }
    // Once every future is done, no task touches the sets any more, so they are read without the
    // lock.
    for (auto& task : many) task.get();
    // An upper bound only, since a quick worker may take many tasks and leave others idle.
    EXPECT_LE(blocking_threads.size(), 4u);
    EXPECT_LE(task_threads.size(), 2u);
}

TEST(RuntimeTasks, ShutdownFinishesQueuedWorkAndRefusesNewWork) {
    FakeRuntime f;
    std::atomic<int> done{0};
    std::vector<std::future<void>> queued;
    // Fifty tasks for four workers, so some are likely still queued when the shutdown starts; all
    // of them must run.
    for (int i = 0; i < 50; ++i) queued.push_back(f.runtime.spawn_blocking([&] { ++done; }));
    f.runtime.shutdown();
    EXPECT_EQ(done.load(), 50);
    // Refused work still yields a future, and its get() throws broken_promise instead of blocking
    // forever.
    auto late = f.runtime.spawn([] { return 1; });
    try {
        late.get();
        FAIL() << "work after shutdown ran";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
    int fired = 0;
    // A timer made after the shutdown is dead from the start: it does not fire, and cancel finds
    // nothing to stop.
    Timer timer = f.runtime.after(1s, [&] { ++fired; });
    f.clock.advance(1h);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer.cancel());
    // A second shutdown must simply return.
    f.runtime.shutdown();
}

TEST(NamedThreads, KernelKeepsFifteenBytesAndTheProgramTheFullName) {
    struct Case {
        const char* name;
        const char* kernel;
    };
    // Linux keeps 15 bytes and a terminating zero. "tumbleby-cursor" has exactly 15 and stays
    // whole, while "tumbleby-platforms" has 18 and loses its last three.
    const Case cases[] = {
        {"tumbleby-saver", "tumbleby-saver"},
        {"tumbleby-cursor", "tumbleby-cursor"},
        {"tumbleby-platforms", "tumbleby-platfo"},
        {"tumbleby-housekeeping", "tumbleby-housek"},
        {"tumbleby-cache-prune", "tumbleby-cache-"},
    };
    for (const auto& c : cases) {
        std::string seen_kernel;
        std::string seen_full;
        NamedThread thread = spawn_named_thread(c.name, [&] {
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen_kernel = buffer;
            seen_full = std::string(current_thread_name());
        });
        EXPECT_EQ(thread.name(), c.name);
        // The strings are written by the other thread, so they may be read only after the join.
        thread.join();
        EXPECT_EQ(seen_kernel, c.kernel);
        EXPECT_EQ(seen_full, c.name);
        EXPECT_EQ(kernel_thread_name(c.name), c.kernel);
    }
    // The test's own thread was not started by spawn_named_thread and has no recorded name.
    EXPECT_EQ(current_thread_name(), "");
}

TEST(NamedThreads, KernelNameNeverEndsInsideACharacter) {
    // 14 ASCII bytes and a two-byte letter: the letter does not fit whole and is left out.
    EXPECT_EQ(kernel_thread_name("tumbleby-kedi-\xC3\xA7"), "tumbleby-kedi-");
    // Twelve bytes and a two-byte letter make 14, so the letter fits whole.
    EXPECT_EQ(kernel_thread_name("tumbleby-ked\xC3\xA7"), "tumbleby-ked\xC3\xA7");
    EXPECT_EQ(kernel_thread_name(""), "");
}
