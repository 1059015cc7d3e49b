/*
 * Opens a separate connection to the X server and turns raw properties and geometry into
 * DesktopWindow readings. open registers the connection with the error handler before constructing
 * the object, and the destructor unregisters it last. read_window relies on atoms and cardinal,
 * which both go through cardinals, with atom supplying cached names. Failed property reads come
 * back empty, so a window that vanishes midway gives none or a reading with parts missing. The
 * readers here take no lock although they share atom_cache, so their caller has to hold the
 * object's mutex.
 */
#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xlib.h>


#include <algorithm>
#include <mutex>

namespace tumbleby::platform::linux_desktop {

namespace {

// Xlib's error handler is one per process. Ours swallows the errors of our own connections
// (a window that closed between two requests) and hands every other one to the handler that
// was there before (GDK's).
std::mutex own_connections_mutex;
std::set<Display*> own_connections;
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
    {
        // The lock ends with this block, so the earlier handler is never called while it is held.
        std::lock_guard lock(own_connections_mutex);
        if (own_connections.contains(display)) return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

void adopt_connection(Display* display) {
    static std::once_flag installed;
    // Done once per process: a second XSetErrorHandler could return on_x_error itself as the
    // previous handler, and passing on another connection's error would then recurse without end.
    std::call_once(installed, [] { previous_handler = XSetErrorHandler(on_x_error); });
    std::lock_guard lock(own_connections_mutex);
    own_connections.insert(display);
}

void forget_connection(Display* display) {
    std::lock_guard lock(own_connections_mutex);
    own_connections.erase(display);
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    adopt_connection(display);
    return std::unique_ptr<X11Desktop>(new X11Desktop(display));
}

X11Desktop::X11Desktop(Display* display) : display(display), root(DefaultRootWindow(display)) {
    XSelectInput(display, root, PropertyChangeMask | SubstructureNotifyMask);
}

X11Desktop::~X11Desktop() {
    // Closing syncs with the server and can still bring in errors, so the connection stays
    // registered until it is closed.
    XCloseDisplay(display);
    forget_connection(display);
}

Atom X11Desktop::atom(const char* name) {
    auto found = atom_cache.find(name);
    if (found != atom_cache.end()) return found->second;
    // False creates an atom the server does not know yet. Atoms keep their value as long as the
    // server runs, so cached ones never go stale on this connection.
    const Atom value = XInternAtom(display, name, False);
    atom_cache.emplace(name, value);
    return value;
}

// max_items counts 32-bit units, and a longer property is cut there. A missing property, another
// type and a failed request all give an empty list, which callers cannot tell from a property
// without items.
std::vector<unsigned long> X11Desktop::cardinals(Window window, Atom property, Atom type, long max_items) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, max_items, False, type, &actual_type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Format 32 items arrive as longs whatever the machine's long is.
        if (format == 32 && actual_type == type) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::vector<Atom> X11Desktop::atoms(Window window, Atom property) {
    auto values = cardinals(window, property, XA_ATOM);
    return {values.begin(), values.end()};
}

std::optional<unsigned long> X11Desktop::cardinal(Window window, Atom property) {
    auto values = cardinals(window, property, XA_CARDINAL, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::optional<unsigned long> X11Desktop::current_desktop() { return cardinal(root, atom("_NET_CURRENT_DESKTOP")); }

std::optional<DesktopWindow> X11Desktop::read_window(Window window, std::optional<unsigned long> desktop) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
    if (attributes.map_state != IsViewable) return std::nullopt;

    const auto types = atoms(window, atom("_NET_WM_WINDOW_TYPE"));
    for (const char* skipped : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"}) {
        if (std::ranges::find(types, atom(skipped)) != types.end()) return std::nullopt;
    }
    const auto state = atoms(window, atom("_NET_WM_STATE"));
    // Some window managers keep minimised windows mapped, so map_state alone does not rule them
    // out.
    if (std::ranges::find(state, atom("_NET_WM_STATE_HIDDEN")) != state.end()) return std::nullopt;
    if (desktop) {
        const auto on = cardinal(window, atom("_NET_WM_DESKTOP"));
        if (on && *on != 0xFFFFFFFFul && *on != *desktop) return std::nullopt;
    }

    int root_x = 0;
    int root_y = 0;
    Window child = None;
    // The position in `attributes` is relative to the parent, often the manager's frame, so the
    // client's own corner is translated to root coordinates.
    if (!XTranslateCoordinates(display, window, root, 0, 0, &root_x, &root_y, &child)) return std::nullopt;

    DesktopWindow out;
    out.number = static_cast<std::uint32_t>(window);
    double left = root_x, top = root_y;
    double right = root_x + attributes.width, bottom = root_y + attributes.height;
    // The window manager's frame lies outside the client; a client-side frame's shadow inside.
    const auto frame = cardinals(window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
    // The order is left, right, top, bottom. A client at 100,130 of 800 by 600 with extents 1, 1,
    // 30, 1 spans 99 to 901 and 100 to 731, so 802 by 631.
    if (frame.size() == 4) {
        left -= double(frame[0]);
        right += double(frame[1]);
        top -= double(frame[2]);
        bottom += double(frame[3]);
    }
    const auto shadow = cardinals(window, atom("_GTK_FRAME_EXTENTS"), XA_CARDINAL, 4);
    if (shadow.size() == 4) {
        left += double(shadow[0]);
        right -= double(shadow[1]);
        top += double(shadow[2]);
        bottom -= double(shadow[3]);
    }
    out.x = left;
    out.y = top;
    // A shadow larger than the window would make the size negative: 40 wide with 26 on each side
    // gives -12, reported as 0.
    out.width = std::max(0.0, right - left);
    out.height = std::max(0.0, bottom - top);
    if (auto pid = cardinal(window, atom("_NET_WM_PID"))) out.pid = static_cast<std::int32_t>(*pid);
    if (auto opacity = cardinal(window, atom("_NET_WM_WINDOW_OPACITY"))) out.alpha = double(*opacity) / 4294967295.0;
    if (std::ranges::find(state, atom("_NET_WM_STATE_ABOVE")) != state.end()) out.layer = kAboveLayer;
    return out;
}

}  // namespace tumbleby::platform::linux_desktop
