// Windows with web views on GTK: toplevel windows holding one WebKit view each.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/event_loop.h"
#include "platform/window.h"

namespace tumbleby::platform::linux_desktop {

class WebContext;
class WebTransport;

class GtkWindows final : public Windows {
public:
    GtkWindows(GtkEventLoop& loop, WebContext& web, WebTransport& transport);
    ~GtkWindows() override;

    Status create(WindowSpec spec) override;
    bool exists(std::string_view label) const override;
    std::vector<std::string> labels() const override;
    void show(std::string_view label) override;
    void hide(std::string_view label) override;
    void focus(std::string_view label) override;
    void destroy(std::string_view label) override;
    void reload(std::string_view label) override;
    void set_frame(std::string_view label, Rect frame) override;
    void set_title(std::string_view label, std::string title) override;
    void set_keep_above(std::string_view label, bool above) override;
    void set_input_shape(std::string_view label, InputShape shape) override;
    void reassert_states(std::string_view label) override;
    std::optional<uint64_t> native_id(std::string_view label) const override;
    void set_event_handler(WindowEventHandler handler) override;

    // Main thread: the web view of a window (for the desktop services that attach to it, such
    // as file drops), or null.
    GtkWidget* web_view(std::string_view label) const;

    struct NativeWindow;
    // Main thread, from the window's signal handlers.
    void on_destroyed(NativeWindow& window);
    void on_mapped(NativeWindow& window);
    void on_loaded(NativeWindow& window);
    void on_page_event(NativeWindow& window, WindowEventKind kind);

private:
    Status create_on_main(WindowSpec spec);
    template <typename Change>
    void change(std::string_view label, Change change);

    GtkEventLoop& loop;
    WebContext& web;
    WebTransport& transport;
    WindowEventHandler handler;
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows;  // main thread only

    // What other threads may ask: which labels exist, and their X window ids.
    mutable std::mutex registry_mutex;
    std::map<std::string, std::optional<uint64_t>, std::less<>> registry;
};

}  // namespace tumbleby::platform::linux_desktop
