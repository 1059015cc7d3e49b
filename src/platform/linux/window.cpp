#include "platform/linux/window.h"

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; the program's Status is meant below.
#undef Status
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/log.h"
#include "platform/admission.h"
#include "platform/linux/transport.h"
#include "platform/linux/web_context.h"
#include "platform/linux/window_states.h"

namespace tumbleby::platform::linux_desktop {

struct GtkWindows::NativeWindow {
    GtkWindows* owner = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    InputShape input;
    std::optional<Rect> frame;
    // An overlay's size asked for once more because the window did not take it (see
    // reassert_mapped); a new frame may be asked again.
    bool frame_asked_again = false;
    bool focusable = true;
    // The window-manager states the window was made with (keep-above as last asked). The
    // manager drops them when the window is unmapped, and a manager or another program may
    // drop them at any time: they are asked for again before every map and on `reassert_states`.
    bool keep_above = false;
    bool keep_below = false;  // an overlay that is not kept above: among ordinary windows
    bool sticky = false;
    bool skip_taskbar = false;
    // The states found dropped and asked for again, each said once in the log.
    std::set<std::string> reasserted;
    std::string app_scheme;
};

namespace {

using NativeWindow = GtkWindows::NativeWindow;

int to_pixels(double points) { return static_cast<int>(std::lround(points)); }

cairo_region_t* input_region(const InputShape& input) {
    cairo_region_t* region = cairo_region_create();
    for (const Rect& rect : input.rects) {
        const cairo_rectangle_int_t area{to_pixels(rect.x), to_pixels(rect.y), to_pixels(rect.width), to_pixels(rect.height)};
        if (area.width > 0 && area.height > 0) cairo_region_union_rectangle(region, &area);
    }
    return region;
}

// GTK resets a toplevel's input shape when it maps and on every size allocation, so the
// wanted shape is state, applied again after each of those.
void apply_input_shape(NativeWindow& native) {
    GdkWindow* gdk_window = gtk_widget_get_window(native.window);
    if (gdk_window == nullptr) return;
    if (native.input.whole_window) {
        gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
        return;
    }
    cairo_region_t* region = input_region(native.input);
    gdk_window_input_shape_combine_region(gdk_window, region, 0, 0);
    cairo_region_destroy(region);
}

// Before a map: GTK takes the states a window maps with from what the window manager last
// said, and the manager says nothing of them once it has withdrawn the window, so a stage
// that was hidden would come back on one desktop only and below other windows.
void restore_initial_states(NativeWindow& native) {
    GtkWindow* window = GTK_WINDOW(native.window);
    if (native.sticky) gtk_window_stick(window);
    if (native.keep_above) {
        gtk_window_set_keep_below(window, FALSE);
        gtk_window_set_keep_above(window, TRUE);
    } else {
        gtk_window_set_keep_above(window, FALSE);
        gtk_window_set_keep_below(window, native.keep_below);
    }
    if (native.skip_taskbar) {
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
    }
}

void note_reasserted(NativeWindow& native, const char* state) {
    if (native.reasserted.insert(state).second) log("window {}: {} was dropped, asked for again", native.label, state);
}

// Asks again for what the window manager or the X server no longer holds; a mapped window
// whose states all stand costs two property reads and one shape read.
void apply_frame(NativeWindow& native, Rect frame);

void reassert_mapped(NativeWindow& native) {
    if (!gtk_widget_get_mapped(native.window)) return;
    // Now and then a stage's new size never takes (seen when a drag widens the window over
    // every display): asked once more. Only overlays: the person sizes the library window, and
    // a manager that keeps a window smaller would only be asked again and again.
    if (!native.focusable && native.frame && !native.frame_asked_again) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(native.window), &width, &height);
        if (width != std::max(1, to_pixels(native.frame->width)) || height != std::max(1, to_pixels(native.frame->height))) {
            native.frame_asked_again = true;
            log("window {}: its size {}x{} was never taken, asked for again", native.label, to_pixels(native.frame->width),
                to_pixels(native.frame->height));
            apply_frame(native, *native.frame);
        }
    }
    GdkWindow* gdk_window = gtk_widget_get_window(native.window);
    const auto states = read_wm_states(gdk_window);
    if (!states) return;
    // Being on every desktop is _NET_WM_DESKTOP's to say: openbox, for one, lists no sticky
    // state. A manager without desktops sets no desktop at all.
    if (native.sticky && states->desktop && *states->desktop != kEveryDesktop) {
        note_reasserted(native, "every desktop");
        gtk_window_stick(GTK_WINDOW(native.window));
    }
    if (native.keep_above && !states->above) {
        note_reasserted(native, "keep-above");
        gtk_window_set_keep_above(GTK_WINDOW(native.window), TRUE);
    }
    if (native.keep_below && !states->below) {
        note_reasserted(native, "keep-below");
        gtk_window_set_keep_below(GTK_WINDOW(native.window), TRUE);
    }
    // GtkWindow skips a hint it thinks unchanged: ask GDK, which always sends it.
    if (native.skip_taskbar && !states->skip_taskbar) {
        note_reasserted(native, "skip-taskbar");
        gdk_window_set_skip_taskbar_hint(gdk_window, TRUE);
    }
    if (native.skip_taskbar && !states->skip_pager) {
        note_reasserted(native, "skip-pager");
        gdk_window_set_skip_pager_hint(gdk_window, TRUE);
    }
    cairo_region_t* wanted = nullptr;
    if (native.input.whole_window) {
        const cairo_rectangle_int_t whole{0, 0, gdk_window_get_width(gdk_window), gdk_window_get_height(gdk_window)};
        wanted = cairo_region_create_rectangle(&whole);
    } else {
        wanted = input_region(native.input);
    }
    if (!input_shape_is(gdk_window, wanted)) {
        note_reasserted(native, "the input region");
        apply_input_shape(native);
    }
    cairo_region_destroy(wanted);
}

