// The desktop's credential store: generic password entries named by a service and a user
// name. "No such entry" is an answer, not a failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace tumbleby::platform {

class CredentialEntry {
public:
    virtual ~CredentialEntry() = default;
    virtual Status set_password(const std::string& password) = 0;
    // nullopt when the store holds no such entry.
    virtual Result<std::optional<std::string>> get_password() = 0;
    // false when there was no such entry to delete.
    virtual Result<bool> delete_credential() = 0;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Names an entry; the store is not asked until the entry is used. An empty service or
    // user name is refused.
    virtual Result<std::unique_ptr<CredentialEntry>> open(const std::string& service,
                                                          const std::string& user) = 0;

    // Calls `answering`, on the main thread, each time the store comes to answer (a keyring
    // started after the program, and once at start when it already runs). Set once.
    virtual void watch_answering(std::function<void()> answering) = 0;
};

}  // namespace tumbleby::platform
