// Long-lived threads with names ("tumbleby-saver", "tumbleby-housekeeping", ...).
//
// Linux keeps at most 15 bytes of a thread's name (pthread_setname_np fails with ERANGE beyond
// that). The kernel therefore gets the name cut to 15 bytes (never inside a UTF-8 sequence), so
// "tumbleby-housekeeping" shows as "tumbleby-housek" in ps and gdb, while the full name stays
// with the thread for the program's own diagnostics (current_thread_name()).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"

namespace tumbleby {

inline constexpr size_t kKernelThreadNameMax = 15;

// The name as the kernel keeps it.
std::string kernel_thread_name(std::string_view name);

class NamedThread {
public:
    NamedThread() = default;
    NamedThread(NamedThread&&) noexcept = default;
    NamedThread& operator=(NamedThread&& other) noexcept;
    ~NamedThread();  // joins

    const std::string& name() const { return full_name; }
    bool joinable() const { return thread.joinable(); }
    void join();

private:
    friend NamedThread spawn_named_thread(std::string name, std::function<void()> body);
    std::string full_name;
    std::thread thread;
};

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to end. Fails,
// without running `body`, when no such thread can be made. `body` must not throw: it runs
// under a C thread entry.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body);

// Starts `body` on a new thread named `name`. The thread is joined when the handle is
// destroyed, so the body must end on its own (watch the run time's shutdown).
NamedThread spawn_named_thread(std::string name, std::function<void()> body);

// The full name given to spawn_named_thread, or "" on any other thread.
std::string_view current_thread_name();

}  // namespace tumbleby
