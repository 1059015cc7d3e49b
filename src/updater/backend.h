// What the update commands ask of the updater facility: a check at an endpoint, an update
// found with its version and notes, its download and install with progress, and the restart.
// The direct flavour's facility (direct_updater.h) does it over the shared HTTP client; tests
// put in scripted ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "net/message.h"

namespace tumbleby::updater {

// Called for each piece of the download with its length and the total length when known.
using ProgressCallback = std::function<void(std::size_t piece, std::optional<std::uint64_t> total)>;

struct CheckRequest {
    // With the placeholders {{target}}, {{arch}} and {{current_version}}, which the facility fills.
    std::string endpoint;
    std::vector<net::Header> headers;
    std::chrono::milliseconds timeout{20000};
};

class FoundUpdate {
public:
    virtual ~FoundUpdate() = default;
    virtual std::string version() const = 0;
    virtual std::optional<std::string> notes() const = 0;
    // Downloads, verifies and installs; on success the next start runs the new version.
    virtual Status download_and_install(const ProgressCallback& progress) = 0;
};

class UpdaterBackend {
public:
    virtual ~UpdaterBackend() = default;
    // No update is a null pointer.
    virtual Result<std::unique_ptr<FoundUpdate>> check(const CheckRequest& request) = 0;
    // Why this copy of the program cannot replace itself (a system package, say); nothing
    // when it can.
    virtual std::optional<std::string> managed_elsewhere() const = 0;
    // Ends the program and starts the installed version in its place.
    virtual void restart() = 0;
};

}  // namespace tumbleby::updater
