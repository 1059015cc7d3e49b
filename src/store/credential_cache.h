// The account token's place in the credential store: one entry per install id (service
// "app.tumbleby.desktop", user name "account-token:" + install id), whose password is the
// compact JSON {"userId":…,"token":…}. The cache remembers what that entry is known to hold,
// so ordinary saves of the account never touch the credential store.
#pragma once

#include "store/credentials_port.h"
#include "types/stored_records.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tumbleby::store {

inline constexpr const char* kCredentialService = "app.tumbleby.desktop";
inline constexpr const char* kCredentialUserPrefix = "account-token:";

std::string encode_stored_credential(const Stored& stored);
// None when the text is not a `Stored` record.
std::optional<Stored> decode_stored_credential(const std::string& text);

// The entry of an install id; none for an empty install id (silently) and when the store
// refuses ("credential store: {}" is logged).
std::unique_ptr<CredentialEntry> credential_entry(CredentialStore* credentials,
                                                  const std::string& install_id);

// What the entry is known to hold: unchecked (ask the store whatever is wanted), nothing, or
// one secret. Its mutex is a leaf lock: no other lock is taken while it is held.
class CredentialCache {
public:
    enum class Kind { unchecked, none, stored };

    void set_unchecked();
    void set_none();
    void set_stored(Stored stored);
    Kind kind() const;
    std::optional<Stored> stored() const;

private:
    friend bool move_token_to_credential_store(CredentialCache&, CredentialStore*,
                                               const std::optional<std::string>&,
                                               const std::optional<std::string>&,
                                               const std::string&);
    mutable std::mutex mutex;
    Kind state = Kind::unchecked;
    Stored value;
};

// The credential step of the "account" save: brings the entry to hold the account's token (or
// nothing, when the account has no token or an empty one). True when the entry is known to
// hold it afterwards; account.json is then written without the token. False where no credential
// store answers (a desktop without a Secret Service): the token then stays in account.json,
// which only the user may read, and the next save of the account tries the store again, so the
// token leaves the file as soon as one answers. The token is never part of a log line.
bool move_token_to_credential_store(CredentialCache& cache, CredentialStore* credentials,
                                    const std::optional<std::string>& token,
                                    const std::optional<std::string>& user_id,
                                    const std::string& install_id);

}  // namespace tumbleby::store
