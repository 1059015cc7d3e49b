// The page transport: commands from pages to the program, events from the program to pages.
//
// A page calls invoke(name, args) (see linux/TRANSPORT.md for the page side). The backend
// learns the calling window's label from the web view the message arrived on, never from the
// message, and hands the call to `deliver_page_call`, which admits it by the window's grant
// and the page's origin before the one command handler sees it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/admission.h"

namespace tumbleby::platform {

// A JSON document as text (compact). Kept as text so the layer carries no JSON model.
using JsonText = std::string;
// A raw request body: the bytes of a file handed over by a page.
using Bytes = std::string;
// Header names are lower case.
using Headers = std::vector<std::pair<std::string, std::string>>;

// The largest raw body a page may send (one handed-over file).
inline constexpr size_t kMaxBodyBytes = 26'214'400;

struct Reply {
    bool ok = false;
    std::string value;  // ok: JSON text of the result; otherwise the error text
};

// Where a backend takes the one reply of one call. Called once, from any thread.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void deliver(Reply reply) = 0;
};

// One-shot reply channel of one call. Move-only; the first answer wins and later ones are
// ignored. Dropped unanswered, it rejects the call so that no page waits forever.
class Resolver {
public:
    Resolver() = default;
    Resolver(std::shared_ptr<ReplySink> sink, std::string command);
    Resolver(Resolver&&) noexcept = default;
    Resolver& operator=(Resolver&& other) noexcept;
    ~Resolver();

    void resolve(JsonText result);
    void reject(std::string text);

    bool valid() const { return sink != nullptr; }

private:
    void answer(Reply reply);
    std::shared_ptr<ReplySink> sink;
    std::string command;
};

struct Invocation {
    std::string command;
    std::string window_label;                // from the web view, never from the page
    std::variant<JsonText, Bytes> payload;   // JSON arguments, or a raw body
    Headers headers;
    Resolver resolver;

    const JsonText* args() const { return std::get_if<0>(&payload); }
    const Bytes* body() const { return std::get_if<1>(&payload); }
    std::optional<std::string_view> header(std::string_view lower_case_name) const;
};

// The program's one command handler. Returns true when it took the call (it then owns the
// invocation and answers it exactly once, from any thread); false when it does not know the
// name, leaving the invocation untouched.
using CommandHandler = std::function<bool(Invocation&&)>;

// A call as a backend received it, before admission.
struct PageCall {
    std::string command;
    std::string window_label;
    std::string page_uri;  // the address of the page the call came from
    std::variant<JsonText, Bytes> payload;
    Headers headers;
};

// What admission needs to know about the program's pages.
struct CallPolicy {
    std::string app_scheme;  // the scheme our pages are served on
    GrantTable grants;
};

// Admission, then dispatch: refuses a call from a page that is not ours or a window without
// the grant ("Command {} not allowed by ACL"), refuses a body over kMaxBodyBytes, then hands
// the call to `handler` and answers "Command {} not found" when it did not take it.
void deliver_page_call(const CallPolicy& policy, const CommandHandler& handler, PageCall call, Resolver resolver);

class Transport {
public:
    virtual ~Transport() = default;

    // Set once, before the first page loads; called on the main thread.
    virtual void set_command_handler(CommandHandler handler) = 0;

    // Any thread: delivers event `name` with `payload` (JSON text) to the page of the window
    // `label`; the page receives the payload as data. A window that is gone is skipped.
    virtual void emit(std::string_view label, std::string_view name, JsonText payload) = 0;

    // As `emit`, for an event that must not be lost unnoticed: waits (at most `timeout`) until
    // the page has handed it to a listener, and fails with the reason when the window is gone,
    // its page does not listen to `name` (yet: it may be loading) or did not answer in time.
    // Not for the main thread, where it cannot wait: there it fails at once.
    virtual Status deliver(std::string_view label, std::string_view name, JsonText payload,
                           std::chrono::milliseconds timeout) = 0;
};

}  // namespace tumbleby::platform
