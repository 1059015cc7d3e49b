/*
 * Carries calls from web pages to the program's command handler, their replies back, and events
 * from the program to the pages. Each window label has an Endpoint: new_content_manager creates
 * it, attach_view gives it the view, and detach removes it. A page's message enters in on_message,
 * goes on through deliver_page_call, and is answered by a ScriptReply. Events go through
 * send_event, either without an answer (emit) or with the caller waiting for one (deliver). WebKit
 * is used on the main thread, so work from other threads is posted to the loop.
 */
#include "platform/linux/transport.h"

#include <jsc/jsc.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "base/log.h"
#include "platform/linux/page_script.h"

namespace tumbleby::platform::linux_desktop {

// Its address is the user data of the message signal, so it must stay in place until that signal
// is disconnected. It owns a reference to content but none to view, which is null until
// attach_view; until then calls are rejected and events fail.
struct WebTransport::Endpoint {
    WebTransport* owner = nullptr;
    std::string label;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    gulong message_signal = 0;
};

namespace {

// Holds one page's pending reply; answered on the main thread, whichever thread resolves.
class ScriptReply final : public ReplySink {
public:
    // Takes its own references, because the answer may come long after the signal handler that
    // brought the reply has returned.
    ScriptReply(GtkEventLoop& loop, WebKitScriptMessageReply* reply, JSCContext* context)
        : loop(loop), reply(webkit_script_message_reply_ref(reply)), context(JSC_CONTEXT(g_object_ref(context))) {}