void apply_frame(NativeWindow& native, Rect frame) {
    gtk_window_move(GTK_WINDOW(native.window), to_pixels(frame.x), to_pixels(frame.y));
    gtk_window_resize(GTK_WINDOW(native.window), std::max(1, to_pixels(frame.width)), std::max(1, to_pixels(frame.height)));
}

gboolean clear_to_transparent(GtkWidget*, cairo_t* cairo, gpointer) {
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo);
    cairo_restore(cairo);
    return FALSE;
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data);
void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data) { apply_input_shape(*static_cast<NativeWindow*>(data)); }
void on_destroy(GtkWidget*, gpointer data);
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);

// Pages may move between our own pages only; a window of their own they never get.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    const auto& native = *static_cast<NativeWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || !is_app_page_uri(uri, native.app_scheme)) {
            log("window {}: navigation away from the program's pages refused", native.label);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* refuse_new_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& native = *static_cast<NativeWindow*>(data);
    log("the web process of window {} ended ({})", native.label,
        reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "ended");
    native.owner->on_page_event(native, WindowEventKind::web_process_ended);
}

}  // namespace

GtkWindows::GtkWindows(GtkEventLoop& loop, WebContext& web, WebTransport& transport) : loop(loop), web(web), transport(transport) {
    // A transparent window takes its visual when it is made: one made without a compositing
    // manager stays opaque, and one made with it shows black where it is transparent once the
    // manager is gone. Say so; windows made later follow the new state.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        g_signal_connect(screen, "composited-changed", G_CALLBACK(+[](GdkScreen* changed, gpointer) {
            log("compositing manager {}", gdk_screen_is_composited(changed) ? "started" : "gone: transparent windows show black");
        }), nullptr);
    }
}

GtkWindows::~GtkWindows() {
    for (auto& [label, native] : windows) {
        g_signal_handlers_disconnect_by_data(native->window, native.get());
        g_signal_handlers_disconnect_by_data(native->view, native.get());
        gtk_widget_destroy(native->window);
    }
}

void GtkWindows::set_event_handler(WindowEventHandler handler) { this->handler = std::move(handler); }

Status GtkWindows::create(WindowSpec spec) {
    if (auto valid = check_label(spec.label); !valid) return valid;
    if (loop.on_main_thread()) return create_on_main(std::move(spec));
    Status created = make_error("the main thread did not answer in time");
    auto waited = loop.call_main([&] { created = create_on_main(std::move(spec)); }, kMainCallTimeout);
    if (!waited) return waited;
    return created;
}

