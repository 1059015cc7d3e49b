// The open-file dialog: GtkFileChooserNative, which uses the desktop portal where one runs and
// GTK's own dialog otherwise. Call on the GTK main thread; the answer comes there too.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "platform/file_dialog.h"

namespace tumbleby::platform::linux_desktop {

// `parent` names the window the dialog belongs to when it opens (the library window);
// it may answer nullptr.
std::unique_ptr<FileDialog> make_file_dialog(std::function<GtkWindow*()> parent = {});

}  // namespace tumbleby::platform::linux_desktop
