/*
 * Keeps the account token in the credential store and remembers what was last put there, so that
 * an unchanged token costs no store call. move_token_to_credential_store compares, writes or
 * deletes, and updates the cache only after the store has agreed.
 */
#include "store/credential_cache.h"

#include "base/log.h"

#include "base/json/json.h"

namespace tumbleby::store {

std::string encode_stored_credential(const Stored& stored) { return json::write_compact(stored); }

std::optional<Stored> decode_stored_credential(const std::string& text) {
    auto decoded = json::read_text<Stored>(text);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

std::unique_ptr<CredentialEntry> credential_entry(CredentialStore* credentials,
                                                  const std::string& install_id) {
    // Without an install id there is no user name to file the entry under.
    if (install_id.empty() || credentials == nullptr) return nullptr;
    auto entry = credentials->open(kCredentialService, kCredentialUserPrefix + install_id);
    if (!entry) {
        log("credential store: {}", entry.error());
        return nullptr;
    }
    return std::move(entry).value();
}

void CredentialCache::set_unchecked() {
    std::lock_guard lock(mutex);
    state = Kind::unchecked;
}

void CredentialCache::set_none() {
    std::lock_guard lock(mutex);
    state = Kind::none;
}

void CredentialCache::set_stored(Stored stored) {
    std::lock_guard lock(mutex);
    state = Kind::stored;
    value = std::move(stored);
}

CredentialCache::Kind CredentialCache::kind() const {
    std::lock_guard lock(mutex);
    return state;
}

std::optional<Stored> CredentialCache::stored() const {
    std::lock_guard lock(mutex);
    // The value outlives a change to another kind, so the kind decides whether it may be handed
    // out.
    if (state != Kind::stored) return std::nullopt;
    return value;
}

bool move_token_to_credential_store(CredentialCache& cache, CredentialStore* credentials,
                                    const std::optional<std::string>& token,
                                    const std::optional<std::string>& user_id,
                                    const std::string& install_id) {
    std::optional<Stored> desired;
    // An empty token counts as none and leads to deletion.
    if (token && !token->empty()) desired = Stored{user_id, *token};

    // Held through the store call, so two saves make their changes one after the other.
    std::lock_guard lock(cache.mutex);
    using Kind = CredentialCache::Kind;
    // An unchecked cache matches neither shortcut, so the store is then called even if it already
    // holds the right value.
    if (cache.state == Kind::none && !desired) return true;
    if (cache.state == Kind::stored && desired && cache.value == *desired) return true;

    auto entry = credential_entry(credentials, install_id);
    // Nothing was attempted, so the cache keeps its kind.
    if (!entry) return false;

    Status changed = desired ? entry->set_password(encode_stored_credential(*desired))
                             : [&]() -> Status {
                                   auto deleted = entry->delete_credential();
                                   if (!deleted) return make_error(deleted.error());
                                   return {};
                               }();
    if (!changed) {
        log("credential store unavailable, the token stays in account.json: {}", changed.error());
        // The store's contents are now uncertain; unchecked makes the next save try again. The
        // field is set directly because set_unchecked would lock the mutex already held here.
        cache.state = Kind::unchecked;
        return false;
    }
    if (desired) {
        cache.state = Kind::stored;
        cache.value = *desired;
    } else {
        cache.state = Kind::none;
    }
    return true;
}

}  // namespace tumbleby::store