    // Good for one answer: the references move out of the members into the closure, which releases
    // them after sending.
    void deliver(Reply answer) override {
        WebKitScriptMessageReply* held_reply = std::exchange(reply, nullptr);
        JSCContext* held_context = std::exchange(context, nullptr);
        auto send = [held_reply, held_context, answer = std::move(answer)] {
            // The page's promise is fulfilled with the text as a plain string, or rejected with it
            // as the error message.
            if (answer.ok) {
                JSCValue* value = jsc_value_new_string(held_context, answer.value.c_str());
                webkit_script_message_reply_return_value(held_reply, value);
                g_object_unref(value);
            } else {
                webkit_script_message_reply_return_error_message(held_reply, answer.value.c_str());
            }
            webkit_script_message_reply_unref(held_reply);
            g_object_unref(held_context);
        };
        // An answer given on the main thread (a quick command, a refusal) goes back at once.
        if (loop.on_main_thread()) {
            send();
        } else {
            loop.post_main(std::move(send));
        }
    }

private:
    // Kept by reference, so the loop has to outlive replies that are still pending.
    GtkEventLoop& loop;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

// A missing property and one that is not a string both give an empty text. Where the difference
// matters, as for body64 and args, on_message tests the type itself.
std::string string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value != nullptr && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    g_clear_object(&value);
    return text;
}

// Yields name and value pairs with names in lower case, so "Content-Type" is found as
// "content-type". Without a headers object the list is empty; a value that is not a string becomes
// an empty text.
Headers read_headers(JSCValue* message) {
    Headers headers;
    JSCValue* object = jsc_value_object_get_property(message, "headers");
    if (object != nullptr && jsc_value_is_object(object)) {
        if (char** names = jsc_value_object_enumerate_properties(object)) {
            for (char** name = names; *name != nullptr; ++name) {
                std::string key(*name);
                for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
                // The value is looked up under the page's own spelling, since property names are
                // case-sensitive.
                headers.emplace_back(std::move(key), string_property(object, *name));
            }
            g_strfreev(names);
        }
    }
    g_clear_object(&object);
    return headers;
}

}  // namespace

WebTransport::WebTransport(GtkEventLoop& loop, CallPolicy policy) : loop(loop), policy(std::move(policy)) {}

WebTransport::~WebTransport() {
    for (auto& [label, endpoint] : endpoints) {
        // The view may hold its own reference to the content manager and keep it alive. A signal
        // still connected would then reach a destroyed Endpoint.
        if (endpoint->message_signal != 0) g_signal_handler_disconnect(endpoint->content, endpoint->message_signal);
        g_clear_object(&endpoint->content);
    }
}

void WebTransport::set_command_handler(CommandHandler handler) { this->handler = std::move(handler); }

// Call it before the view is created, then pass the view to attach_view. The returned pointer is
// borrowed: the endpoint keeps the reference until detach or the destructor.
WebKitUserContentManager* WebTransport::new_content_manager(const std::string& label) {
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->owner = this;
    endpoint->label = label;
    endpoint->content = webkit_user_content_manager_new();
    // Only pages of our scheme get the transport; the allow list is a second line behind the
    // navigation policy, which keeps other pages out of our views altogether.
    const std::string allowed = policy.app_scheme + "://localhost/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    const std::string source(page_transport_script());
    // Injected at document start, so the transport is there before the page's own scripts run, and
    // in the top frame only, so embedded frames do not get it.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(endpoint->content, script);
    webkit_user_script_unref(script);
    const std::string handler_name(kMessageHandlerName);
    // The null world name selects the default script world, the one the page's own scripts run in.
    webkit_user_content_manager_register_script_message_handler_with_reply(endpoint->content, handler_name.c_str(), nullptr);
    // The signal detail after the double colon limits the callback to messages for this handler
    // name.
    const std::string signal = "script-message-with-reply-received::" + handler_name;
    // The raw pointer stays valid when the unique_ptr moves into the map below, as only the
    // ownership moves.
    endpoint->message_signal = g_signal_connect(endpoint->content, signal.c_str(), G_CALLBACK(&WebTransport::on_message), endpoint.get());
    WebKitUserContentManager* content = endpoint->content;
    endpoints[label] = std::move(endpoint);
    return content;
}

void WebTransport::attach_view(const std::string& label, WebKitWebView* view) {
    // No reference is taken, so detach has to come before the view is destroyed. An unknown label
    // is ignored.
    if (const auto it = endpoints.find(label); it != endpoints.end()) it->second->view = view;
}

// Later events for this label fail as a window that is gone. A label that is unknown or already
// detached is accepted.
void WebTransport::detach(const std::string& label) {
    const auto it = endpoints.find(label);
    if (it == endpoints.end()) return;
    Endpoint& endpoint = *it->second;
    if (endpoint.message_signal != 0) g_signal_handler_disconnect(endpoint.content, endpoint.message_signal);
    g_clear_object(&endpoint.content);
    endpoints.erase(it);
}

// Turns one page message into a PageCall: a string in body64 makes it a raw body with headers,
// otherwise args must be a string of JSON text. Checks made here reject the call directly; the
// rest is left to deliver_page_call.
gboolean WebTransport::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, void* data) {
    auto* endpoint = static_cast<Endpoint*>(data);
    WebTransport& self = *endpoint->owner;
    const bool well_formed = jsc_value_is_object(message);
    PageCall call;
    if (well_formed) call.command = string_property(message, "cmd");
    // Made before any check, so that the early exits below can also answer the page, whose promise
    // would otherwise stay pending.
    Resolver resolver(std::make_shared<ScriptReply>(self.loop, reply, jsc_value_get_context(message)), call.command);
    try {
        if (endpoint->view == nullptr || !well_formed) {
            resolver.reject("malformed call");
            return TRUE;
        }
        call.window_label = endpoint->label;
        // The address comes from the view, not from the message, so a page cannot claim another
        // one. It is null when nothing has been loaded.
        const char* uri = webkit_web_view_get_uri(endpoint->view);
        call.page_uri = uri != nullptr ? uri : "";
        // Messages reach us as JSON-like values (a typed array arrives as a plain object),
        // so a raw body travels base64-encoded.
        JSCValue* body = jsc_value_object_get_property(message, "body64");
        const bool has_body = body != nullptr && jsc_value_is_string(body);
        g_clear_object(&body);
        if (has_body) {
            std::string encoded = string_property(message, "body64");
            // Length of the padded base64 text for the largest body: a limit of 4 bytes would give
            // (4 + 2) / 3 * 4 = 8 characters.
            if (encoded.size() > (kMaxBodyBytes + 2) / 3 * 4) {
                // Refused before decoding; a window without the grant is told that first.
                const bool ours = is_app_page_uri(call.page_uri, self.policy.app_scheme);
                auto admitted = admit(self.policy.grants, call.command, call.window_label, ours);
                resolver.reject(admitted ? std::string("File is larger than 25 MB") : admitted.error());
                return TRUE;
            }
            gsize size = 0;
            // Decodes into the same buffer, so decoded points into encoded and is not freed. The
            // explicit size below keeps zero bytes inside the body.
            guchar* decoded = g_base64_decode_inplace(encoded.data(), &size);
            call.payload.emplace<1>(std::string(reinterpret_cast<const char*>(decoded), size));
            call.headers = read_headers(message);
        } else {
            JSCValue* args = jsc_value_object_get_property(message, "args");
            const bool text = args != nullptr && jsc_value_is_string(args);
            g_clear_object(&args);
            if (!text) {
                resolver.reject("malformed call");
                return TRUE;
            }
            call.payload.emplace<0>(string_property(message, "args"));
        }
        deliver_page_call(self.policy, self.handler, std::move(call), std::move(resolver));
    } catch (const std::exception& error) {
        log("command failed at the transport: {}", error.what());
        // The resolver may already have been handed on when the exception came; only one still
        // held here can reject.
        if (resolver.valid()) resolver.reject("internal error");
    }
    // Tells WebKit that the reply is taken care of, even if the answer follows later.
    return TRUE;
}

