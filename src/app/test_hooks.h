// What only the test build of the program (the executable the end-to-end checks install and
// update) reads from its environment; the shipped program has none of it. Variables:
//   TUMBLEBY_TEST_CA_FILE, TUMBLEBY_TEST_RESOLVE ("name:port:address,..."): the HTTP client's
//     test access, so it reaches the fake web service on loopback;
//   TUMBLEBY_TEST_UPDATE_BASE: the API base of the update check;
//   TUMBLEBY_TEST_UPDATER_PUBKEY: the update key (a key pair made by the test);
//   TUMBLEBY_TEST_INVOKE: command names, separated by spaces, called as the library window
//     once the event loop runs, each answer written to standard error;
// and the version from share/tumbleby/test-version beside the program, so two installed
// copies of one build can be two versions. Every "tumbleby://update" event is written to
// standard error too.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "net/http_client.h"
#include "platform/transport.h"

namespace tumbleby::test_hooks {

net::ClientOptions client_options();
std::optional<std::string> env(const char* name);
std::optional<std::string> version_override(const std::filesystem::path& executable);

// Passes everything on to `inner`, noting update events and keeping the command handler.
class RecordingTransport final : public platform::Transport {
public:
    explicit RecordingTransport(platform::Transport& inner) : inner(inner) {}
    void set_command_handler(platform::CommandHandler handler) override;
    void emit(std::string_view label, std::string_view name, platform::JsonText payload) override;
    Status deliver(std::string_view label, std::string_view name, platform::JsonText payload,
                   std::chrono::milliseconds timeout) override;
    // Calls the commands of TUMBLEBY_TEST_INVOKE through the handler.
    void invoke_from_environment();

private:
    platform::Transport& inner;
    platform::CommandHandler handler;
};

}  // namespace tumbleby::test_hooks
