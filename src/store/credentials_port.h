// The credential store as the stores use it: entries named by (service, user name), a
// password text to set, read and delete, "no such entry" distinct from failures.
#pragma once

#include "base/result.h"

#include <memory>
#include <optional>
#include <string>

namespace tumbleby::store {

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
    virtual Result<std::unique_ptr<CredentialEntry>> open(const std::string& service,
                                                          const std::string& user) = 0;
};

}  // namespace tumbleby::store
