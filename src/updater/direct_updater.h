// The direct flavour's updater: asks the update service over the shared HTTP client, downloads
// the release archive, checks its minisign signature against the configured key before
// anything is unpacked, unpacks it beside the running version and switches `current`
// (layout.h). A copy that is not such a per-user install is managed elsewhere: it checks
// nothing and installs nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "net/http_client.h"
#include "updater/backend.h"
#include "updater/minisign.h"

namespace tumbleby::updater {

struct DirectUpdaterOptions {
    net::HttpClient* http = nullptr;  // the program's client; none: every check fails
    std::string public_key;           // minisign public key, in any form parse_public_key reads
    std::string running_version;
    std::string target = "linux";
    std::string arch;                        // the processor's, as uname names it
    std::filesystem::path executable;        // the running program, links resolved
    std::size_t max_archive_bytes = 256u << 20;
    std::chrono::milliseconds download_timeout{std::chrono::minutes(15)};
    // Ends the program and starts `program` in its place.
    std::function<void(const std::filesystem::path& program)> restart;
};

std::unique_ptr<UpdaterBackend> make_direct_updater(DirectUpdaterOptions options);

// The running program's path with links resolved (/proc/self/exe).
std::filesystem::path running_executable();
// The processor architecture as uname names it ("x86_64", "aarch64").
std::string machine_arch();

}  // namespace tumbleby::updater
