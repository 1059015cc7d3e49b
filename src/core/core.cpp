#include "core/core.h"

namespace tumbleby {

Core::Core(std::filesystem::path data_dir, std::string app_version, MonoTime session_start, CoreState initial,
           AnalyticsQueue analytics, store::SaveSender save_sender)
    : dir(std::move(data_dir)),
      version(std::move(app_version)),
      started(session_start),
      state(std::move(initial)),
      analytics(std::move(analytics)),
      sender(std::move(save_sender)) {
    edit = state.overlays.mode == "edit";
}

void Core::request_save(store::StoreKey key) {
    const std::lock_guard lock(save_mutex);
    sender.send(key);
}

void Core::set_cursor_wake(std::function<void()> wake) {
    const std::lock_guard lock(cursor_mutex);
    cursor_wake = std::move(wake);
}

void Core::wake_cursor_loop() {
    const std::lock_guard lock(cursor_mutex);
    if (cursor_wake) cursor_wake();
}

}  // namespace tumbleby
