// The native half of the page transport: one script-message handler per web view, replies
// and events handed back on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "platform/linux/event_loop.h"
#include "platform/transport.h"

namespace tumbleby::platform::linux_desktop {

class WebTransport final : public Transport {
public:
    WebTransport(GtkEventLoop& loop, CallPolicy policy);
    ~WebTransport() override;

    void set_command_handler(CommandHandler handler) override;
    void emit(std::string_view label, std::string_view name, JsonText payload) override;
    Status deliver(std::string_view label, std::string_view name, JsonText payload,
                   std::chrono::milliseconds timeout) override;

    // Main thread: prepares a window's content manager (page script, message handler) before
    // its web view exists, and ties the view to the label once it does.
    WebKitUserContentManager* new_content_manager(const std::string& label);
    void attach_view(const std::string& label, WebKitWebView* view);
    void detach(const std::string& label);

private:
    struct Endpoint;
    struct Delivery;
    // Main thread: hands the event to the page; `delivery`, when given, learns the outcome.
    void send_event(const std::string& label, const std::string& name, const JsonText& payload,
                    std::shared_ptr<Delivery> delivery);
    static void on_delivered(GObject* view, GAsyncResult* result, void* delivery);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                               void* endpoint);

    GtkEventLoop& loop;
    CallPolicy policy;
    CommandHandler handler;
    std::map<std::string, std::unique_ptr<Endpoint>, std::less<>> endpoints;  // main thread only
};

}  // namespace tumbleby::platform::linux_desktop
