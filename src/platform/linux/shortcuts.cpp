/*
 * Registers system-wide shortcuts on X11 and reports both press and release to their handlers.
 * Presses come from keybinder through on_press; releases come from a filter on GDK's root window,
 * matched by keycode. The `down` flag joins the two: a press sets it, and a release counts only
 * while it is set. The bindings map has no lock, so registration and event handling belong on the
 * GTK thread.
 */
#include "platform/linux/shortcuts.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <map>

// Xlib's macro would hide the program's Status type.
#undef Status

#include "base/log.h"
#include "platform/accelerator.h"

namespace tumbleby::platform::linux_desktop {

namespace {

struct Binding {
    ShortcutHandler handler;
    KeyCode keycode = 0;
    bool down = false;
};

class KeybinderShortcuts final : public GlobalShortcuts {
public:
    KeybinderShortcuts() {
        root = gdk_get_default_root_window();
        gdk_window_add_filter(root, on_x_event, this);
    }

    ~KeybinderShortcuts() override {
        // Keybinder holds raw pointers to the bindings, so they are unbound before the map goes
        // away.
        unregister_all();
        gdk_window_remove_filter(root, on_x_event, this);
    }

    Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) override {
        auto parsed = parse_accelerator(accelerator);
        if (!parsed) return std::move(parsed).take_error();
        // This GTK form is the map's key and what keybinder is given; unregistering must derive it
        // the same way to find the entry.
        const std::string keystring = to_gtk_accelerator(*parsed);
        if (bindings.contains(keystring)) return make_error(kShortcutAlreadyRegistered);
        const guint keyval = gdk_keyval_from_name(parsed->key.c_str());
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(root));
        const KeyCode keycode = XKeysymToKeycode(display, keyval);
        // XKeysymToKeycode gives 0 for a key the current layout lacks, and a release could then
        // not be matched.
        if (keycode == 0) return make_error("the keyboard has no key `" + parsed->key + "`");
        auto binding = std::make_unique<Binding>(Binding{std::move(handler), keycode, false});
        // The Binding is held by pointer, so this address stays valid while the map changes;
        // on_press gets it as `data`.
        auto* raw = binding.get();
        bindings.emplace(keystring, std::move(binding));
        if (!keybinder_bind_full(keystring.c_str(), on_press, raw, nullptr)) {
            // Undone on failure, or a later attempt would be told that the shortcut is already
            // registered here.
            bindings.erase(keystring);
            return make_error(kShortcutTakenElsewhere);
        }
        return {};
    }

    void unregister_shortcut(std::string_view accelerator) override {
        auto parsed = parse_accelerator(accelerator);
        if (!parsed) return;
        const std::string keystring = to_gtk_accelerator(*parsed);
        if (bindings.erase(keystring) > 0) keybinder_unbind_all(keystring.c_str());
    }

    void unregister_all() override {
        for (const auto& [keystring, binding] : bindings) keybinder_unbind_all(keystring.c_str());
        bindings.clear();
    }

private:
    static void fire(Binding& binding, ShortcutState state) {
        // A copy, because the handler may unregister its own shortcut and so destroy `binding`
        // while it runs.
        ShortcutHandler handler = binding.handler;
        // Exceptions must not travel up through the C callbacks of keybinder and GDK.
        try {
            if (handler) handler(state);
        } catch (const std::exception& e) {
            log("shortcut: {}", e.what());
        }
    }

    static void on_press(const char*, void* data) {
        auto* binding = static_cast<Binding*>(data);
        binding->down = true;
        fire(*binding, ShortcutState::pressed);
    }

    // The grab that delivered the press also delivers the key's release, whatever modifiers
    // are still held by then.
    static GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<KeybinderShortcuts*>(data);
        const XEvent* event = static_cast<const XEvent*>(native);
        if (event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        for (auto& [keystring, binding] : self->bindings) {
            if (binding->down && binding->keycode == event->xkey.keycode) {
                binding->down = false;
                fire(*binding, ShortcutState::released);
                // Needed after the handler has run: it may have changed the map, which would leave
                // the loop's iterator invalid.
                break;
            }
        }
        // The event passes on in either case, so other users of the root window's events still get
        // it.
        return GDK_FILTER_CONTINUE;
    }

    GdkWindow* root = nullptr;
    std::map<std::string, std::unique_ptr<Binding>> bindings;
};

}  // namespace

Result<std::unique_ptr<GlobalShortcuts>> make_global_shortcuts() {
    GdkDisplay* display = gdk_display_get_default();
    // Checked before keybinder_init, which works on X11 alone; a Wayland session gets an error
    // instead.
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return make_error("global shortcuts need an X11 display");
    keybinder_init();
    return std::unique_ptr<GlobalShortcuts>(std::make_unique<KeybinderShortcuts>());
}

}  // namespace tumbleby::platform::linux_desktop
