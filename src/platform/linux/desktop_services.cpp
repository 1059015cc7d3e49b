/*
 * Builds the Linux services and wraps the GTK-bound ones so that other threads can call them. The
 * wrappers run their work on the main thread through the event loop: on_main_status waits and
 * brings a Status back, while destroying a tray icon and opening a file dialog are only posted.
 * Widgets are looked up inside the work handed over, not before it. The other services are created
 * here and returned directly. Members are built in declaration order, which matters because the
 * tray host uses the menus and the appearance service.
 */
#include "platform/linux/desktop_services.h"

#include <gtk/gtk.h>


#include "platform/linux/appearance.h"
#include "platform/linux/autostart.h"
#include "platform/linux/credentials.h"
#include "platform/linux/desktop.h"
#include "platform/linux/desktop_picture.h"
#include "platform/linux/file_dialog.h"
#include "platform/linux/file_drop.h"
#include "platform/linux/menus.h"
#include "platform/linux/notifications.h"
#include "platform/linux/opener.h"
#include "platform/linux/shortcuts.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/tray.h"
#include "platform/linux/window.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// Two kinds of failure come back: a handover that failed, marked "main thread: ", and the status
// of the work itself, passed on as it is. Work that yields more than a Status has to store it in a
// variable of the caller, as create_tray does.
Status on_main_status(EventLoop& loop, const std::function<Status()>& work) {
    Status result;
    auto handed = loop.call_main([&] { result = work(); }, kMainCallTimeout);
    if (!handed) return make_error("main thread: " + handed.error());
    return result;
}

// Stands in for a GTK tray icon, so that its owner may change or destroy it from another thread.
class MainThreadTray final : public Tray {
public:
    // The id is read through this->inner because the parameter of the same name has already been
    // moved from. This relies on inner being declared before tray_id.
    MainThreadTray(EventLoop& loop, std::unique_ptr<Tray> inner)
        : loop(loop), inner(std::move(inner)), tray_id(this->inner->id()) {}

    ~MainThreadTray() override {
        // The icon is GTK's; it goes on the main thread, now or once the loop takes it.
        auto* icon = inner.release();
        // The closure owns the bare pointer from here on. It captures nothing of this wrapper,
        // which is gone by the time the loop runs it.
        loop.post_main([icon] { delete icon; });
    }

    // Answered from the copy taken at construction, so no trip to the main thread is needed and
    // the reference stays valid as long as this object.
    const std::string& id() const override { return tray_id; }
    Status set_menu(const Menu& menu) override {
        return on_main_status(loop, [&] { return inner->set_menu(menu); });
    }
    Status set_tooltip(const std::string& tooltip) override {
        return on_main_status(loop, [&] { return inner->set_tooltip(tooltip); });
    }
    // The icon may move between hosts; what it can do is read where it is now.
    TrayCapabilities capabilities() const override { return inner->capabilities(); }

private:
    EventLoop& loop;
    std::unique_ptr<Tray> inner;
    std::string tray_id;
};

class MainThreadTrayHost final : public TrayHost {
public:
    // The native host is made directly, without a handover, so construction belongs on the main
    // thread.
    MainThreadTrayHost(EventLoop& loop, GtkMenus& menus, const GtkAppearance& appearance)
        : loop(loop), inner(make_tray_host(menus, appearance)) {}

    Result<std::unique_ptr<Tray>> create_tray(TrayOptions options) override {
        // Filled inside the closure, since on_main_status carries only a Status back. It stays
        // null when creation fails, and the error is returned before it is used.
        std::unique_ptr<Tray> made;
        auto status = on_main_status(loop, [&]() -> Status {
            auto created = inner->create_tray(std::move(options));
            if (!created) return std::move(created).take_error();
            made = std::move(*created);
            return {};
        });
        if (!status) return std::move(status).take_error();
        // Wrapped again, so that later calls and the destruction of the icon go to the main thread
        // as well.
        return std::unique_ptr<Tray>(std::make_unique<MainThreadTray>(loop, std::move(made)));
    }

private:
    EventLoop& loop;
    std::unique_ptr<TrayHost> inner;
};

// Owns the GTK menus that the tray host shares through native(). `windows` may be null, in which
// case a popup in a window is refused.
class MainThreadMenus final : public Menus {
public:
    MainThreadMenus(EventLoop& loop, GtkWindows* windows) : loop(loop), windows(windows) {}

    void set_event_hook(MenuEventHook hook) override { gtk_menus.set_event_hook(std::move(hook)); }
    Status popup_context_menu(const Menu& menu) override {
        return on_main_status(loop, [&] { return gtk_menus.popup_context_menu(menu); });
    }
    Status popup_context_menu_in(const Menu& menu, std::string_view window_label) override {
        // Finding the view and opening the menu happen in one piece of main-thread work, so the
        // window cannot be closed by that thread in between.
        return on_main_status(loop, [&]() -> Status {
            GtkWidget* view = windows != nullptr ? windows->web_view(window_label) : nullptr;
            if (view == nullptr) return make_error("no window " + std::string(window_label));
            return gtk_menus.popup_context_menu_on(menu, view);
        });
    }
    // Valid only as long as this object; the tray host that receives it must be destroyed first.
    GtkMenus& native() { return gtk_menus; }

private:
    EventLoop& loop;
    GtkWindows* windows;
    GtkMenus gtk_menus;
};

