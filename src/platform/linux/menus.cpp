/*
 * Builds GTK menus from menu models and pops them up at the pointer. fill walks the model
 * recursively and gives each choosable item its own Activation, which pairs the item's id with the
 * shared hook slot. Choosing an item looks up the current hook in that slot and calls it with the
 * id. A popup owns one reference to its menu, given up in an idle call after closing or at once if
 * the menu did not show.
 */
#include "platform/linux/menus.h"

#include <mutex>

#include "base/log.h"
#include "platform/accelerator.h"

namespace tumbleby::platform::linux_desktop {

// Shared with every realised item, so a menu still open when the hook changes (or after
// GtkMenus is gone) reaches the current hook, or none.
struct MenuHookSlot {
    // Guards call, which set_event_hook replaces and on_activate copies.
    std::mutex mutex;
    MenuEventHook call;
};

namespace {

// One per connected item, owned by its signal connection and deleted with it.
struct Activation {
    std::shared_ptr<MenuHookSlot> hook;
    std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
    auto* activation = static_cast<Activation*>(data);
    MenuEventHook call;
    {
        // The hook is copied under the lock and called after its release, so a hook that sets a
        // new one does not lock the same mutex twice.
        const std::lock_guard lock(activation->hook->mutex);
        call = activation->hook->call;
    }
    if (!call) return;
    try {
        call(activation->id);
    } catch (const std::exception& e) {
        log("menu event {}: {}", activation->id, e.what());
    }
}

// Maps the parsed modifier bits to GDK's, Alt being MOD1: kControl | kShift gives GDK_CONTROL_MASK
// | GDK_SHIFT_MASK.
GdkModifierType gdk_modifiers(unsigned modifiers) {
    unsigned out = 0;
    if (modifiers & kControl) out |= GDK_CONTROL_MASK;
    if (modifiers & kAlt) out |= GDK_MOD1_MASK;
    if (modifiers & kShift) out |= GDK_SHIFT_MASK;
    if (modifiers & kSuper) out |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(out);
}

// The accelerator only labels the item; a text that does not parse leaves the item without one.
void label_accelerator(GtkWidget* item, const std::string& accelerator) {
    if (accelerator.empty()) return;
    auto parsed = parse_accelerator(accelerator);
    if (!parsed) return;
    const guint keyval = gdk_keyval_from_name(parsed->key.c_str());
    // GDK answers VoidSymbol for a key name it does not know; the item then shows no accelerator.
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, gdk_modifiers(parsed->modifiers));
}

void fill(GtkWidget* shell, const std::vector<MenuItem>& items, const std::shared_ptr<MenuHookSlot>& hook) {
    for (const MenuItem& model : items) {
        GtkWidget* item = nullptr;
        switch (model.kind) {
            case MenuItem::Kind::separator:
                item = gtk_separator_menu_item_new();
                break;
            case MenuItem::Kind::check:
                item = gtk_check_menu_item_new_with_label(model.label.c_str());
                // Set before connecting: setting the state emits "activate".
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), model.checked);
                break;
            case MenuItem::Kind::normal:
                item = gtk_menu_item_new_with_label(model.label.c_str());
                break;
            case MenuItem::Kind::submenu: {
                item = gtk_menu_item_new_with_label(model.label.c_str());
                GtkWidget* child = gtk_menu_new();
                // The same slot goes to every level, so one hook serves submenus too.
                fill(child, model.children, hook);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), child);
                break;
            }
        }
        // Separators and submenu parents are no choices: they get neither an accelerator nor a
        // handler, and so never reach the hook.
        if (model.kind == MenuItem::Kind::normal || model.kind == MenuItem::Kind::check) {
            label_accelerator(item, model.accelerator);
            // The connection's destroy function frees the Activation when the item goes away,
            // whether or not it was ever chosen.
            g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation{hook, model.id},
                                  [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                                  GConnectFlags(0));
        }
        gtk_widget_set_sensitive(item, model.enabled);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

// A button press at the pointer: GTK needs an event to place the menu and grab the pointer.
GdkEvent* pointer_event() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return nullptr;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gint x = 0;
    gint y = 0;
    // Read relative to the root window, so the same pair serves as window and root coordinates
    // below: a pointer at 300, 200 gives x = x_root = 300 and y = y_root = 200.
    gdk_window_get_device_position(root, pointer, &x, &y, nullptr);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // The event owns a reference to its window, which gdk_event_free releases, so one is taken for
    // it here.
    event->button.window = GDK_WINDOW(g_object_ref(root));
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = x;
    event->button.y_root = y;
    event->button.button = GDK_BUTTON_SECONDARY;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, pointer);
    return event;
}

}  // namespace

GtkMenus::GtkMenus() : hook(std::make_shared<MenuHookSlot>()) {}

void GtkMenus::set_event_hook(MenuEventHook new_hook) {
    const std::lock_guard lock(hook->mutex);
    hook->call = std::move(new_hook);
}

GtkWidget* GtkMenus::realise(const Menu& menu) {
    GtkWidget* shell = gtk_menu_new();
    g_object_ref_sink(shell);
    fill(shell, menu.items, hook);
    return shell;
}

Status GtkMenus::popup_context_menu(const Menu& menu) { return popup_context_menu_on(menu, nullptr); }

Status GtkMenus::popup_context_menu_on(const Menu& menu, GtkWidget* attach_to) {
    // Checked before anything is built, so an empty model leaves nothing to free.
    if (menu.items.empty()) return make_error("empty menu");
    GdkEvent* event = pointer_event();
    if (event == nullptr) return make_error("no display");
    GtkWidget* shell = realise(menu);
    if (attach_to != nullptr) gtk_menu_attach_to_widget(GTK_MENU(shell), attach_to, nullptr);
    // The item's "activate" comes after the menu's "deactivate": destroy it once idle.
    g_signal_connect(shell, "deactivate", G_CALLBACK(+[](GtkMenuShell* closed, gpointer) {
        g_idle_add([](gpointer data) -> gboolean {
            GtkWidget* widget = GTK_WIDGET(data);
            // Destroying takes the menu apart; the unref then gives up the reference realise left
            // to the caller.
            gtk_widget_destroy(widget);
            g_object_unref(widget);
            return G_SOURCE_REMOVE;
        }, closed);
    }), nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(shell), event);
    gdk_event_free(event);
    // GTK reports no failure from the popup itself; a menu that is not visible now was not shown,
    // so it is released here instead of waiting for a close.
    if (!gtk_widget_get_visible(shell)) {
        gtk_widget_destroy(shell);
        g_object_unref(shell);
        return make_error("the menu could not be shown");
    }
    return {};
}

}  // namespace tumbleby::platform::linux_desktop