// The outcome of one awaited event, told by the main thread to the waiting one.
struct WebTransport::Delivery {
    std::mutex mutex;
    std::condition_variable told;
    std::optional<Status> outcome;

    void tell(Status status) {
        {
            std::lock_guard lock(mutex);
            // The first outcome stands; later ones are dropped.
            if (outcome) return;
            outcome = std::move(status);
        }
        // Notified after the mutex is released, so the woken thread does not run straight into a
        // held lock.
        told.notify_all();
    }
};

// Runs on the main thread, through the tasks of emit and deliver. A null delivery means that
// nobody waits, and failures then go no further than the log, if that.
void WebTransport::send_event(const std::string& label, const std::string& name, const JsonText& payload,
                              std::shared_ptr<Delivery> delivery) {
    auto fail = [&](std::string text) {
        if (delivery) delivery->tell(make_error(std::move(text)));
    };
    const auto it = endpoints.find(label);
    if (it == endpoints.end() || it->second->view == nullptr) return fail("window " + label + " is gone");
    // GVariant strings must be UTF-8. With an explicit length the check also refuses embedded zero
    // bytes, so the c_str() calls below pass the whole text.
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) ||
        !g_utf8_validate(payload.data(), static_cast<gssize>(payload.size()), nullptr)) {
        log("event {} not sent: its payload is not UTF-8 text", name);
        return fail("event " + name + " not sent: its payload is not UTF-8 text");
    }
    // Name and payload are function arguments: nothing of them becomes script source.
    GVariantBuilder builder;
    // The dictionary's keys become the variables name and payload inside the script functions
    // below.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    // Only an awaited event asks for the page's answer: WebKit turns every answer into a script
    // value on this side, which costs a script context here.
    static constexpr char kSend[] = "const t = window.__TUMBLEBY_TRANSPORT__; if (t) t.__deliver(name, payload);";
    // Only the boolean true counts as delivered. A page without the transport yields false, and a
    // promise returned by __deliver would not equal true either.
    static constexpr char kAwait[] =
        "const t = window.__TUMBLEBY_TRANSPORT__; return t ? t.__deliver(name, payload, true) === true : false;";
    if (!delivery) {
        webkit_web_view_call_async_javascript_function(it->second->view, kSend, -1, g_variant_builder_end(&builder),
                                                       nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The callback's reference keeps the outcome alive until WebKit has answered.
    webkit_web_view_call_async_javascript_function(it->second->view, kAwait, -1, g_variant_builder_end(&builder), nullptr,
                                                   nullptr, nullptr, &WebTransport::on_delivered,
                                                   new std::shared_ptr<Delivery>(std::move(delivery)));
}

void WebTransport::on_delivered(GObject* view, GAsyncResult* result, void* delivery) {
    // Takes over the shared_ptr allocated in send_event and frees it on both ways out.
    std::unique_ptr<std::shared_ptr<Delivery>> held(static_cast<std::shared_ptr<Delivery>*>(delivery));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        (*held)->tell(make_error(error != nullptr ? std::string(error->message) : std::string("the page did not answer")));
        g_clear_error(&error);
        return;
    }
    // A value of another type counts as not taken.
    const bool taken = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_object_unref(value);
    (*held)->tell(taken ? Status{} : make_error("the page does not listen to the event (yet)"));
}

// Usable from any thread. The views are copied into strings because the task may run after the
// caller's text is gone; the caller learns nothing about the result.
void WebTransport::emit(std::string_view label, std::string_view name, JsonText payload) {
    loop.post_main([this, label = std::string(label), name = std::string(name), payload = std::move(payload)] {
        send_event(label, name, payload, nullptr);
    });
}

Status WebTransport::deliver(std::string_view label, std::string_view name, JsonText payload,
                             std::chrono::milliseconds timeout) {
    // Waiting here would block the very thread that has to run the posted task and WebKit's
    // callback, so the wait could only time out.
    if (loop.on_main_thread()) return make_error("an event cannot be awaited on the main thread");
    auto delivery = std::make_shared<Delivery>();
    loop.post_main([this, delivery, label = std::string(label), name = std::string(name), payload = std::move(payload)] {
        send_event(label, name, payload, delivery);
    });
    std::unique_lock lock(delivery->mutex);
    // The predicate covers an outcome told before the wait began, and spurious wakeups. A timeout
    // does not withdraw the event: the page may still receive it, and its late answer goes into
    // the shared Delivery unread.
    if (!delivery->told.wait_for(lock, timeout, [&] { return delivery->outcome.has_value(); })) {
        return make_error(fmt::format("no answer from the page of {} within {} ms", label, timeout.count()));
    }
    return *delivery->outcome;
}

}  // namespace tumbleby::platform::linux_desktop
