// The credential store for tests: entries in memory, every call recorded, failures on demand.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/credentials.h"

namespace tumbleby::platform::fake {

struct CredentialCall {
    enum class Kind { open, set, get, remove };

    Kind kind = Kind::open;
    std::string service;
    std::string user;
    std::string password;  // set only

    bool operator==(const CredentialCall&) const = default;
};

class FakeCredentialStore final : public CredentialStore {
public:
    Result<std::unique_ptr<CredentialEntry>> open(const std::string& service,
                                                  const std::string& user) override;

    void watch_answering(std::function<void()> answering) override;
    // The store comes to answer, as a keyring started later would: clears every failure and
    // calls the watcher (on the calling thread, which plays the main thread).
    void start_answering();

    std::vector<CredentialCall> calls() const;
    std::optional<std::string> stored(const std::string& service, const std::string& user) const;
    void put(const std::string& service, const std::string& user, std::string password);

    // While set, calls of that kind fail with the text (an empty text clears it).
    void set_failure(CredentialCall::Kind kind, std::string text);

private:
    friend class FakeCredentialEntry;
    using Key = std::pair<std::string, std::string>;

    mutable std::mutex mutex;
    std::map<Key, std::string> entries;
    std::vector<CredentialCall> log;
    std::map<CredentialCall::Kind, std::string> failures;
    std::function<void()> answering;
};

}  // namespace tumbleby::platform::fake
