// The part of the program's state that the store files hold, one member per file, and a
// plain lock-guarded holder of it for code that runs without the program's state.
#pragma once

#include "store/store_writer.h"

#include <mutex>

namespace tumbleby::store {

struct PersistentRecords {
    OverlaysFile overlays;
    AppSettings settings;
    AccountState account;
    InstallFile install;
    std::vector<LocalAsset> library;
    FeatureFlags flags;
    AnalyticsEvents analytics;
    RemindersFile reminders;
    AnnouncementsFile announcements;
    BirthdayFile birthday;
};

// What `key` writes, copied out of the records (the caller holds their lock).
StoreRecord copy_record_of(const PersistentRecords& records, StoreKey key);

class GuardedRecords final : public StoreSource {
public:
    explicit GuardedRecords(PersistentRecords records) : records(std::move(records)) {}

    template <typename F>
    void change(F&& change_records) {
        std::lock_guard lock(mutex);
        change_records(records);
    }
    StoreRecord copy_record(StoreKey key) override {
        std::lock_guard lock(mutex);
        return copy_record_of(records, key);
    }

private:
    std::mutex mutex;
    PersistentRecords records;
};

}  // namespace tumbleby::store
