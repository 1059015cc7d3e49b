// Windows with web views, found by label. Every operation may be called from any thread: it
// is handed to the main thread, where a window that is gone by then is skipped silently.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/geometry.h"

namespace tumbleby::platform {

// Where a window takes pointer input; elsewhere clicks reach the window below it.
struct InputShape {
    bool whole_window = true;
    std::vector<Rect> rects;  // window-relative points, used when whole_window is false

    static InputShape everywhere() { return {}; }
    static InputShape nowhere() { return {false, {}}; }
    static InputShape only(std::vector<Rect> rects) { return {false, std::move(rects)}; }
    bool operator==(const InputShape&) const = default;
};

struct WindowSpec {
    std::string label;        // unique; decides the window's command grants
    std::string page;         // path of an embedded page with optional query: "/stage.html?d=0"
    std::string title;
    Size size{800, 600};
    std::optional<Size> min_size;
    // Desktop points; when set it places the window and wins over size. The position is the
    // window's top-left (of its title bar where it has decorations), the size its content.
    std::optional<Rect> frame;
    bool decorations = true;
    bool resizable = true;
    bool transparent = false;   // RGBA visual and a transparent page background
    bool keep_above = false;
    bool sticky = false;        // on every desktop
    bool skip_taskbar = false;  // out of the taskbar and the pager
    bool focusable = true;      // false: never takes focus, not even when shown
    bool visible = true;
    InputShape input;
    // Stage windows share one web process; the library window gets its own.
    bool shared_web_process = false;
};

enum class WindowEventKind {
    load_started,        // a page (or a reload of it) started loading: the old page is gone
    load_finished,       // the page finished loading (also after a reload)
    web_process_ended,   // the page's web process crashed or was ended: the page is gone
    destroyed,           // gone, by `destroy` or because the user closed it
};

struct WindowEvent {
    WindowEventKind kind;
    std::string label;
};

// Called on the main thread.
using WindowEventHandler = std::function<void(const WindowEvent&)>;

class Windows {
public:
    virtual ~Windows() = default;

    // Creates the window with its web view and starts loading its page. From a worker this
    // waits (bounded) for the main thread. Fails for an empty or taken label.
    virtual Status create(WindowSpec spec) = 0;

    virtual bool exists(std::string_view label) const = 0;
    virtual std::vector<std::string> labels() const = 0;

    virtual void show(std::string_view label) = 0;  // a window that is not focusable stays unfocused
    virtual void hide(std::string_view label) = 0;
    virtual void focus(std::string_view label) = 0;
    virtual void destroy(std::string_view label) = 0;
    // Loads the window's page again (a new web process when the old one ended).
    virtual void reload(std::string_view label) = 0;

    virtual void set_frame(std::string_view label, Rect frame) = 0;
    virtual void set_title(std::string_view label, std::string title) = 0;
    virtual void set_keep_above(std::string_view label, bool above) = 0;
    virtual void set_input_shape(std::string_view label, InputShape shape) = 0;
    // Asks the window manager again for the states the window was made with (keep-above as
    // last set, every desktop, out of the taskbar and the pager) and the X server for its
    // input shape, each only where the window no longer has it. A hidden window is left be:
    // it gets them again when it is shown.
    virtual void reassert_states(std::string_view label) = 0;

    // The desktop's id of the window (the X11 window), once it is mapped.
    virtual std::optional<uint64_t> native_id(std::string_view label) const = 0;

    // Set once, before the first window is created.
    virtual void set_event_handler(WindowEventHandler handler) = 0;
};

// Label rules: a label is 1 to 64 bytes of ASCII letters, digits, "-" and "_".
Status check_label(std::string_view label);

}  // namespace tumbleby::platform
