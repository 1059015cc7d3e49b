// Menus realised as GTK menus: the tray's menu and context menus popped up at the pointer.
// Every call and every hook call happens on the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/menu.h"

namespace tumbleby::platform::linux_desktop {

struct MenuHookSlot;

class GtkMenus final : public Menus {
public:
    GtkMenus();

    void set_event_hook(MenuEventHook hook) override;
    // At the pointer, on whatever window is under it; the menu is destroyed once closed.
    Status popup_context_menu(const Menu& menu) override;
    // The same, attached to a window of ours (a stage window) so it stacks above it.
    Status popup_context_menu_on(const Menu& menu, GtkWidget* attach_to);

    // A new GtkMenu for the model whose choices reach the hook, with its floating reference
    // sunk: the caller owns one reference and destroys the menu with gtk_widget_destroy.
    GtkWidget* realise(const Menu& menu);

private:
    std::shared_ptr<MenuHookSlot> hook;
};

}  // namespace tumbleby::platform::linux_desktop
