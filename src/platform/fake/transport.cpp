/*
 * Carries page calls into the program and collects the events it sends back. A call is packed as a
 * PageCall, goes through deliver_page_call with the policy and the command handler, and its answer
 * lands in a state shared with the returned PendingReply. Events go the other way: they are
 * appended to one list, provided their window exists. The mutex guards the events and the planned
 * failures, but not the command handler, so set that before calls start.
 */
#include "platform/fake/transport.h"

#include "platform/page_settings.h"

namespace tumbleby::platform::fake {

// The meeting point of the answering thread and the waiting test. It is held by shared pointer
// because either side may finish first.
struct PendingReply::State final : ReplySink {
    mutable std::mutex mutex;
    mutable std::condition_variable answered;
    std::optional<Reply> reply;

    void deliver(Reply answer) override {
        {
            std::lock_guard lock(mutex);
            reply = std::move(answer);
        }
        // Notified after the lock is released, so a woken waiter does not run straight into a held
        // mutex.
        answered.notify_all();
    }
};

// Does not block: nullopt means no answer yet. The state must have been set by
// FakeTransport::call, as it is used without a null check.
std::optional<Reply> PendingReply::get() const {
    std::lock_guard lock(state->mutex);
    return state->reply;
}

std::optional<Reply> PendingReply::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state->mutex);
    // The predicate covers an answer that came before the wait as well as spurious wakeups. On
    // timeout the reply is still empty and nullopt is returned.
    state->answered.wait_for(lock, timeout, [this] { return state->reply.has_value(); });
    return state->reply;
}

FakeTransport::FakeTransport(CallPolicy policy, std::function<bool(std::string_view)> window_exists)
    : policy(std::move(policy)), window_exists(std::move(window_exists)) {}

void FakeTransport::set_command_handler(CommandHandler handler) { this->handler = std::move(handler); }

void FakeTransport::emit(std::string_view label, std::string_view name, JsonText payload) {
    // Asked before taking the mutex, so this lock is not held while the windows take theirs. With
    // an empty window_exists function, events to any label are recorded.
    if (window_exists && !window_exists(label)) return;
    std::lock_guard lock(mutex);
    events.push_back({std::string(label), std::string(name), std::move(payload)});
}

// The timeout is unused because the outcome is known at once. A missing window is reported ahead
// of a planned failure, and neither case records the event.
Status FakeTransport::deliver(std::string_view label, std::string_view name, JsonText payload,
                              std::chrono::milliseconds) {
    if (window_exists && !window_exists(label)) return make_error("window " + std::string(label) + " is gone");
    std::lock_guard lock(mutex);
    if (auto failure = failing.find(label); failure != failing.end()) return make_error(failure->second);
    events.push_back({std::string(label), std::string(name), std::move(payload)});
    return {};
}

// A second text for the same label replaces the first, and it holds for each delivery until
// cleared. Plain emits do not look at it.
void FakeTransport::fail_deliveries(std::string_view label, std::optional<std::string> text) {
    std::lock_guard lock(mutex);
    if (text) {
        failing.insert_or_assign(std::string(label), std::move(*text));
    } else if (auto found = failing.find(label); found != failing.end()) {
        failing.erase(found);
    }
}

PendingReply FakeTransport::call(PageCall page_call) {
    PendingReply pending;
    pending.state = std::make_shared<PendingReply::State>();
    // The resolver must be made before the next line moves page_call away, since it needs the
    // command name.
    Resolver resolver(pending.state, page_call.command);
    deliver_page_call(policy, handler, std::move(page_call), std::move(resolver));
    return pending;
}

PendingReply FakeTransport::invoke_as(std::string_view label, std::string_view command, JsonText args,
                                      std::optional<std::string> page_uri) {
    PageCall page_call;
    page_call.command = std::string(command);
    page_call.window_label = std::string(label);
    // Passing another address lets a test call as a foreign page; the default is built from the
    // policy's own scheme.
    page_call.page_uri = page_uri.value_or(page_url(policy.app_scheme, "/index.html"));
    // Alternative 0 of the payload holds JSON text; invoke_bytes_as fills alternative 1 with raw
    // bytes.
    page_call.payload.emplace<0>(std::move(args));
    return call(std::move(page_call));
}

PendingReply FakeTransport::invoke_bytes_as(std::string_view label, std::string_view command, Bytes body, Headers headers) {
    PageCall page_call;
    page_call.command = std::string(command);
    page_call.window_label = std::string(label);
    page_call.page_uri = page_url(policy.app_scheme, "/index.html");
    page_call.payload.emplace<1>(std::move(body));
    page_call.headers = std::move(headers);
    return call(std::move(page_call));
}

std::vector<EmittedEvent> FakeTransport::emitted() const {
    std::lock_guard lock(mutex);
    return events;
}

std::vector<EmittedEvent> FakeTransport::emitted_to(std::string_view label) const {
    std::lock_guard lock(mutex);
    std::vector<EmittedEvent> out;
    for (const auto& event : events) {
        if (event.label == label) out.push_back(event);
    }
    return out;
}

void FakeTransport::clear_emitted() {
    std::lock_guard lock(mutex);
    events.clear();
}

}  // namespace tumbleby::platform::fake
