// The page transport for tests: a test calls a command as a given window, and reads every
// event the program emitted. Calls pass the same admission as on the desktop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/transport.h"

namespace tumbleby::platform::fake {

// The reply of one call, answered from whichever thread the command finishes on.
class PendingReply {
public:
    std::optional<Reply> get() const;
    // Waits at most `timeout` for the answer.
    std::optional<Reply> wait(std::chrono::milliseconds timeout) const;

private:
    friend class FakeTransport;
    struct State;
    std::shared_ptr<State> state;
};

struct EmittedEvent {
    std::string label;
    std::string name;
    JsonText payload;
};

class FakeTransport final : public Transport {
public:
    // `window_exists` tells whether an event has a window to go to.
    FakeTransport(CallPolicy policy, std::function<bool(std::string_view)> window_exists);

    void set_command_handler(CommandHandler handler) override;
    void emit(std::string_view label, std::string_view name, JsonText payload) override;
    // Records the event as `emit` does, unless the window is gone or a failure was set for it.
    Status deliver(std::string_view label, std::string_view name, JsonText payload,
                   std::chrono::milliseconds timeout) override;
    // Awaited events to `label` fail with `text` (as when its page stopped listening); none
    // clears it.
    void fail_deliveries(std::string_view label, std::optional<std::string> text);

    // A page of `label` calls `command`; `page_uri` defaults to one of our pages.
    PendingReply invoke_as(std::string_view label, std::string_view command, JsonText args = "{}",
                           std::optional<std::string> page_uri = std::nullopt);
    PendingReply invoke_bytes_as(std::string_view label, std::string_view command, Bytes body, Headers headers);

    std::vector<EmittedEvent> emitted() const;
    std::vector<EmittedEvent> emitted_to(std::string_view label) const;
    void clear_emitted();

private:
    PendingReply call(PageCall call);
    CallPolicy policy;
    std::function<bool(std::string_view)> window_exists;
    CommandHandler handler;
    mutable std::mutex mutex;
    std::vector<EmittedEvent> events;
    std::map<std::string, std::string, std::less<>> failing;
};

}  // namespace tumbleby::platform::fake
