/*
 * Takes over the loaded records and then serves them to the rest of the program through locks. The
 * constructor moves the records into the state and the analytics queue and derives the edit flag
 * and the placement times from them. Later, request_save only posts a key; the data itself is read
 * by copy_record when the writer asks for it, so a save holds the values of that moment.
 */
#include "core/core.h"

namespace tumbleby {

namespace {

// Moves out every record except the analytics events, which have a lock of their own and are moved
// by the constructor's body.
CoreState adopt(store::PersistentRecords& records, bool first_run) {
    CoreState state;
    state.overlays = std::move(records.overlays);
    state.settings = std::move(records.settings);
    state.flags = std::move(records.flags);
    state.install = std::move(records.install);
    state.first_run = first_run;
    state.account = std::move(records.account);
    state.library = std::move(records.library);
    state.reminders = std::move(records.reminders);
    state.announcements = std::move(records.announcements);
    state.birthday = std::move(records.birthday);
    return state;
}

}  // namespace

Core::Core(store::LoadedState loaded, MonoTime session_start)
    : dir(loaded.data_dir),
      version(loaded.app_version),
      started(session_start),
      state(adopt(loaded.records, loaded.first_run)),
      sender(std::move(loaded.save_channel.sender)),
      writer(std::move(loaded.writer)) {
    analytics.events = std::move(loaded.records.analytics);
    analytics.session_id = loaded.analytics_session_id;
    edit = state.overlays.mode == "edit";
    // Characters loaded from the store count as placed at the start of this session and not yet
    // reported.
    for (const auto& overlay : state.overlays.overlays) state.added_at[overlay.id] = {session_start, false};
}

void Core::request_save(store::StoreKey key) {
    const std::lock_guard lock(save_mutex);
    sender.request_save(key);
}

store::StoreRecord Core::copy_record(store::StoreKey key) {
    using store::StoreKey;
    // Handled before the state lock is taken, because the queue has its own lock and the two must
    // not nest.
    if (key == StoreKey::analytics) {
        auto queue = lock_analytics();
        return queue->events;
    }
    auto locked = lock_state();
    switch (key) {
        case StoreKey::overlays: return locked->overlays;
        case StoreKey::settings: return locked->settings;
        // Account and install id are copied under one hold of the lock, so the pair belongs to the
        // same moment.
        case StoreKey::account: return store::AccountCopy{locked->account, locked->install.install_id};
        case StoreKey::install: return locked->install;
        case StoreKey::library: return locked->library;
        case StoreKey::flags: return locked->flags;
        case StoreKey::reminders: return locked->reminders;
        case StoreKey::announcements: return locked->announcements;
        case StoreKey::birthday: return locked->birthday;
        case StoreKey::analytics: break;
    }
    return locked->birthday;
}

void Core::set_cursor_wake(std::function<void()> wake) {
    const std::lock_guard lock(cursor_mutex);
    cursor_wake = std::move(wake);
}

// The callback runs with cursor_mutex held, so it must not call this method or set_cursor_wake,
// which would lock the same mutex again.
void Core::wake_cursor_loop() {
    const std::lock_guard lock(cursor_mutex);
    if (cursor_wake) cursor_wake();
}

}  // namespace tumbleby
