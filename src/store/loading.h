// init_storage: turns the data directory into the start state. In order: the one-time
// migration from the older product's folder; the data directory with its "cache" and
// "library" folders; the ten store files, each read whole (a byte-order mark dropped), a file
// that does not decode logged, copied aside as "<name>.json.broken" and replaced by its
// defaults; then the rules of each store, the settings repair (with the immediate write of
// settings.json on a theme migration) and the account's token from the credential store.
// It never fails. The result is plain data that the program's state adopts.
#pragma once

#include "base/clock.h"
#include "store/records.h"
#include "store/save_requests.h"
#include "store/store_writer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tumbleby::store {

struct LoadedState {
    std::filesystem::path data_dir;
    std::string app_version;
    PersistentRecords records;  // overlays.mode is "play" or "edit"; flags over the defaults
    bool first_run = false;     // install.json was missing, unreadable or broken
    // Files that are there but could not be read; the writer never writes over them this run.
    std::vector<StoreKey> unreadable;
    std::string analytics_session_id;  // a new UUID v4 for this run
    MonoTime loaded_at{};              // the usage clock's start for every placed character
    // Asked for once the caller has placed the characters on their displays (and released
    // its lock): always "install", then "account" when the loader needs the token moved or a
    // leftover secret removed.
    std::vector<StoreKey> saves_after_start;
    // The writer, its credential cache primed with what the credential store held.
    std::unique_ptr<StoreWriter> writer;
    SaveChannelEnds save_channel = make_save_channel();
};

// Runs on the set-up thread before any other thread of the program exists. `credentials` may
// be null (no credential store on this desktop).
LoadedState init_storage(std::filesystem::path data_dir, std::string app_version,
                         const Clock& clock, platform::CredentialStore* credentials);

}  // namespace tumbleby::store
