/*
 * Reads the test build's settings from the environment and makes the program's traffic visible in
 * the log. RecordingTransport forwards its calls to the wrapped transport and keeps a copy of the
 * command handler. That copy later lets the environment's commands run as if the library window
 * had sent them.
 */
#include "app/test_hooks.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/log.h"

namespace tumbleby::test_hooks {

// A variable set to nothing counts as unset.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

net::ClientOptions client_options() {
    net::ClientOptions options;
    options.proxy = net::proxy_from_environment();
    // The CA file switches test access on: without it the resolve list is ignored and only the
    // proxy is set.
    const auto ca = env("TUMBLEBY_TEST_CA_FILE");
    if (!ca) return options;
    net::TestAccess access;
    access.ca_file = *ca;
    std::stringstream entries(env("TUMBLEBY_TEST_RESOLVE").value_or(""));
    for (std::string entry; std::getline(entries, entry, ',');) {
        // Empty pieces are skipped, so "a,,b" gives two entries.
        if (!entry.empty()) access.resolve.push_back(entry);
    }
    options.test_access = std::move(access);
    return options;
}

// Goes up two levels from the executable: app/bin/tumbleby reads app/share/tumbleby/test-version.
// Only the first line counts, and a missing file or empty line gives none.
std::optional<std::string> version_override(const std::filesystem::path& executable) {
    std::ifstream file(executable.parent_path().parent_path() / "share" / "tumbleby" / "test-version");
    std::string version;
    if (!file || !std::getline(file, version) || version.empty()) return std::nullopt;
    return version;
}

namespace {

// What the checks read in the log: updates, and what the window tracker tells each stage.
void note(std::string_view label, std::string_view name, const platform::JsonText& payload) {
    if (name == "tumbleby://update") {
        log("test event {} {}", name, payload);
    } else if (name == "tumbleby://platforms" || name == "tumbleby://window-rects") {
        log("test event {} {} {}", name, label, payload);
    }
}

}  // namespace

void RecordingTransport::set_command_handler(platform::CommandHandler handler) {
    // Copied before the original is moved on to the wrapped transport.
    this->handler = handler;
    inner.set_command_handler(std::move(handler));
}

void RecordingTransport::emit(std::string_view label, std::string_view name, platform::JsonText payload) {
    // Noted first, since the next line moves the payload away.
    note(label, name, payload);
    inner.emit(label, name, std::move(payload));
}

Status RecordingTransport::deliver(std::string_view label, std::string_view name, platform::JsonText payload,
                                   std::chrono::milliseconds timeout) {
    note(label, name, payload);
    return inner.deliver(label, name, std::move(payload), timeout);
}

namespace {

// Keeps its own copy of the command name, because the answer may come after the loop that made the
// call has moved on.
class LoggedReply final : public platform::ReplySink {
public:
    explicit LoggedReply(std::string command) : command(std::move(command)) {}
    void deliver(platform::Reply reply) override {
        log("test reply {} {}: {}", command, reply.ok ? "ok" : "failed", reply.value);
    }

private:
    std::string command;
};

}  // namespace

void RecordingTransport::invoke_from_environment() {
    std::stringstream names(env("TUMBLEBY_TEST_INVOKE").value_or(""));
    for (std::string name; names >> name;) {
        platform::Invocation call;
        call.command = name;
        call.window_label = "library";
        call.payload.emplace<0>("{}");
        call.resolver = platform::Resolver(std::make_shared<LoggedReply>(name), name);
        // A missing handler and a handler that returns false are logged alike. When the call is
        // accepted, its answer is logged by LoggedReply.
        if (!handler || !handler(std::move(call))) log("test invoke {}: no such command", name);
    }
}

}  // namespace tumbleby::test_hooks
