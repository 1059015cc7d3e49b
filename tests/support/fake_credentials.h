// An in-memory credential store that records its calls and can be told to fail.
#pragma once

#include "store/credentials_port.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace tumbleby::test_support {

// State shared by a store and the entries it opened, guarded by mutex. Each call raises its
// counter before it looks at its flag, so refused calls are counted too.
struct FakeCredentialBackend {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::string> entries;
    // Stops open itself, whereas the fail_ flags let it succeed and then fail one operation on the
    // entry.
    bool refuse_open = false;
    bool fail_set = false;
    bool fail_get = false;
    bool fail_delete = false;
    int opens = 0;
    int sets = 0;
    int gets = 0;
    int deletes = 0;
};

// Holds only a reference to the backend and a name, so the store must outlive its entries. Two
// entries opened under the same name see each other's writes.
class FakeCredentialEntry final : public store::CredentialEntry {
public:
    FakeCredentialEntry(FakeCredentialBackend& backend, std::pair<std::string, std::string> name)
        : backend(backend), name(std::move(name)) {}

    Status set_password(const std::string& password) override {
        std::lock_guard lock(backend.mutex);
        ++backend.sets;
        if (backend.fail_set) return make_error("the keyring is locked");
        backend.entries[name] = password;
        return {};
    }
    Result<std::optional<std::string>> get_password() override {
        std::lock_guard lock(backend.mutex);
        ++backend.gets;
        if (backend.fail_get) return make_error("the keyring is locked");
        auto found = backend.entries.find(name);
        // A missing password is a success with an empty optional, distinct from the error that
        // fail_get gives.
        if (found == backend.entries.end()) return std::optional<std::string>{};
        return std::optional<std::string>{found->second};
    }
    Result<bool> delete_credential() override {
        std::lock_guard lock(backend.mutex);
        ++backend.deletes;
        if (backend.fail_delete) return make_error("the keyring is locked");
        // False means there was nothing to delete, which is not an error.
        return backend.entries.erase(name) > 0;
    }

private:
    FakeCredentialBackend& backend;
    std::pair<std::string, std::string> name;
};

class FakeCredentialStore final : public store::CredentialStore {
public:
    FakeCredentialBackend backend;

    Result<std::unique_ptr<store::CredentialEntry>> open(const std::string& service,
                                                         const std::string& user) override {
        std::lock_guard lock(backend.mutex);
        ++backend.opens;
        if (backend.refuse_open) return make_error("no secret service on the session bus");
        // Opening adds nothing to the map; only set_password creates the record.
        return std::unique_ptr<store::CredentialEntry>(
            std::make_unique<FakeCredentialEntry>(backend, std::make_pair(service, user)));
    }
    // Reads the map directly, so a check leaves gets unchanged and works even with fail_get set.
    // For install id "abc" the user part is "account-token:abc".
    std::optional<std::string> secret(const std::string& install_id) {
        std::lock_guard lock(backend.mutex);
        auto found = backend.entries.find({"app.tumbleby.desktop", "account-token:" + install_id});
        if (found == backend.entries.end()) return std::nullopt;
        return found->second;
    }
};

}  // namespace tumbleby::test_support
