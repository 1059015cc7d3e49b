/*
 * Starts threads and waits for them to end. A spawned thread first stores its full name in a
 * thread-local, then hands the kernel the cut form, then runs its body; the returned handle owns
 * it. run_on_thread_with_stack uses pthreads directly, because std::thread has no way to set a
 * stack size.
 */
#include "base/named_thread.h"

#include "base/text.h"

#include <fmt/format.h>
#include <pthread.h>

namespace tumbleby {

namespace {

thread_local std::string this_thread_name;

}  // namespace

std::string kernel_thread_name(std::string_view name) {
    size_t end = 0;
    while (end < name.size()) {
        const size_t length = utf8_sequence_length(name, end);
        // An invalid byte counts as one, so the loop moves on. With 14 bytes taken, a two-byte
        // character would end at 16 and is left out whole.
        const size_t next = end + (length == 0 ? 1 : length);
        if (next > kKernelThreadNameMax) break;
        end = next;
    }
    return std::string(name.substr(0, end));
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread terminates the program, so the old thread is
        // waited for first and the assignment can block.
        join();
        full_name = std::move(other.full_name);
        thread = std::move(other.thread);
    }
    return *this;
}

NamedThread::~NamedThread() { join(); }

void NamedThread::join() {
    if (thread.joinable()) thread.join();
}

NamedThread spawn_named_thread(std::string name, std::function<void()> body) {
    NamedThread handle;
    handle.full_name = name;
    handle.thread = std::thread([name = std::move(name), body = std::move(body)] {
        this_thread_name = name;
        pthread_setname_np(pthread_self(), kernel_thread_name(name).c_str());
        body();
    });
    return handle;
}

std::string_view current_thread_name() { return this_thread_name; }

Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return make_error("unable to create thread attributes");
    const std::string failure = fmt::format("unable to create thread with {}MiB stack", stack_bytes >> 20);
    pthread_t thread;
    int made = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (made == 0) {
        // The thread gets the address of the parameter `body`, which stays alive because this
        // function joins before returning.
        made = pthread_create(
            &thread, &attributes,
            [](void* raw) -> void* {
                (*static_cast<std::function<void()>*>(raw))();
                return nullptr;
            },
            &body);
    }
    pthread_attr_destroy(&attributes);
    if (made != 0) return make_error(failure);
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace tumbleby
