/*
 * Turns GTK's drag signals on a widget into enter, over, leave and drop events for one handler. A
 * DropState hung on the widget carries the position and the inside flag from signal to signal.
 * Motion reports enter once and then over; a drop only requests the data, and the drop event
 * follows when that data arrives. Stopping each signal's emission keeps the widget's own handling
 * from running on the same drag.
 */
#include "platform/linux/file_drop.h"

#include "base/log.h"

namespace tumbleby::platform::linux_desktop {

namespace {

constexpr const char* kDataKey = "tumbleby-file-drop";

struct DropState {
    FileDropHandler handler;
    bool inside = false;
    // Set between a "drag-leave" and the idle call that reports it; a motion or a drop in between
    // clears it, which cancels the leave.
    bool leave_pending = false;
    double x = 0;
    double y = 0;
};

void emit(DropState& state, FileDropEvent event) {
    // An exception must not unwind through the GTK code that called the signal handler, so it ends
    // here in the log.
    try {
        if (state.handler) state.handler(event);
    } catch (const std::exception& e) {
        log("file drop: {}", e.what());
    }
}

// A drag of files from another program: ours to handle, not the widget's.
bool is_file_drag(GtkWidget* widget, GdkDragContext* context) {
    // GTK knows the source widget only for a drag begun in this program; such a drag is left to
    // the widget.
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
    }
    (void)widget;
    return false;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (!is_file_drag(widget, context)) return FALSE;
    state->leave_pending = false;
    state->x = x;
    state->y = y;
    if (!state->inside) {
        state->inside = true;
        emit(*state, {FileDropEvent::Kind::enter, double(x), double(y), {}});
    }
    emit(*state, {FileDropEvent::Kind::over, double(x), double(y), {}});
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    g_signal_stop_emission_by_name(widget, "drag-motion");
    return TRUE;
}

gboolean emit_pending_leave(gpointer data) {
    // The reference taken in on_leave keeps the widget, and the state attached to it, alive until
    // this call. With leave, motion, leave in one turn two calls are queued: the first reports the
    // leave and clears the flag, the second finds it cleared and reports nothing.
    GtkWidget* widget = GTK_WIDGET(data);
    if (auto* state = static_cast<DropState*>(g_object_get_data(G_OBJECT(widget), kDataKey))) {
        if (state->leave_pending) {
            state->leave_pending = false;
            state->inside = false;
            emit(*state, {FileDropEvent::Kind::leave, 0, 0, {}});
        }
    }
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

// GTK also sends "drag-leave" right before "drag-drop": the leave is told only when no drop
// follows it in the same turn of the loop.
void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (!state->inside || !is_file_drag(widget, context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (state->leave_pending) return;
    state->leave_pending = true;
    g_idle_add(emit_pending_leave, g_object_ref(widget));
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (!is_file_drag(widget, context)) return FALSE;
    state->leave_pending = false;
    state->x = x;
    state->y = y;
    // The paths are not known yet: this asks the source for them, and on_data receives the answer.
    // Until then inside stays true.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
             guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (!is_file_drag(widget, context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* bytes = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    std::vector<std::string> paths;
    if (bytes != nullptr && length > 0) {
        paths = paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
    }
    // The source is told of success only when at least one path was read, and never to delete its
    // files. The handler gets the drop event either way, at the position on_drop stored, so it can
    // end its hover display.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    state->inside = false;
    emit(*state, {FileDropEvent::Kind::drop, state->x, state->y, std::move(paths)});
}

}  // namespace

void attach_file_drop(GtkWidget* widget, FileDropHandler handler) {
    if (auto* state = static_cast<DropState*>(g_object_get_data(G_OBJECT(widget), kDataKey))) {
        // The signals are already connected to this state, so only the handler changes; connecting
        // again would report each event twice.
        state->handler = std::move(handler);
        return;
    }
    auto* state = new DropState{std::move(handler)};
    // The widget owns the state: it is deleted when the widget's data is cleared.
    g_object_set_data_full(G_OBJECT(widget), kDataKey, state, [](gpointer data) { delete static_cast<DropState*>(data); });
    // A widget that is no drop target yet (any widget but a web view) becomes one for files.
    if (gtk_drag_dest_get_target_list(widget) == nullptr) {
        // No default behaviour is asked for, since on_motion answers the drag status and on_drop
        // fetches the data themselves.
        gtk_drag_dest_set(widget, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_dest_add_uri_targets(widget);
    } else {
        // The existing list is extended rather than replaced, so the widget keeps accepting its
        // other targets.
        GtkTargetList* targets = gtk_drag_dest_get_target_list(widget);
        gtk_target_list_add_uri_targets(targets, 0);
    }
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), state);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), state);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace tumbleby::platform::linux_desktop
