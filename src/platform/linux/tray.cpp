#include "platform/linux/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <memory>
#include <mutex>
#include <string>

#include "base/log.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// The themed icon of the installed desktop entry, and a generic one for a theme without it.
constexpr const char* kApplicationIcon = "app.tumbleby.desktop";
constexpr const char* kFallbackIcon = "application-x-executable";

// The one-colour tray icon that stands out on the panel: a light one for a dark panel, a dark one
// otherwise. GTK knows the desktop's theme, not the panel's colour; a desktop that is dark is
// taken to mean a dark panel. The library's own theme has no say: the panel is the desktop's.
std::string tray_icon_name(bool dark_panel) { return std::string(kApplicationIcon) + (dark_panel ? "-tray-dark" : "-tray-light"); }

// The first of the tray icon and the application icon that the icon theme has, else a generic
// one. Chosen here rather than handed to GTK as one themed icon of several names: GTK takes any
// of the names the current theme has before a name that only an inherited theme has, and ours
// live in hicolor, which every theme inherits, so the generic icon would always win. A host
// given a name the theme lacks draws nothing.
std::string installed_tray_icon_name(bool dark_panel) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    for (const std::string& name : {tray_icon_name(dark_panel), std::string(kApplicationIcon)}) {
        if (theme != nullptr && gtk_icon_theme_has_icon(theme, name.c_str())) return name;
    }
    return kFallbackIcon;
}

// GtkStatusIcon is deprecated in GTK 3 but is the only XEmbed tray icon GTK has.
#define TRAY_DEPRECATED(code) \
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS code; G_GNUC_END_IGNORE_DEPRECATIONS

void release_menu(GtkWidget*& menu) {
    if (menu == nullptr) return;
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    menu = nullptr;
}

class StatusIconTray final : public Tray {
public:
    StatusIconTray(GtkMenus& menus, const TrayOptions& options, bool dark_panel)
        : menus(menus), tray_id(options.id), on_click(options.on_click) {
        GIcon* themed = nullptr;
        if (options.icon_path.empty()) {
            themed = g_themed_icon_new(installed_tray_icon_name(dark_panel).c_str());
        }
        // No gtk_status_icon_set_name: on an icon that exists it hides, unrealizes and shows the
        // tray window again while the first map is still on its way, and GDK then thaws the
        // window's updates once more than it froze them (a Gdk-CRITICAL at every start). The
        // window's class stays the program's name.
        TRAY_DEPRECATED(
            icon = themed != nullptr ? gtk_status_icon_new_from_gicon(themed)
                                     : gtk_status_icon_new_from_file(options.icon_path.c_str());
            gtk_status_icon_set_title(icon, options.tooltip.c_str());
            gtk_status_icon_set_tooltip_text(icon, options.tooltip.c_str());
            gtk_status_icon_set_visible(icon, TRUE))
        if (themed != nullptr) g_object_unref(themed);
        menu = menus.realise(options.menu);
        g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button), this);
        g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button), this);
    }

    ~StatusIconTray() override {
        g_signal_handlers_disconnect_by_data(icon, this);
        TRAY_DEPRECATED(gtk_status_icon_set_visible(icon, FALSE))
        g_object_unref(icon);
        release_menu(menu);
    }

    const std::string& id() const override { return tray_id; }

    Status set_menu(const Menu& model) override {
        release_menu(menu);
        menu = menus.realise(model);
        return {};
    }

    Status set_tooltip(const std::string& tooltip) override {
        TRAY_DEPRECATED(gtk_status_icon_set_tooltip_text(icon, tooltip.c_str()))
        return {};
    }

    TrayCapabilities capabilities() const override { return {"XEmbed", true, true}; }

private:
    static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<StatusIconTray*>(data);
        // Double and triple clicks arrive as extra events after the ordinary presses.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
        TrayClick click;
        switch (event->button) {
            case GDK_BUTTON_PRIMARY: click.button = MouseButton::left; break;
            case GDK_BUTTON_MIDDLE: click.button = MouseButton::middle; break;
            case GDK_BUTTON_SECONDARY: click.button = MouseButton::right; break;
            default: return FALSE;
        }
        click.state = event->type == GDK_BUTTON_PRESS ? ButtonState::down : ButtonState::up;
        if (click.button == MouseButton::right && click.state == ButtonState::down && self->menu != nullptr) {
            gtk_menu_popup_at_pointer(GTK_MENU(self->menu), reinterpret_cast<GdkEvent*>(event));
        }
        if (self->on_click) {
            try {
                self->on_click(click);
            } catch (const std::exception& e) {
                log("tray click: {}", e.what());
            }
        }
        return FALSE;
    }

    GtkMenus& menus;
    std::string tray_id;
    TrayClickHandler on_click;
    GtkStatusIcon* icon = nullptr;
    GtkWidget* menu = nullptr;
};

// The host shows the menu itself and reports neither clicks nor a tooltip to the item.
class IndicatorTray final : public Tray {
public:
    IndicatorTray(GtkMenus& menus, const TrayOptions& options, bool dark_panel) : menus(menus), tray_id(options.id) {
        const std::string icon_name = options.icon_path.empty() ? installed_tray_icon_name(dark_panel) : options.icon_path;
        // What app_indicator_new does; newer releases mark that call deprecated.
        indicator = APP_INDICATOR(g_object_new(APP_INDICATOR_TYPE, "id", tray_id.c_str(), "category", "ApplicationStatus",
                                               "icon-name", icon_name.c_str(), nullptr));
        app_indicator_set_title(indicator, options.tooltip.c_str());
        menu = menus.realise(options.menu);
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    }

