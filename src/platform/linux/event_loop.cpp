/*
 * Runs GTK's main loop and, through a queue, the tasks posted to it: each wake of the queue adds
 * an idle source whose drain runs what is pending. An exit request first passes decide_exit; an
 * accepted code is kept in exit_code, and run() then tells the handler of the exit before it
 * closes the queue.
 */
#include "platform/linux/event_loop.h"

#include <gtk/gtk.h>

namespace tumbleby::platform::linux_desktop {

GtkEventLoop::GtkEventLoop()
    : queue([this] {
          // The default context is thread-safe to attach to; one idle source drains a batch.
          g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain, this, nullptr);
      }) {}

GtkEventLoop::~GtkEventLoop() {
    // Idle sources still waiting hold this pointer, and g_idle_remove_by_data removes one per
    // call, hence the loop.
    queue.close();
    while (g_idle_remove_by_data(this)) {
    }
}

int GtkEventLoop::drain(void* self) {
    static_cast<GtkEventLoop*>(self)->queue.run_pending();
    return G_SOURCE_REMOVE;
}

void GtkEventLoop::post_main(Task task) { queue.post(std::move(task)); }

Status GtkEventLoop::call_main(Task task, std::chrono::milliseconds timeout) { return queue.call(std::move(task), timeout); }

bool GtkEventLoop::on_main_thread() const { return queue.on_main_thread(); }

void GtkEventLoop::set_run_event_handler(RunEventHandler handler) { this->handler = std::move(handler); }

void GtkEventLoop::request_exit(int code) {
    post_main([this, code] { raise_exit_request(code); });
}

void GtkEventLoop::raise_exit_request(std::optional<int> code) {
    if (exit_code) return;  // already ending
    const auto decided = decide_exit(handler, code);
    if (!decided) return;
    exit_code = decided;
    // An exit accepted before run() has no loop to quit; run() then finds exit_code set and skips
    // gtk_main.
    if (running) gtk_main_quit();
}

void GtkEventLoop::raise_reopen() {
    RunEvent event{RunEventKind::reopen, std::nullopt};
    if (handler) handler(event);
}

int GtkEventLoop::run() {
    queue.bind_to_current_thread();
    if (!exit_code) {
        running = true;
        gtk_main();
        running = false;
    }
    RunEvent event{RunEventKind::exit, exit_code.value_or(0)};
    if (handler) handler(event);
    queue.close();
    return exit_code.value_or(0);
}

}  // namespace tumbleby::platform::linux_desktop
