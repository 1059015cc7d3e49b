// The open-file dialog: GtkFileChooserNative, which uses the desktop portal where one runs and
// GTK's own dialog otherwise. Call on the GTK main thread; the answer comes there too.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/file_dialog.h"

namespace tumbleby::platform::linux_desktop {

// `parent` finds the window of OpenFileOptions::parent_window when the dialog opens, which the
// dialog is then modal to; it may answer nullptr.
std::unique_ptr<FileDialog> make_file_dialog(std::function<GtkWindow*(const std::string& label)> parent = {});

}  // namespace tumbleby::platform::linux_desktop
