// Other applications' windows from the window manager's stacking list, read again only after
// the X server told us that something relevant changed.

#include <algorithm>

#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

namespace {

// Checked for windows other than the root. Changes on the root are sorted out earlier in
// drain_events, where only the stacking list and the current desktop count.
constexpr const char* kRelevantProperties[] = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW", "_NET_WORKAREA",
    "_NET_WM_STATE",             "_NET_WM_DESKTOP",      "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS",
    "_NET_WM_WINDOW_OPACITY",    "_NET_WM_WINDOW_TYPE",
};

}  // namespace

// The window may be a client or the frame around one; a frame is traced back to its client through
// frame_owner. Events for unknown windows change nothing. `dirty` asks for one client to be read
// again, `changed` for the result list to be rebuilt.
void X11Desktop::mark_dirty(Window window) {
    if (auto client = clients.find(window); client != clients.end()) {
        client->second.dirty = true;
        changed = true;
    } else if (auto owner = frame_owner.find(window); owner != frame_owner.end()) {
        if (auto framed = clients.find(owner->second); framed != clients.end()) framed->second.dirty = true;
        changed = true;
    }
}

// Call with the mutex held, as windows() does. XPending is asked before each XNextEvent, which
// would otherwise block on an empty queue.
void X11Desktop::drain_events() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case PropertyNotify: {
                const Atom property = event.xproperty.atom;
                if (event.xproperty.window == root) {
                    if (property == atom("_NET_CLIENT_LIST_STACKING")) {
                        list_stale = changed = true;
                    } else if (property == atom("_NET_CURRENT_DESKTOP")) {
                        // read_window is given the current desktop, so after a switch every
                        // earlier reading is out of date, though the stacking list is not.
                        for (auto& [window, client] : clients) client.dirty = true;
                        changed = true;
                    }
                    break;
                }
                // Clients change their titles and user times all the time; only the
                // properties that move, hide or re-stack a window count.
                for (const char* name : kRelevantProperties) {
                    if (property == atom(name)) mark_dirty(event.xproperty.window);
                }
                break;
            }
            case ConfigureNotify:
                mark_dirty(event.xconfigure.window);
                break;
            case MapNotify:
                mark_dirty(event.xmap.window);
                break;
            case UnmapNotify:
                mark_dirty(event.xunmap.window);
                break;
            case ReparentNotify:
                // The window now has another parent. Frame 0 makes windows() look for the new
                // frame, and the old entry goes so that events of the former frame no longer count
                // for this client.
                if (auto client = clients.find(event.xreparent.window); client != clients.end()) {
                    frame_owner.erase(client->second.frame);
                    client->second.frame = 0;
                    client->second.dirty = true;
                    changed = true;
                }
                break;
            case DestroyNotify:
                // The id may be that of a frame or of a client, so both maps are tried. Only a
                // lost client makes the stacking list stale.
                frame_owner.erase(event.xdestroywindow.window);
                if (clients.erase(event.xdestroywindow.window) > 0) list_stale = changed = true;
                break;
            default:
                break;
        }
    }
}

// Climbs to the ancestor directly below the root. A client inside a frame gives the frame; one
// without a frame gives itself. If the window vanishes during the climb, or no top is found within
// 16 steps, the window itself is returned.
X11Desktop::Window X11Desktop::top_level_of(Window window) {
    Window current = window;
    for (int depth = 0; depth < 16; ++depth) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return window;
        // The child list is not used, but Xlib allocates it with every query.
        if (children != nullptr) XFree(children);
        if (parent == root_return || parent == 0) return current;
        current = parent;
    }
    return window;
}

std::vector<DesktopWindow> X11Desktop::windows() {
    std::lock_guard lock(mutex);
    drain_events();
    if (!changed) return cached_windows;
    // Cleared before anything is read: an event that arrives during the reading stays queued and
    // sets the flag again on the next call.
    changed = false;
    if (list_stale) {
        list_stale = false;
        const auto listed = cardinals(root, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        stacking.assign(listed.begin(), listed.end());
        for (Window window : stacking) {
            // Only a window seen for the first time is subscribed, and before it is read, so a
            // change after the reading is sure to send an event.
            if (clients.try_emplace(window).second) {
                XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
            }
        }
        // Forgets clients that left the list, together with their frame entries, so that a reused
        // window id does not meet old data.
        std::erase_if(clients, [&](const auto& entry) {
            if (std::ranges::find(stacking, entry.first) != stacking.end()) return false;
            frame_owner.erase(entry.second.frame);
            return true;
        });
    }
    const auto desktop = current_desktop();
    std::vector<DesktopWindow> found;
    found.reserve(stacking.size());
    // The window manager lists windows from bottom to top; walking backwards puts the topmost one
    // first.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        Client& client = clients[*it];
        if (client.dirty) {
            client.dirty = false;
            client.read = read_window(*it, desktop);
            // The climb costs a round trip for each level, so the frame is kept until a reparent
            // resets it to 0.
            if (client.frame == 0) {
                client.frame = top_level_of(*it);
                frame_owner[client.frame] = *it;
            }
        }
        // A client without a reading is left out of the result but stays in `clients`, so a later
        // event can bring it back.
        if (client.read) found.push_back(*client.read);
    }
    // Sends requests still in Xlib's buffer, such as new event subscriptions, since the next call
    // may be a while away.
    XFlush(display);
    cached_windows = std::move(found);
    return cached_windows;
}
// Asks the server each time and leaves the cache and its flags alone. A missing property and
// window 0 both mean that no window is active. No desktop is passed to read_window here.
std::optional<DesktopWindow> X11Desktop::active_window() {
    std::lock_guard lock(mutex);
    const auto active = cardinals(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    if (active.empty() || active.front() == 0) return std::nullopt;
    return read_window(static_cast<Window>(active.front()), std::nullopt);
}

}  // namespace tumbleby::platform::linux_desktop