    ~IndicatorTray() override {
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator);
        release_menu(menu);
    }

    const std::string& id() const override { return tray_id; }

    Status set_menu(const Menu& model) override {
        GtkWidget* old = menu;
        menu = menus.realise(model);
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        release_menu(old);
        return {};
    }

    // Hosts that show a tooltip take it from the item's title.
    Status set_tooltip(const std::string& tooltip) override {
        app_indicator_set_title(indicator, tooltip.c_str());
        return {};
    }

    TrayCapabilities capabilities() const override { return {"StatusNotifierItem", false, false}; }

private:
    GtkMenus& menus;
    std::string tray_id;
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;
};

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

std::unique_ptr<Tray> make_icon(GtkMenus& menus, const GtkAppearance& appearance, const TrayOptions& options, bool notifier) {
    const bool dark_panel = appearance.desktop_is_dark();
    if (notifier) return std::make_unique<IndicatorTray>(menus, options, dark_panel);
    return std::make_unique<StatusIconTray>(menus, options, dark_panel);
}

// Follows the watcher's name on the bus: at a slow login the watcher (the panel) often comes
// after the program, and a panel that restarts leaves it for a while. The icon moves to the
// watcher when it appears and back to the XEmbed tray when it goes, with the last menu and
// tooltip; the old icon goes first, so the desktop never shows two.
class FollowingTray final : public Tray {
public:
    FollowingTray(GtkMenus& menus, const GtkAppearance& appearance, TrayOptions options, bool watcher_now)
        : menus(menus), appearance(appearance), options(std::move(options)), notifier(watcher_now) {
        icon = make_icon(menus, appearance, this->options, notifier);
        caps = icon->capabilities();
        watch = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared, on_vanished,
                                 this, nullptr);
    }

    ~FollowingTray() override {
        if (watch != 0) g_bus_unwatch_name(watch);
        icon.reset();
    }

    const std::string& id() const override { return options.id; }

    Status set_menu(const Menu& menu) override {
        options.menu = menu;
        return icon ? icon->set_menu(menu) : Status();
    }

    Status set_tooltip(const std::string& tooltip) override {
        options.tooltip = tooltip;
        return icon ? icon->set_tooltip(tooltip) : Status();
    }

    TrayCapabilities capabilities() const override {
        std::lock_guard lock(caps_mutex);
        return caps;
    }

private:
    static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<FollowingTray*>(data)->move(true);
    }
    static void on_vanished(GDBusConnection*, const gchar*, gpointer data) { static_cast<FollowingTray*>(data)->move(false); }

    void move(bool to_notifier) noexcept {
        if (to_notifier == notifier) return;
        try {
            replace_icon(to_notifier);
        } catch (const std::exception& e) {
            log("tray: {}", e.what());
        }
    }

    void replace_icon(bool to_notifier) {
        log("tray: {}", to_notifier ? "a StatusNotifier watcher appeared: the icon moves to it"
                                    : "the StatusNotifier watcher is gone: the icon moves to the XEmbed tray");
        notifier = to_notifier;
        icon.reset();
        icon = make_icon(menus, appearance, options, notifier);
        std::lock_guard lock(caps_mutex);
        caps = icon->capabilities();
    }

    GtkMenus& menus;
    const GtkAppearance& appearance;
    TrayOptions options;  // with the last menu and tooltip, for the next icon
    bool notifier;
    std::unique_ptr<Tray> icon;
    guint watch = 0;
    mutable std::mutex caps_mutex;
    TrayCapabilities caps;
};

class LinuxTrayHost final : public TrayHost {
public:
    LinuxTrayHost(GtkMenus& menus, const GtkAppearance& appearance, TrayProtocol protocol)
        : menus(menus), appearance(appearance), protocol(protocol) {}

    Result<std::unique_ptr<Tray>> create_tray(TrayOptions options) override {
        if (options.id.empty()) return make_error("a tray icon needs an id");
        if (gdk_display_get_default() == nullptr) return make_error("no display");
        if (protocol != TrayProtocol::automatic) return make_icon(menus, appearance, options, protocol == TrayProtocol::status_notifier);
        const bool watcher = status_notifier_watcher_present();
        if (!watcher) log("tray: no StatusNotifier watcher on the bus: an XEmbed icon until one appears");
        return std::unique_ptr<Tray>(std::make_unique<FollowingTray>(menus, appearance, std::move(options), watcher));
    }

private:
    GtkMenus& menus;
    const GtkAppearance& appearance;
    TrayProtocol protocol;
};

}  // namespace

bool status_notifier_watcher_present() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

std::unique_ptr<TrayHost> make_tray_host(GtkMenus& menus, const GtkAppearance& appearance, TrayProtocol protocol) {
    return std::make_unique<LinuxTrayHost>(menus, appearance, protocol);
}

}  // namespace tumbleby::platform::linux_desktop
