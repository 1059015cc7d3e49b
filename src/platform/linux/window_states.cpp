/*
 * Asks the X server what a GDK window has right now: its manager states, its desktop and its input
 * shape. Both public functions first turn away a null window or one on another backend, then send
 * requests on GDK's own connection inside an error trap. read_wm_states gets both its properties
 * through read_items, while input_shape_is compares whole regions. Nothing is cached, so an answer
 * holds only for the moment of the call.
 */
#include "platform/linux/window_states.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <vector>

namespace tumbleby::platform::linux_desktop {

namespace {

// The items of a 32-bit property (atoms or cardinals), empty when it is absent or of another
// type. A window that vanished since is an X error, trapped here.
std::vector<unsigned long> read_items(GdkWindow* window, const char* name, ::Atom type) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    ::Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    // The length counts 32-bit units, so at most 64 items are read. The request waits for its
    // reply, so an error about the window arrives while the trap is still in place.
    const int status = XGetWindowProperty(xdisplay, GDK_WINDOW_XID(window), gdk_x11_get_xatom_by_name_for_display(display, name),
                                          0, 64, False, type, &actual, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::vector<unsigned long> items;
    if (status == Success && data != nullptr && actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

}  // namespace

// An X window that has vanished gives a WmStates full of defaults, not none, because read_items
// returns empty lists for it.
std::optional<WmStates> read_wm_states(GdkWindow* window) {
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(window);
    auto is = [display](unsigned long atom, const char* name) {
        return atom == gdk_x11_get_xatom_by_name_for_display(display, name);
    };
    WmStates states;
    for (unsigned long atom : read_items(window, "_NET_WM_STATE", XA_ATOM)) {
        if (is(atom, "_NET_WM_STATE_ABOVE")) states.above = true;
        if (is(atom, "_NET_WM_STATE_BELOW")) states.below = true;
        if (is(atom, "_NET_WM_STATE_SKIP_TASKBAR")) states.skip_taskbar = true;
        if (is(atom, "_NET_WM_STATE_SKIP_PAGER")) states.skip_pager = true;
    }
    const auto desktop = read_items(window, "_NET_WM_DESKTOP", XA_CARDINAL);
    // Where long has 64 bits, 0xFFFFFFFF can arrive sign-extended as 0xFFFFFFFFFFFFFFFF; the mask
    // brings it back to the value of kEveryDesktop.
    if (!desktop.empty()) states.desktop = desktop.front() & 0xFFFFFFFFUL;
    return states;
}

bool input_shape_is(GdkWindow* window, const cairo_region_t* wanted) {
    // True tells the caller to leave the shape alone, so a window with no X shape to read counts
    // as matching.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return true;
    GdkDisplay* display = gdk_window_get_display(window);
    int count = 0;
    int ordering = 0;
    gdk_x11_display_error_trap_push(display);
    XRectangle* rects = XShapeGetRectangles(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), ShapeInput, &count, &ordering);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    if (failed) {
        if (rects != nullptr) XFree(rects);
        return true;  // gone: nothing to mend
    }
    // The server may band the same area into other rectangles: compare areas, not lists.
    cairo_region_t* current = cairo_region_create();
    // With a count of 0 the region stays empty and matches only an empty `wanted`.
    for (int i = 0; i < count; ++i) {
        const cairo_rectangle_int_t area{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
        cairo_region_union_rectangle(current, &area);
    }
    if (rects != nullptr) XFree(rects);
    const bool same = cairo_region_equal(current, wanted);
    cairo_region_destroy(current);
    return same;
}

}  // namespace tumbleby::platform::linux_desktop
