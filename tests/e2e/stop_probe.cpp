// A library the start-up stop check (startup_stop.sh) preloads into the real program: it sends
// the program a SIGTERM the moment the program logs a line containing $TUMBLEBY_STOP_AT, and
// writes "stop-probe: SIGTERM at WALL_NS" (CLOCK_REALTIME) to standard error.
//
// When a thread other than the main one logged the line, that thread is held until the event
// loop has ended, and the loop's end waits until the thread is on its way again: whatever main-
// thread work the step hands over next (creating a window) then reaches a loop that has
// already ended, the worst order a signal can fall into, and the order a plain signal from
// outside hits only by chance. A hold never lasts more than kLongestHold.
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

constexpr auto kLongestHold = std::chrono::seconds(20);

// Plain data: set by the constructor below, which may run before dynamic initialisers.
const char* stop_at = nullptr;
std::mutex mutex;
std::condition_variable changed;
bool fired = false;
bool holding = false;   // a thread is held until the loop ends
bool loop_ended = false;
bool released = false;  // the held thread is on its way again

using WriteFn = ssize_t (*)(int, const void*, size_t);
using GtkMainFn = void (*)();

WriteFn real_write() {
    static const auto next = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return next;
}

bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

long long wall_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void stop_now() {
    char text[96];
    const int size = std::snprintf(text, sizeof text, "stop-probe: SIGTERM at %lld\n", wall_ns());
    [[maybe_unused]] const ssize_t written = real_write()(STDERR_FILENO, text, static_cast<size_t>(size));
    ::kill(::getpid(), SIGTERM);
}

// The web processes the program starts must not load the probe.
__attribute__((constructor)) void read_settings() {
    if (const char* text = std::getenv("TUMBLEBY_STOP_AT")) stop_at = ::strdup(text);
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("TUMBLEBY_STOP_AT");
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const ssize_t written = real_write()(fd, data, size);
    if (fd != STDERR_FILENO || stop_at == nullptr || written <= 0) return written;
    const std::string_view text(static_cast<const char*>(data), static_cast<size_t>(written));
    if (text.find(stop_at) == std::string_view::npos) return written;
    std::unique_lock lock(mutex);
    if (fired) return written;
    fired = true;
    holding = !on_main_thread();
    stop_now();
    if (!holding) return written;
    changed.wait_for(lock, kLongestHold, [] { return loop_ended; });
    released = true;
    changed.notify_all();
    return written;
}

extern "C" void gtk_main() {
    static const auto next = reinterpret_cast<GtkMainFn>(dlsym(RTLD_NEXT, "gtk_main"));
    next();
    std::unique_lock lock(mutex);
    loop_ended = true;
    changed.notify_all();
    if (holding) changed.wait_for(lock, kLongestHold, [] { return released; });
}
