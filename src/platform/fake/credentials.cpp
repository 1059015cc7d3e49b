/*
 * Keeps credentials in a map keyed by service and user, and hands out entries that are only a key
 * plus a reference back to the store. Entries opened for the same pair therefore see each other's
 * changes at once. Opening, setting, getting and removing each take the store's mutex, log the
 * call, look for a scripted failure and only then do the work. The test's own access through
 * stored and put skips both the log and the failures.
 */
#include "platform/fake/credentials.h"

namespace tumbleby::platform::fake {

class FakeCredentialEntry final : public CredentialEntry {
public:
    FakeCredentialEntry(FakeCredentialStore& store, std::string service, std::string user)
        : store(store), key(std::move(service), std::move(user)) {}

    Status set_password(const std::string& password) override {
        const std::lock_guard lock(store.mutex);
        // Logged before the failure check, so a test also sees the calls that failed; a failed set
        // leaves the old password in place.
        store.log.push_back({CredentialCall::Kind::set, key.first, key.second, password});
        if (auto error = failure(CredentialCall::Kind::set)) return make_error(*error);
        store.entries[key] = password;
        return {};
    }

    Result<std::optional<std::string>> get_password() override {
        const std::lock_guard lock(store.mutex);
        store.log.push_back({CredentialCall::Kind::get, key.first, key.second, {}});
        if (auto error = failure(CredentialCall::Kind::get)) return make_error(*error);
        const auto it = store.entries.find(key);
        // A missing entry is a success holding an empty optional, which callers can tell apart
        // from a store that failed.
        if (it == store.entries.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }

    Result<bool> delete_credential() override {
        const std::lock_guard lock(store.mutex);
        store.log.push_back({CredentialCall::Kind::remove, key.first, key.second, {}});
        if (auto error = failure(CredentialCall::Kind::remove)) return make_error(*error);
        // Erasing by key removes 0 or 1 entries, so deleting a second time succeeds with false.
        return store.entries.erase(key) > 0;
    }

private:
    // The caller must already hold the store's mutex; locking it again here would deadlock, as
    // std::mutex is not recursive.
    std::optional<std::string> failure(CredentialCall::Kind kind) const {
        const auto it = store.failures.find(kind);
        if (it == store.failures.end()) return std::nullopt;
        return it->second;
    }

    // A plain reference: the store must outlive every entry it opened.
    FakeCredentialStore& store;
    FakeCredentialStore::Key key;
};

Result<std::unique_ptr<CredentialEntry>> FakeCredentialStore::open(const std::string& service,
                                                                   const std::string& user) {
    const std::lock_guard lock(mutex);
    log.push_back({CredentialCall::Kind::open, service, user, {}});
    if (const auto it = failures.find(CredentialCall::Kind::open); it != failures.end()) {
        return make_error(it->second);
    }
    // Comes after the log and the scripted failure, so a refused open is still recorded, and a
    // scripted error wins over this one.
    if (service.empty() || user.empty()) return make_error("a credential needs a service and a user name");
    return std::unique_ptr<CredentialEntry>(std::make_unique<FakeCredentialEntry>(*this, service, user));
}

void FakeCredentialStore::watch_answering(std::function<void()> watcher) {
    const std::lock_guard lock(mutex);
    answering = std::move(watcher);
}

void FakeCredentialStore::start_answering() {
    std::function<void()> watcher;
    {
        const std::lock_guard lock(mutex);
        failures.clear();
        // Copied out so that it runs after the lock is released: a watcher that goes straight back
        // to the store would otherwise deadlock on the mutex.
        watcher = answering;
    }
    if (watcher) watcher();
}

std::vector<CredentialCall> FakeCredentialStore::calls() const {
    const std::lock_guard lock(mutex);
    return log;
}

std::optional<std::string> FakeCredentialStore::stored(const std::string& service,
                                                       const std::string& user) const {
    const std::lock_guard lock(mutex);
    const auto it = entries.find({service, user});
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

void FakeCredentialStore::put(const std::string& service, const std::string& user, std::string password) {
    const std::lock_guard lock(mutex);
    entries[{service, user}] = std::move(password);
}

void FakeCredentialStore::set_failure(CredentialCall::Kind kind, std::string text) {
    const std::lock_guard lock(mutex);
    if (text.empty()) {
        failures.erase(kind);
    } else {
        failures[kind] = std::move(text);
    }
}

}  // namespace tumbleby::platform::fake
