// One connection of our own to the X server, with the EWMH reading every desktop query
// shares. All calls on one object are serialised by its mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/awareness.h"

// Xlib's types without its header, whose macros (Status, None, Bool) clash with ours.
struct _XDisplay;

namespace tumbleby::platform::linux_desktop {

class X11Desktop final : public DisplaySource,
                         public DesktopWindows,
                         public Pointer,
                         public IdleTime,
                         public FullscreenProbe,
                         public Mirroring,
                         public Compositing {
public:
    // None when no X display can be opened.
    static std::unique_ptr<X11Desktop> open();
    ~X11Desktop() override;

    Result<std::vector<Monitor>> monitors() override;       // displays.cpp
    std::vector<DesktopWindow> windows() override;          // desktop_windows.cpp
    std::optional<DesktopWindow> active_window() override;  // desktop_windows.cpp
    std::optional<PointerState> read_pointer() override;    // pointer.cpp
    std::chrono::milliseconds since_last_input() override;  // idle.cpp
    bool fullscreen_app_active(const std::set<std::uint64_t>& own_windows) override;  // fullscreen.cpp
    std::vector<ActiveOutput> outputs() override;           // mirroring.cpp
    bool compositing_manager_running() override;            // fullscreen.cpp

private:
    explicit X11Desktop(_XDisplay* display);
    using Window = unsigned long;
    using Atom = unsigned long;

    // x11_desktop.cpp: properties and geometry. Windows may vanish at any moment: every read
    // of another client's window tolerates its absence (errors on our connections are
    // swallowed by the process's error handler, which passes other connections' errors on).
    Atom atom(const char* name);
    std::vector<unsigned long> cardinals(Window window, Atom property, Atom type, long max_items = 4096);
    std::vector<Atom> atoms(Window window, Atom property);
    std::optional<unsigned long> cardinal(Window window, Atom property);
    std::optional<DesktopWindow> read_window(Window window, std::optional<unsigned long> current_desktop);
    std::optional<unsigned long> current_desktop();
    // desktop_windows.cpp: the X server's events mark what changed since the last read.
    void drain_events();
    void mark_dirty(Window window);  // a client, or the frame around one
    Window top_level_of(Window window);

    std::mutex mutex;
    _XDisplay* display;
    Window root;
    std::map<std::string, Atom> atom_cache;
    // Each client's last reading, read again only after an event about it or its frame.
    struct Client {
        std::optional<DesktopWindow> read;
        Window frame = 0;
        bool dirty = true;
    };
    std::map<Window, Client> clients;
    std::map<Window, Window> frame_owner;  // the window manager's frame to its client
    std::vector<Window> stacking;          // bottom to top
    bool list_stale = true;
    bool changed = true;
    std::vector<DesktopWindow> cached_windows;
};

}  // namespace tumbleby::platform::linux_desktop
