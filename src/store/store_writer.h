// The store writer: `save_store` writes the file of one key, `flush_all_stores` all ten in
// their fixed order. For "account" it first brings the token into the credential store;
// account.json holds the token only while no credential store answers.
//
// Lock order: a key's file lock, then the lock its record is copied under (the state mutex,
// or the analytics queue's), released before formatting; then the credential cache (a leaf),
// released before the file is written. The file lock is held from the copy to the rename, so
// the save worker, an immediate save and the exit flush never share "x.json.tmp", and an older
// copy of a record can never replace a newer one (nor an older account its newer credential).
#pragma once

#include "store/credential_cache.h"
#include "store/store_key.h"
#include "types/app_settings.h"
#include "types/overlays.h"
#include "types/reminders.h"
#include "types/stored_records.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tumbleby::store {

// What "account" copies: the account and the install id that names its credential entry.
struct AccountCopy {
    AccountState account;
    std::string install_id;
};

// One alternative per key, in the order of StoreKey.
using StoreRecord = std::variant<OverlaysFile, AppSettings, AccountCopy, InstallFile,
                                 std::vector<LocalAsset>, FeatureFlags, AnalyticsEvents,
                                 RemindersFile, AnnouncementsFile, BirthdayFile>;

// Where save_store takes its copies from: the program's state implements it.
class StoreSource {
public:
    virtual ~StoreSource() = default;
    // A copy of what `key` writes, made under the lock that guards it. Called with the key's
    // file lock held and no other lock.
    virtual StoreRecord copy_record(StoreKey key) = 0;
};

// The pretty store text of a record (account.json with "token": null, unless the token must
// stay in the file because no credential store took it). A non-finite number that slipped into
// a character or a media record is written as a safe finite value, so one bad number can never
// make the whole file unreadable.
std::string store_text(const StoreRecord& record, bool keep_token = false);

class StoreWriter {
public:
    StoreWriter(std::filesystem::path data_dir, platform::CredentialStore* credentials);

    const std::filesystem::path& data_dir() const { return dir; }
    // Set by the loader from what the credential store held at start.
    CredentialCache& credential_cache() { return cache; }

    // save_store: writes one file on the caller's thread; every failure is logged
    // ("save {} failed: {}") and swallowed. The caller holds no lock of the program.
    void save(StoreSource& source, StoreKey key);
    // A text that is not one of the ten keys (a file name, say) is ignored without a word.
    void save(StoreSource& source, std::string_view key_text);
    // flush_all_stores: every key in kFlushOrder; a failed key does not stop the rest.
    void flush_all(StoreSource& source);

    // Saves of a held key are skipped for the rest of the run. Set by the loader only, before
    // any other thread exists.
    void hold(StoreKey key) { held_keys[static_cast<std::size_t>(key)] = true; }
    bool held(StoreKey key) const { return held_keys[static_cast<std::size_t>(key)]; }

    // True after a save of the account had to leave its token in account.json, until one
    // moves it into the credential store (or the account has no token any more).
    bool token_kept_in_file() const { return token_in_file.load(); }

    // Called once per held key, on the saving thread, the first time a change of it is not
    // saved (a save asked for while the program runs; the exit's flush asks nothing), so the
    // user learns that the file could not be read and what they change there is lost. Set
    // before any saving thread starts.
    using LostSaveNotice = std::function<void(StoreKey key, const std::filesystem::path& file)>;
    void on_lost_save(LostSaveNotice notice) { lost_save_notice = std::move(notice); }

private:
    void save(StoreSource& source, StoreKey key, bool tell_lost);

    std::filesystem::path dir;
    platform::CredentialStore* credentials;
    CredentialCache cache;
    std::array<std::mutex, kStoreKeyCount> file_locks;
    std::array<bool, kStoreKeyCount> held_keys{};
    std::array<std::atomic<bool>, kStoreKeyCount> lost_told{};
    LostSaveNotice lost_save_notice;
    std::atomic<bool> token_in_file{false};
};

}  // namespace tumbleby::store
