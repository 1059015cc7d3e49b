/*
 * Builds the start state by reading one store file after another and applying each store's rules
 * to the record it gave. The order matters: the writer exists before the first read, because an
 * unreadable file is put on hold there; install.json comes before the account, because its id
 * names the credential entry; the settings come before the account, because a changed server
 * address signs the user out. Apart from the repaired settings, records changed here are not
 * written at once but listed as saves for the caller to request.
 */
#include "store/loading.h"

#include "base/json/file.h"
#include "base/json/json.h"
#include "base/log.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "store/migration.h"
#include "store/settings_repair.h"
#include "store/store_file.h"

#include <algorithm>
#include <limits>

namespace tumbleby::store {

namespace fs = std::filesystem;

namespace {

// The read protocol shared by every store file. A file that is there but cannot be read is not
// a missing one: the run goes on with the defaults, and the writer is told never to write over
// the file, which may hold all the user had (for install.json, the id that names the stored
// credential).
template <typename T>
json::FileRead<T> read_store(LoadedState& state, StoreKey key, T defaults = T{}) {
    const fs::path path = state.data_dir / file_name(key);
    json::FileRead<T> read = json::read_file<T>(path, std::move(defaults));
    if (read.state == json::FileState::unreadable) {
        log("could not read {}: {}; running with defaults and leaving the file as it is", path.string(), read.read_error);
        state.unreadable.push_back(key);
        // Needs the writer, so init_storage creates it before the first read.
        state.writer->hold(key);
    }
    if (read.state == json::FileState::broken) {
        log("could not parse {}: {}", path.string(), read.error->describe());
        (void)write_broken_copy(path, read.broken_text);
    }
    return read;
}

void create_folders(const fs::path& dir) {
    // The error is never looked at: a folder that cannot be made does not stop the start.
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    fs::create_directories(dir / "cache", ignored);
    fs::create_directories(dir / "library", ignored);
}

// Lets two spellings of one server address compare equal: "host/api//" becomes "host/api", and a
// text of slashes alone becomes empty.
std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The account as account.json keeps it after a sign-out: nobody in it. A secret left in the
// credential store (a delete that failed) is never restored into such an account.
bool is_signed_out(const AccountState& account) {
    return !account.user_id && !account.email && !account.username && account.is_anonymous;
}

// Tells init_storage whether the account must be saved after the start, to move a token out of the
// file or to clear a leftover secret.
struct AccountLoad {
    bool needs_save = false;
};

// A token found in the account file wins: the credential store is not asked, the cache stays as it
// is, and a save is requested to move the token. Otherwise the entry is read, and the cache is set
// only once the store has answered, so a refusal or a failed read is never remembered as "nothing
// there".
AccountLoad restore_token(AccountState& account, const std::string& install_id,
                          platform::CredentialStore* credentials, CredentialCache& cache) {
    if (account.token && !account.token->empty()) return {true};
    account.token.reset();
    auto entry = credential_entry(credentials, install_id);
    if (!entry) return {};
    auto secret = entry->get_password();
    if (!secret) {
        log("credential store: {}", secret.error());
        return {};
    }
    if (!secret->has_value()) {
        cache.set_none();
        return {};
    }
    auto stored = decode_stored_credential(**secret);
    if (!stored) {
        cache.set_none();
        return {};
    }
    // Remembered even when the account does not take the token, since the cache describes the
    // entry and not the account.
    cache.set_stored(*stored);
    if (is_signed_out(account)) return {!stored->token.empty()};
    // The secret must belong to the user named in the file; one left by another user is not taken
    // over.
    if (!stored->token.empty() && stored->user_id == account.user_id) account.token = stored->token;
    return {};
}

// Brings files below version 2 up to it. With seen [a, b] and bubbled [b], bubbled becomes [b, a]
// and seen is emptied; ids already there are not doubled. The version set at the end keeps a
// second run from changing anything.
void merge_seen_into_bubbled(AnnouncementsFile& file) {
    if (file.v >= 2) return;
    for (const std::string& id : file.seen) {
        if (std::find(file.bubbled.begin(), file.bubbled.end(), id) == file.bubbled.end()) {
            file.bubbled.push_back(id);
        }
    }
    file.seen.clear();
    file.v = 2;
}

}  // namespace

LoadedState init_storage(fs::path data_dir, std::string app_version, const Clock& clock,
                         platform::CredentialStore* credentials) {
    (void)migrate_from_older_product(data_dir, overlays_text(default_overlays_file()));
    create_folders(data_dir);

    LoadedState state;
    state.data_dir = data_dir;
    state.app_version = std::move(app_version);
    state.writer = std::make_unique<StoreWriter>(data_dir, credentials);
    PersistentRecords& r = state.records;

    auto install = read_store<InstallFile>(state, StoreKey::install);
    r.install = std::move(install.record);
    // Only the record was moved out above, so the read state is still valid here.
    state.first_run = install.state != json::FileState::decoded;
    // The account's credential is filed under the install id: with the stored id unknown, a
    // save of the account would file it under a new one.
    if (install.state == json::FileState::unreadable) state.writer->hold(StoreKey::account);
    // After an unreadable install.json this new id serves the current run only, as the file is on
    // hold.
    if (r.install.install_id.empty()) r.install.install_id = new_uuid_v4();
    if (r.install.first_run_at.empty()) r.install.first_run_at = format_rfc3339_utc_millis(clock.wall_now());
    // Stops at the largest value instead of wrapping round to 0.
    if (r.install.launches < std::numeric_limits<std::uint64_t>::max()) ++r.install.launches;

    r.overlays = read_store<OverlaysFile>(state, StoreKey::overlays, default_overlays_file()).record;
    if (r.overlays.mode != "play") r.overlays.mode = "edit";

    r.settings = read_store<AppSettings>(state, StoreKey::settings, default_settings()).record;
    // Taken before the repair, which may change the address; the account step below compares the
    // two.
    const std::string api_base_as_loaded = without_trailing_slashes(r.settings.api_base_url);
    if (repair_loaded_settings(r.settings, clock.local_now().year) && !state.writer->held(StoreKey::settings)) {
        (void)write_store_file(data_dir / file_name(StoreKey::settings), settings_text(r.settings));
    }

    r.account = read_store<AccountState>(state, StoreKey::account).record;
    bool save_account =
        restore_token(r.account, r.install.install_id, credentials, state.writer->credential_cache())
            .needs_save;
    // The token was issued by the server used before, so the whole account is reset, not just the
    // token. An account without a token keeps its names.
    if (r.account.token && r.settings.api_base_url != api_base_as_loaded) {
        log("API server changed on load: signed out");
        r.account = AccountState{};
        save_account = true;
    }

    r.library = read_store<std::vector<LocalAsset>>(state, StoreKey::library).record;

    r.flags = feature_flag_defaults();
    // Stored values replace the defaults, and flags absent from the file keep theirs. The loop's
    // reference to the record keeps the whole temporary read result alive.
    for (auto& [name, value] : read_store<FeatureFlags>(state, StoreKey::flags).record) {
        r.flags[name] = value;
    }

    r.analytics = read_store<AnalyticsEvents>(state, StoreKey::analytics).record;

    r.reminders = read_store<RemindersFile>(state, StoreKey::reminders).record;
    // Cuts from the end, so the entries at the front survive.
    if (r.reminders.reminders.size() > kMaxReminders) r.reminders.reminders.resize(kMaxReminders);
    if (r.reminders.history.size() > kMaxReminderHistory) r.reminders.history.resize(kMaxReminderHistory);

    r.announcements = read_store<AnnouncementsFile>(state, StoreKey::announcements).record;
    merge_seen_into_bubbled(r.announcements);

    r.birthday = read_store<BirthdayFile>(state, StoreKey::birthday).record;

    state.analytics_session_id = new_uuid_v4();
    state.loaded_at = clock.monotonic_now();
    // Asked for on each start, because the launch count has changed.
    state.saves_after_start.push_back(StoreKey::install);
    if (save_account) state.saves_after_start.push_back(StoreKey::account);
    return state;
}

}  // namespace tumbleby::store
