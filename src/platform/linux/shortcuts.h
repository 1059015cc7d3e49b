// Global shortcuts through keybinder (XGrabKey on the root window, X11 only). keybinder reports
// presses; releases are read from the same grab with a filter on the root window.
// Every call and every handler call happens on the GTK main thread. A handler must not
// register or unregister (keybinder is walking its bindings while it runs): hand the change
// to a task, as the program's hooks do with all their work.
#pragma once

#include <memory>

#include "platform/shortcuts.h"

namespace tumbleby::platform::linux_desktop {

// Fails when GTK has no X11 display.
Result<std::unique_ptr<GlobalShortcuts>> make_global_shortcuts();

}  // namespace tumbleby::platform::linux_desktop
