/*
 * Runs queued tasks on the thread that pumps and keeps a log of the run events delivered. An exit
 * request becomes an ordinary task; once the handler lets it through, the exit code is set, the
 * exit event follows and run() stops.
 */
#include "platform/fake/event_loop.h"

namespace tumbleby::platform::fake {

FakeEventLoop::FakeEventLoop()
    : queue([this] {
          std::lock_guard lock(mutex);
          // The flag remembers work that arrives before run() starts to wait, when the
          // notification alone would be lost.
          has_work = true;
          work.notify_all();
      }) {}

void FakeEventLoop::post_main(Task task) { queue.post(std::move(task)); }

Status FakeEventLoop::call_main(Task task, std::chrono::milliseconds timeout) { return queue.call(std::move(task), timeout); }

bool FakeEventLoop::on_main_thread() const { return queue.on_main_thread(); }

void FakeEventLoop::set_run_event_handler(RunEventHandler handler) { this->handler = std::move(handler); }

void FakeEventLoop::request_exit(int code) {
    post_main([this, code] { raise_exit_request(code); });
}

size_t FakeEventLoop::pump() {
    size_t total = 0;
    while (const size_t ran = queue.run_pending()) total += ran;
    return total;
}

void FakeEventLoop::deliver(RunEvent& event) {
    if (handler) handler(event);
    std::lock_guard lock(mutex);
    // Logged after the handler, which runs without the lock, so the copy shows whether the exit
    // was prevented.
    log.push_back(event);
}

void FakeEventLoop::raise_exit_request(std::optional<int> code) {
    // After one request has gone through, later ones are dropped, so the exit event is delivered
    // once.
    if (ended_with) return;
    RunEvent request(RunEventKind::exit_requested, code);
    deliver(request);
    if (request.exit_prevented()) return;
    ended_with = code.value_or(0);
    RunEvent exit(RunEventKind::exit, ended_with);
    deliver(exit);
}

void FakeEventLoop::raise_reopen() {
    RunEvent event(RunEventKind::reopen);
    deliver(event);
}

int FakeEventLoop::run() {
    queue.bind_to_current_thread();
    while (!ended_with) {
        pump();
        // Without this check the loop would wait for work after the exit had already gone through.
        if (ended_with) break;
        std::unique_lock lock(mutex);
        work.wait(lock, [this] { return has_work; });
        has_work = false;
    }
    queue.close();
    return *ended_with;
}

std::vector<RunEvent> FakeEventLoop::delivered() const {
    std::lock_guard lock(mutex);
    return log;
}

}  // namespace tumbleby::platform::fake