Status GtkWindows::create_on_main(WindowSpec spec) {
    if (windows.contains(spec.label)) return make_error("a window labelled " + spec.label + " exists already");
    auto native = std::make_unique<NativeWindow>();
    native->owner = this;
    native->label = spec.label;
    native->input = spec.input;
    native->focusable = spec.focusable;
    native->keep_above = spec.keep_above;
    native->keep_below = !spec.focusable && !spec.keep_above;
    native->sticky = spec.sticky;
    native->skip_taskbar = spec.skip_taskbar;
    native->app_scheme = web.settings().app_scheme;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native->window = window;
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, spec.title.c_str());
    gtk_window_set_default_size(gtk_window, std::max(1, to_pixels(spec.size.width)), std::max(1, to_pixels(spec.size.height)));
    if (spec.min_size) {
        GdkGeometry geometry{};
        geometry.min_width = to_pixels(spec.min_size->width);
        geometry.min_height = to_pixels(spec.min_size->height);
        gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(gtk_window, spec.decorations);
    gtk_window_set_resizable(gtk_window, spec.resizable);
    gtk_window_set_keep_above(gtk_window, spec.keep_above);
    if (!spec.focusable && !spec.keep_above) gtk_window_set_keep_below(gtk_window, TRUE);
    if (spec.sticky) gtk_window_stick(gtk_window);
    gtk_window_set_skip_taskbar_hint(gtk_window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(gtk_window, spec.skip_taskbar);
    if (!spec.focusable) {
        gtk_window_set_accept_focus(gtk_window, FALSE);
        gtk_window_set_focus_on_map(gtk_window, FALSE);
        // An overlay that never takes focus: out of the window cycle as well, and of a dock's
        // type, which window managers leave on screen when they show the desktop. A dock
        // that is not kept above is kept below: the managers then stack it with (openbox) or
        // under (mutter) ordinary windows rather than over them.
        gtk_window_set_type_hint(gtk_window, GDK_WINDOW_TYPE_HINT_DOCK);
    }
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window);
        GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
        // Without a compositing manager transparent pixels show black: stay opaque then.
        if (visual != nullptr && gdk_screen_is_composited(screen)) {
            gtk_widget_set_visual(window, visual);
        } else {
            log("window {}: no compositing manager, the window is not transparent", spec.label);
        }
        gtk_widget_set_app_paintable(window, TRUE);
        g_signal_connect(window, "draw", G_CALLBACK(clear_to_transparent), nullptr);
    }

    WebKitUserContentManager* content = transport.new_content_manager(spec.label);
    WebKitWebView* view = web.new_view(content, spec.shared_web_process, spec.transparent);
    native->view = view;
    if (spec.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    transport.attach_view(spec.label, view);

    NativeWindow* raw = native.get();
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_web_view), raw);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
    g_signal_connect_after(window, "map-event", G_CALLBACK(on_map_event), raw);
    g_signal_connect_after(window, "size-allocate", G_CALLBACK(on_size_allocate), raw);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);

    if (spec.frame) {
        native->frame = spec.frame;
        apply_frame(*native, *spec.frame);
    }
    gtk_widget_realize(window);
    apply_input_shape(*native);
    webkit_web_view_load_uri(view, page_url(web.settings().app_scheme, spec.page).c_str());
    {
        std::lock_guard lock(registry_mutex);
        registry[spec.label] = std::nullopt;
    }
    windows[spec.label] = std::move(native);
    if (spec.visible) gtk_widget_show_all(window);
    return {};
}

template <typename Change>
void GtkWindows::change(std::string_view label, Change change) {
    loop.post_main([this, label = std::string(label), change = std::move(change)]() mutable {
        const auto it = windows.find(label);
        if (it == windows.end()) return;  // gone since: nothing to change
        change(*it->second);
    });
}

bool GtkWindows::exists(std::string_view label) const {
    std::lock_guard lock(registry_mutex);
    return registry.contains(label);
}

std::vector<std::string> GtkWindows::labels() const {
    std::lock_guard lock(registry_mutex);
    std::vector<std::string> out;
    for (const auto& [label, id] : registry) out.push_back(label);
    return out;
}

