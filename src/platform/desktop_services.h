// The desktop services beside the windows of platform.h: tray, menus, global shortcuts,
// notifications, the open-file dialog, launch at login, single instance, the opener, the
// credential store, the desktop picture and the toolkit's colour scheme. Every method may be
// called from any thread (the Linux backend hands GTK work to the main thread) except
// SingleInstance::claim, which the main thread calls before the loop runs; every hook and
// handler is called on the main thread.
#pragma once

#include "platform/appearance.h"
#include "platform/autostart.h"
#include "platform/credentials.h"
#include "platform/desktop_picture.h"
#include "platform/file_dialog.h"
#include "platform/file_drop.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/opener.h"
#include "platform/shortcuts.h"
#include "platform/single_instance.h"
#include "platform/tray.h"

namespace tumbleby::platform {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    virtual TrayHost& trays() = 0;
    virtual Menus& menus() = 0;
    virtual GlobalShortcuts& shortcuts() = 0;
    virtual Notifier& notifier() = 0;
    virtual FileDialog& file_dialog() = 0;
    virtual Autostart& autostart() = 0;
    virtual SingleInstance& single_instance() = 0;
    virtual Opener& opener() = 0;
    virtual CredentialStore& credentials() = 0;
    virtual DesktopPicture& desktop_picture() = 0;
    virtual Appearance& appearance() = 0;

    // Files dropped on the web view of the window with this label (the library window); the
    // view itself never sees such a drop. Fails when no such window exists. Attaching again
    // replaces the handler; the handling ends with the window.
    virtual Status watch_file_drops(const std::string& window_label, FileDropHandler handler) = 0;
};

}  // namespace tumbleby::platform
