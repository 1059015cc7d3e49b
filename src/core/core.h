// The one shared state of the running program: `Core` with its `CoreState`, the locks that
// guard them and the four flags the fast loops read without locking.
//
// Lock order, where locks nest: stage_sync, then state. The analytics
// queue, the social state, the save-request sender and the cursor-thread slot are leaf locks:
// while one of them is held no other lock of Core is taken. The state lock is held only while
// state is read or changed: events are emitted and saves requested after it is released.
//
// A lock whose previous holder threw while holding it is used all the same (std::mutex has
// no poisoning): such a failure does not make the data unusable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json/value.h"
#include "birthdays/celebration.h"
#include "reminders/runtime.h"
#include "store/loading.h"
#include "store/save_requests.h"
#include "store/store_key.h"
#include "store/store_writer.h"
#include "types/app_settings.h"
#include "types/friend_birthdays.h"
#include "types/pals_state.h"
#include "types/overlays.h"
#include "types/reminders.h"
#include "types/stored_records.h"
#include "types/update_state.h"

namespace tumbleby {

// An event for the library page that waits until the page listens.
struct LibraryEvent {
    std::string event;
    std::string payload;  // compact JSON
};

// One display as the desktop reports it ("display-" and the screen number).
struct DisplayInfo {
    std::string id;
    std::string name;
    bool primary = false;
    double x = 0, y = 0, width = 0, height = 0;                  // frame
    double work_x = 0, work_y = 0, work_width = 0, work_height = 0;  // work area
    double scale_factor = 1.0;
};

// The automatic-hiding reasons, in priority order.
enum class AutoHideReason { meeting, projecting, fullscreen };

struct AutoHideState {
    std::vector<AutoHideReason> active;
    std::vector<AutoHideReason> overridden;
};

// When a placed character was placed (or loaded) in this run, and whether its use was reported.
struct PlacedSince {
    MonoTime at;
    bool reported = false;
};

// The mutable application data, touched only under Core's state lock.
struct CoreState {
    OverlaysFile overlays;  // mode, allPaused and the placed characters
    AppSettings settings;
    FeatureFlags flags;
    InstallFile install;
    bool first_run = false;
    AccountState account;
    std::uint64_t account_rev = 0;
    std::vector<LocalAsset> library;
    RemindersFile reminders;
    ReminderRuntime reminder_runtime;  // never stored
    AnnouncementsFile announcements;
    BirthdayFile birthday;
    FriendBirthdayState friend_birthdays;  // never stored
    std::vector<Announcement> announcement_list;  // the service's last list, never stored
    BirthdayCelebration celebration;              // never stored
    bool manual_hidden = false;
    bool auto_hidden = false;
    AutoHideState auto_hide;
    std::vector<DisplayInfo> displays;
    std::vector<std::string> shortcut_errors;
    bool library_ready = false;
    std::vector<LibraryEvent> library_pending;
    // Bumped whenever the library page stops listening (a load starts, its web process ends),
    // so a readiness delay started for the page before it does not mark the next one ready.
    std::uint64_t library_page_generation = 0;
    bool library_page_loaded = false;  // a load finished since the last reload after a crash
    UpdateState update;
    std::map<std::string, PlacedSince> added_at;  // by overlay id
    std::optional<MonoTime> context_menu_opened;
    // No compositing manager runs, so no stage window could be transparent and none is made.
    bool compositor_missing = false;
    // A stage page's web process kept ending and the page is no longer loaded again.
    bool stage_pages_failed = false;
};

// What analytics keeps between uploads; only the events are stored.
struct AnalyticsQueue {
    std::vector<json::Value> events;  // oldest first, at most kAnalyticsQueueLimit
    std::string session_id;           // this run's UUID v4
    std::chrono::seconds retry_delay{30};
    std::optional<MonoTime> next_attempt;
};

inline constexpr std::size_t kAnalyticsQueueLimit = 1000;

// A held lock together with the data it guards.
template <typename T>
class Guarded {
public:
    Guarded(std::mutex& mutex, T& data) : lock(mutex), data(data) {}
    T* operator->() { return &data; }
    T& operator*() { return data; }

private:
    std::unique_lock<std::mutex> lock;
    T& data;
};

class Core final : public store::StoreSource {
public:
    // Adopts what the stores loaded; the session starts now.
    Core(store::LoadedState loaded, MonoTime session_start);

    const std::filesystem::path& data_dir() const { return dir; }
    const std::string& app_version() const { return version; }
    MonoTime session_start() const { return started; }

    // The locks, each through one helper so the order above stays visible at the call.
    Guarded<CoreState> lock_state() { return {state_mutex, state}; }
    Guarded<AnalyticsQueue> lock_analytics() { return {analytics_mutex, analytics}; }
    // Never held together with the state lock.
    Guarded<PalsState> lock_pals_state() { return {pals_mutex, pals}; }
    std::unique_lock<std::mutex> lock_stage_sync() { return std::unique_lock(stage_sync_mutex); }

    // Posts the key to the save worker; never waits.
    void request_save(store::StoreKey key);
    // save_store and flush_all_stores: on the caller's thread, with no lock of Core held.
    void save_store(store::StoreKey key) { writer->save(*this, key); }
    void flush_all_stores() { writer->flush_all(*this); }
    bool token_kept_in_file() const { return writer->token_kept_in_file(); }
    // See StoreWriter::on_lost_save; set by set-up before the save worker starts.
    void on_lost_save(store::StoreWriter::LostSaveNotice notice) { writer->on_lost_save(std::move(notice)); }

    // The store writer's copy of one record, under the lock that guards it.
    store::StoreRecord copy_record(store::StoreKey key) override;

    // The cursor thread's wake-up, stored once that thread has started.
    void set_cursor_wake(std::function<void()> wake);
    void wake_cursor_loop();

    std::atomic<bool> edit{true};
    std::atomic<bool> hidden{false};
    std::atomic<bool> dragging{false};
    std::atomic<bool> quitting{false};

private:
    std::filesystem::path dir;
    std::string version;
    MonoTime started;

    std::mutex stage_sync_mutex;
    std::mutex state_mutex;
    CoreState state;
    std::mutex analytics_mutex;
    AnalyticsQueue analytics;
    std::mutex pals_mutex;
    PalsState pals;
    std::mutex save_mutex;
    store::SaveSender sender;
    std::unique_ptr<store::StoreWriter> writer;
    std::mutex cursor_mutex;
    std::function<void()> cursor_wake;
};

}  // namespace tumbleby