std::optional<uint64_t> GtkWindows::native_id(std::string_view label) const {
    std::lock_guard lock(registry_mutex);
    const auto it = registry.find(label);
    return it == registry.end() ? std::nullopt : it->second;
}

void GtkWindows::show(std::string_view label) {
    change(label, [](NativeWindow& native) {
        if (!gtk_widget_get_visible(native.window)) restore_initial_states(native);
        gtk_widget_show_all(native.window);
        if (native.focusable) gtk_window_present(GTK_WINDOW(native.window));
    });
}

void GtkWindows::hide(std::string_view label) {
    change(label, [](NativeWindow& native) { gtk_widget_hide(native.window); });
}

void GtkWindows::focus(std::string_view label) {
    change(label, [](NativeWindow& native) {
        if (native.focusable) gtk_window_present(GTK_WINDOW(native.window));
    });
}

void GtkWindows::destroy(std::string_view label) {
    change(label, [](NativeWindow& native) { gtk_widget_destroy(native.window); });
}

void GtkWindows::reload(std::string_view label) {
    change(label, [](NativeWindow& native) { webkit_web_view_reload(native.view); });
}

void GtkWindows::set_frame(std::string_view label, Rect frame) {
    change(label, [frame](NativeWindow& native) {
        if (native.frame == frame) return;
        native.frame = frame;
        native.frame_asked_again = false;
        apply_frame(native, frame);
    });
}

void GtkWindows::set_title(std::string_view label, std::string title) {
    change(label, [title = std::move(title)](NativeWindow& native) { gtk_window_set_title(GTK_WINDOW(native.window), title.c_str()); });
}

void GtkWindows::set_keep_above(std::string_view label, bool above) {
    change(label, [above](NativeWindow& native) {
        const bool overlay = !native.focusable;
        native.keep_above = above;
        native.keep_below = overlay && !above;
        if (overlay && !above) gtk_window_set_keep_below(GTK_WINDOW(native.window), TRUE);
        gtk_window_set_keep_above(GTK_WINDOW(native.window), above);
    });
}

void GtkWindows::reassert_states(std::string_view label) {
    change(label, [](NativeWindow& native) { reassert_mapped(native); });
}

void GtkWindows::set_input_shape(std::string_view label, InputShape shape) {
    change(label, [shape = std::move(shape)](NativeWindow& native) mutable {
        if (native.input == shape) return;
        native.input = std::move(shape);
        apply_input_shape(native);
    });
}

GtkWidget* GtkWindows::web_view(std::string_view label) const {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : GTK_WIDGET(it->second->view);
}

void GtkWindows::on_mapped(NativeWindow& native) {
    apply_input_shape(native);
    if (GdkWindow* gdk_window = gtk_widget_get_window(native.window); gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
        std::lock_guard lock(registry_mutex);
        registry[native.label] = static_cast<uint64_t>(gdk_x11_window_get_xid(gdk_window));
    }
}

void GtkWindows::on_loaded(NativeWindow& native) {
    if (handler) handler({WindowEventKind::load_finished, native.label});
}

void GtkWindows::on_page_event(NativeWindow& native, WindowEventKind kind) {
    if (handler) handler({kind, native.label});
}

void GtkWindows::on_destroyed(NativeWindow& native) {
    g_signal_handlers_disconnect_by_data(native.window, &native);
    g_signal_handlers_disconnect_by_data(native.view, &native);
    const std::string label = native.label;
    transport.detach(label);
    web.forget_view(native.view);
    {
        std::lock_guard lock(registry_mutex);
        registry.erase(label);
    }
    windows.erase(label);  // `native` is gone from here on
    if (handler) handler({WindowEventKind::destroyed, label});
    if (windows.empty()) loop.raise_exit_request(std::nullopt);
}

namespace {

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto& native = *static_cast<NativeWindow*>(data);
    native.owner->on_mapped(native);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& native = *static_cast<NativeWindow*>(data);
    native.owner->on_destroyed(native);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& native = *static_cast<NativeWindow*>(data);
    if (event == WEBKIT_LOAD_STARTED) native.owner->on_page_event(native, WindowEventKind::load_started);
    if (event == WEBKIT_LOAD_FINISHED) native.owner->on_loaded(native);
}

}  // namespace

}  // namespace tumbleby::platform::linux_desktop
