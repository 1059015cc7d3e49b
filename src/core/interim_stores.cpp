/*
 * Loads the store files into one `CoreState` at start and writes them back one key at a time.
 * Typed stores decode into their records, while generic ones stay JSON and are checked only for
 * their top-level kind. The account token takes a path of its own: it is read from the credential
 * store at start and left out of the account file on each save. Saving copies or serializes under
 * the lock and touches the disk after releasing it.
 */
#include "core/interim_stores.h"

#include "base/json/file.h"
#include "base/json/json.h"
#include "base/log.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "store/store_file.h"
#include "store/store_key.h"

namespace tumbleby {

namespace {

using store::StoreKey;

std::filesystem::path store_path(const std::filesystem::path& dir, StoreKey key) { return dir / store::file_name(key); }

// Reads one store; a broken file is logged and copied aside, and the defaults are used.
template <typename T>
json::FileRead<T> load(const std::filesystem::path& dir, StoreKey key, T defaults = T{}) {
    const auto path = store_path(dir, key);
    json::FileRead<T> read = json::read_file<T>(path, std::move(defaults));
    // A missing file is no error and just gives the defaults. A broken one is copied first,
    // because the next save of this key replaces it.
    if (read.state == json::FileState::broken) {
        log("could not parse {}: {}", path.string(), read.error->message);
        (void)store::copy_file_replacing(path, store::broken_path(path));
    }
    return read;
}

// The kind of the default matters too: `load_generic` accepts only an object here because this is
// one. The empty lists are spelled as arrays, since empty braces would give null.
json::Value default_reminders() {
    return json::Value{{"reminders", json::Value::array()},
                       {"stats", {{"day", ""}, {"shown", 0}, {"done", 0}, {"snoozed", 0}, {"missed", 0}}},
                       {"history", json::Value::array()}};
}

json::Value default_announcements() {
    return json::Value{{"seen", json::Value::array()}, {"bubbled", json::Value::array()}, {"lastShownAt", nullptr}, {"v", 2}};
}

json::Value default_birthday() {
    return json::Value{{"celebratedOn", ""}, {"remindedOn", ""}, {"reminded", json::Value::array()}};
}

// A generic store must at least have the right JSON kind; anything else counts as broken.
json::Value load_generic(const std::filesystem::path& dir, StoreKey key, json::Value defaults) {
    // Passes a copy, as the defaults are still needed for the comparison and the fallback below.
    auto read = load<json::Value>(dir, key, defaults);
    if (read.state != json::FileState::decoded) return defaults;
    // Only the kind is compared, not the keys: for the reminders `{}` passes, while `[]` is put
    // aside and the defaults are used.
    if (read.record.type() != defaults.type()) {
        const auto path = store_path(dir, key);
        log("could not parse {}: {}", path.string(), "unexpected JSON value");
        (void)store::copy_file_replacing(path, store::broken_path(path));
        return defaults;
    }
    return std::move(read.record);
}

// Returns the token kept for this install, or nothing. A credential store that cannot be read
// leaves the cache as it was; only a successful read that finds no entry records "none".
std::optional<std::string> stored_token(StoreContext& context, const std::string& install_id, const std::optional<std::string>& user_id) {
    auto entry = store::credential_entry(context.credentials, install_id);
    if (!entry) return std::nullopt;
    auto secret = entry->get_password();
    if (!secret) return std::nullopt;
    if (!secret->has_value()) {
        context.credential_cache.set_none();
        return std::nullopt;
    }
    auto stored = store::decode_stored_credential(**secret);
    if (!stored) return std::nullopt;
    context.credential_cache.set_stored(*stored);
    // The cache already holds what was found, but a token stored for another user id is not given
    // to this account.
    if (stored->user_id != user_id) return std::nullopt;
    return stored->token;
}

// A failed write is logged and not reported to the caller, so a flush goes on with the remaining
// stores.
void write(const std::filesystem::path& dir, StoreKey key, const std::string& text) {
    const auto path = store_path(dir, key);
    if (auto written = store::write_store_file(path, text); !written) {
        log("could not write {}: {}", path.string(), written.error());
    }
}

}  // namespace

FeatureFlags feature_flag_defaults() {
    return {{"seasonal_events_enabled", true}, {"public_uploads_enabled", true}, {"scenes_enabled", true},
            {"pet_behaviors_enabled", true},   {"creator_profiles_enabled", true}, {"analytics_enabled", true},
            {"ai_generation_enabled", false},  {"weather_enabled", true},         {"wallpapers_enabled", true}};
}

// The order matters: the install id must be settled before the credential entry can be looked up,
// and the account must be loaded before its user id can be compared.
Storage init_storage(const std::filesystem::path& data_dir, std::string app_version, const Clock& clock,
                     StoreContext& context) {
    std::error_code ignored;
    std::filesystem::create_directories(data_dir, ignored);
    CoreState state;

    auto install = load<InstallFile>(data_dir, StoreKey::install);
    state.install = std::move(install.record);
    // A broken install file counts as a first run, just like a missing one.
    state.first_run = install.state != json::FileState::decoded;
    // Only empty fields are filled, so the id and the first-run time stay the same from one start
    // to the next.
    if (state.install.install_id.empty()) state.install.install_id = new_uuid_v4();
    if (state.install.first_run_at.empty()) state.install.first_run_at = format_rfc3339_utc_millis(clock.wall_now());
    state.install.launches += 1;

    state.overlays = load<OverlaysFile>(data_dir, StoreKey::overlays, default_overlays_file()).record;

    state.settings = load<AppSettings>(data_dir, StoreKey::settings, default_settings()).record;
    // Applied once: revision 0 gets the dark theme and is written at once as revision 1, so a
    // theme chosen later survives the next start.
    if (state.settings.theme_rev == 0) {
        state.settings.theme = "dark";
        state.settings.theme_rev = 1;
        (void)write_settings(store_path(data_dir, StoreKey::settings), state.settings);
    }

    state.account = load<AccountState>(data_dir, StoreKey::account).record;
    // A token from the credential store wins over one in the file; without it the loaded value
    // stays.
    if (auto token = stored_token(context, state.install.install_id, state.account.user_id)) state.account.token = token;

    state.library = load_generic(data_dir, StoreKey::library, json::Value::array());

    // The file is laid over the built-in table, so a flag it doesn't name keeps its default.
    state.flags = feature_flag_defaults();
    for (const auto& [name, value] : load<FeatureFlags>(data_dir, StoreKey::flags).record) state.flags[name] = value;

    state.reminders = load_generic(data_dir, StoreKey::reminders, default_reminders());
    state.announcements = load_generic(data_dir, StoreKey::announcements, default_announcements());
    state.birthday = load_generic(data_dir, StoreKey::birthday, default_birthday());

    AnalyticsQueue analytics;
    const json::Value queued = load_generic(data_dir, StoreKey::analytics, json::Value::array());
    // `load_generic` has made sure this is an array, so each element is one queued event.
    analytics.events.assign(queued.begin(), queued.end());
    analytics.session_id = new_uuid_v4();

    auto [sender, receiver] = store::make_save_channel();
    auto core = std::make_shared<Core>(data_dir, std::move(app_version), clock.monotonic_now(), std::move(state),
                                       std::move(analytics), std::move(sender));
    // The launch count has just changed, so this file needs a save on every start.
    core->request_save(StoreKey::install);
    return {std::move(core), std::move(receiver)};
}

void save_store(Core& core, StoreContext& context, StoreKey key) {
    const auto& dir = core.data_dir();
    std::string text;
    switch (key) {
        case StoreKey::analytics: {
            json::Value events = json::Value::array();
            {
                // The queue has a lock of its own; it is held only for the copy, not while the
                // text is made.
                auto queue = core.lock_analytics();
                for (const auto& event : queue->events) events.push_back(event);
            }
            text = json::write_pretty(events);
            break;
        }
        case StoreKey::account: {
            AccountState account;
            std::string install_id;
            {
                // The token and the install id are copied together, so the credential store is
                // called without the state lock.
                auto state = core.lock_state();
                account = state->account;
                install_id = state->install.install_id;
            }
            store::move_token_to_credential_store(context.credential_cache, context.credentials, account.token,
                                                  account.user_id, install_id);
            // Clears the token in the copy only: the running state keeps it, while the text
            // written below goes without it.
            account.token.reset();
            text = json::write_pretty(account);
            break;
        }
        default: {
            // Held while the text is made, so one save can't mix two states; it is released before
            // the write.
            auto state = core.lock_state();
            switch (key) {
                case StoreKey::overlays: text = json::write_pretty(state->overlays); break;
                case StoreKey::settings: text = json::write_pretty(state->settings); break;
                case StoreKey::install: text = json::write_pretty(state->install); break;
                case StoreKey::library: text = json::write_pretty(state->library); break;
                case StoreKey::flags: text = json::write_pretty(state->flags); break;
                case StoreKey::reminders: text = json::write_pretty(state->reminders); break;
                case StoreKey::announcements: text = json::write_pretty(state->announcements); break;
                case StoreKey::birthday: text = json::write_pretty(state->birthday); break;
                default: break;
            }
        }
    }
    write(dir, key, text);
}

void flush_all_stores(Core& core, StoreContext& context) {
    // Runs on the caller's thread and returns after the last store has been attempted.
    for (const StoreKey key : store::kFlushOrder) save_store(core, context, key);
}

}  // namespace tumbleby