// Shortcuts may be impossible in a session. That does not stop the other services from being
// built: the reason is kept and returned by every later registration.
class MainThreadShortcuts final : public GlobalShortcuts {
public:
    explicit MainThreadShortcuts(EventLoop& loop) : loop(loop) {
        auto made = make_global_shortcuts();
        if (made) {
            inner = std::move(*made);
        } else {
            // inner stays null from here on, and each method tests it before going to the main
            // thread.
            unavailable = made.error();
        }
    }

    Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) override {
        if (!inner) return make_error(unavailable);
        return on_main_status(loop, [&] { return inner->register_shortcut(accelerator, std::move(handler)); });
    }
    void unregister_shortcut(std::string_view accelerator) override {
        // The interface has no way to report a failure, so a handover that did not succeed is
        // dropped on purpose. The empty Status only satisfies on_main_status. Without a backend
        // nothing was registered and nothing needs undoing.
        if (inner) (void)on_main_status(loop, [&] { inner->unregister_shortcut(accelerator); return Status(); });
    }
    void unregister_all() override {
        if (inner) (void)on_main_status(loop, [&] { inner->unregister_all(); return Status(); });
    }

private:
    EventLoop& loop;
    std::unique_ptr<GlobalShortcuts> inner;
    std::string unavailable;
};

class MainThreadFileDialog final : public FileDialog {
public:
    // The dialog gets a function that turns a window label into its GTK window when asked, instead
    // of a pointer that could be out of date by then.
    MainThreadFileDialog(EventLoop& loop, GtkWindows* windows)
        : loop(loop), inner(make_file_dialog([windows](const std::string& label) -> GtkWindow* {
              GtkWidget* view = windows != nullptr ? windows->web_view(label) : nullptr;
              GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(view) : nullptr;
              // For a widget that is not inside a window, GTK returns the topmost widget it has,
              // which need not be a window; the cast is made only after this check.
              return top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
          })) {}

    // Posted without waiting, because a dialog stays open as long as the user likes and the answer
    // comes through `done`. The options are copied for the later run. The closure uses this
    // object, which must still exist when the loop gets to it.
    void open_files(const OpenFileOptions& options, OpenFileCallback done) override {
        loop.post_main([this, options, done = std::move(done)]() mutable { inner->open_files(options, std::move(done)); });
    }

private:
    EventLoop& loop;
    std::unique_ptr<FileDialog> inner;
};

class LinuxDesktopServices final : public DesktopServices {
public:
    // `appearance_service` and `menu_service` must be complete before `tray_host` takes references
    // to them. The app name is used twice, for the notifier and the autostart entry, so it is not
    // moved out of the options.
    LinuxDesktopServices(EventLoop& loop, GtkWindows* windows, DesktopServicesOptions options)
        : loop(loop),
          windows(windows),
          appearance_service(loop),
          menu_service(loop, windows),
          tray_host(loop, menu_service.native(), appearance_service),
          shortcut_service(loop),
          notification_service(make_notifier(options.app_name)),
          dialog_service(loop, windows),
          autostart_service(make_autostart(autostart_entry_for_this_program(options.app_id, options.app_name))),
          instance_service(make_single_instance(options.app_id)),
          opener_service(make_opener()),
          credential_service(make_credential_store()),
          picture_service(make_desktop_picture()) {}

    // The references returned here and below point into this object and end with it.
    TrayHost& trays() override { return tray_host; }
    Menus& menus() override { return menu_service; }
    GlobalShortcuts& shortcuts() override { return shortcut_service; }
    Notifier& notifier() override { return *notification_service; }
    FileDialog& file_dialog() override { return dialog_service; }
    Autostart& autostart() override { return *autostart_service; }
    SingleInstance& single_instance() override { return *instance_service; }
    Opener& opener() override { return *opener_service; }
    CredentialStore& credentials() override { return *credential_service; }
    DesktopPicture& desktop_picture() override { return *picture_service; }
    Appearance& appearance() override { return appearance_service; }

    Status watch_file_drops(const std::string& window_label, FileDropHandler handler) override {
        // Without windows the refusal is immediate and does not need the main thread. With
        // windows, an unknown label gives the same message from inside the handed-over work.
        if (windows == nullptr) return make_error("no window " + window_label);
        return on_main_status(loop, [&]() -> Status {
            GtkWidget* view = windows->web_view(window_label);
            if (view == nullptr) return make_error("no window " + window_label);
            attach_file_drop(view, std::move(handler));
            return {};
        });
    }

private:
    EventLoop& loop;
    GtkWindows* windows;
    // Keep this order: the tray host below refers to this service and to the menus, so it has to
    // be built after both and destroyed before them.
    GtkAppearance appearance_service;
    MainThreadMenus menu_service;
    MainThreadTrayHost tray_host;
    MainThreadShortcuts shortcut_service;
    std::unique_ptr<Notifier> notification_service;
    MainThreadFileDialog dialog_service;
    std::unique_ptr<Autostart> autostart_service;
    std::unique_ptr<SingleInstance> instance_service;
    std::unique_ptr<Opener> opener_service;
    std::unique_ptr<CredentialStore> credential_service;
    std::unique_ptr<DesktopPicture> picture_service;
};

}  // namespace

// Both factories build the same class; here the platform supplies its loop and its windows, and
// neither is owned by the services.
std::unique_ptr<DesktopServices> make_desktop_services(DesktopPlatform& platform, DesktopServicesOptions options) {
    return std::make_unique<LinuxDesktopServices>(platform.loop(), &platform.native_windows(), std::move(options));
}

// The null windows make file drops and popups in a window fail with "no window", and leave file
// dialogs without a parent window.
std::unique_ptr<DesktopServices> make_desktop_services(EventLoop& loop, DesktopServicesOptions options) {
    return std::make_unique<LinuxDesktopServices>(loop, nullptr, std::move(options));
}

}  // namespace tumbleby::platform::linux_desktop
