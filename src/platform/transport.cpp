/*
 * Carries a page's call through admission and the size limit to the command handler, with a
 * resolver that passes on at most one reply. The resolver's sink doubles as its state: while it is
 * set, the call is still unanswered.
 */
#include "platform/transport.h"

#include <fmt/format.h>

namespace tumbleby::platform {

Resolver::Resolver(std::shared_ptr<ReplySink> sink, std::string command) : sink(std::move(sink)), command(std::move(command)) {}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
    if (this != &other) {
        // The call held so far is answered before its sink and command name are overwritten.
        if (sink) answer({false, fmt::format("command {} ended without an answer", command)});
        sink = std::move(other.sink);
        command = std::move(other.command);
    }
    return *this;
}

Resolver::~Resolver() {
    if (sink) answer({false, fmt::format("command {} ended without an answer", command)});
}

void Resolver::resolve(JsonText result) { answer({true, std::move(result)}); }

void Resolver::reject(std::string text) { answer({false, std::move(text)}); }

void Resolver::answer(Reply reply) {
    if (!sink) return;
    // The sink is given up before delivery, so a second answer, even one made during `deliver`,
    // finds none.
    auto target = std::move(sink);
    sink.reset();
    target->deliver(std::move(reply));
}

std::optional<std::string_view> Invocation::header(std::string_view lower_case_name) const {
    for (const auto& [name, value] : headers) {
        // The view points into this invocation's headers; the first of several equal names wins.
        if (name == lower_case_name) return value;
    }
    return std::nullopt;
}

void deliver_page_call(const CallPolicy& policy, const CommandHandler& handler, PageCall call, Resolver resolver) {
    const bool ours = is_app_page_uri(call.page_uri, policy.app_scheme);
    if (auto admitted = admit(policy.grants, call.command, call.window_label, ours); !admitted) {
        resolver.reject(admitted.error());
        return;
    }
    // Only a raw body is measured, and one of exactly kMaxBodyBytes still passes.
    if (const auto* body = std::get_if<1>(&call.payload); body != nullptr && body->size() > kMaxBodyBytes) {
        resolver.reject("File is larger than 25 MB");
        return;
    }
    Invocation invocation{std::move(call.command), std::move(call.window_label), std::move(call.payload),
                          std::move(call.headers), std::move(resolver)};
    if (!handler || !handler(std::move(invocation))) {
        // The handler received a reference, so a refused invocation still holds its command and
        // resolver here. The check covers a handler that moved the resolver out and still returned
        // false.
        if (invocation.resolver.valid()) invocation.resolver.reject(fmt::format("Command {} not found", invocation.command));
    }
}

}  // namespace tumbleby::platform
