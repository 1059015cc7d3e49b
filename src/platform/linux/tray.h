// Tray icons: a StatusNotifierItem (libayatana-appindicator) while a StatusNotifierWatcher is on
// the session bus, a GtkStatusIcon for an XEmbed tray otherwise. The icon follows the watcher's
// name: it moves when a watcher appears or goes. Every call and every click happens on the GTK
// main thread.
#pragma once

#include <memory>

#include "platform/linux/appearance.h"
#include "platform/linux/menus.h"
#include "platform/tray.h"

namespace tumbleby::platform::linux_desktop {

enum class TrayProtocol { automatic, status_notifier, xembed };

// The menus realise the tray's menu, the appearance tells whether the panel is dark; both must
// outlive the host and its icons.
std::unique_ptr<TrayHost> make_tray_host(GtkMenus& menus, const GtkAppearance& appearance,
                                         TrayProtocol protocol = TrayProtocol::automatic);

// True when a StatusNotifierWatcher owns its name on the session bus.
bool status_notifier_watcher_present();

}  // namespace tumbleby::platform::linux_desktop
