// File drops from other programs onto a widget (the library window's web view): enter, over,
// leave and drop with absolute paths. The widget's own handling of such a drag is skipped,
// so a web view never navigates to a dropped file; drags that start inside the program
// (within a page) and drags without files go on to the widget as before.
// Call on the GTK main thread; the handler runs there too.
#pragma once

#include <gtk/gtk.h>

#include "platform/file_drop.h"

namespace tumbleby::platform::linux_desktop {

// Lives as long as the widget; attaching again replaces the handler.
void attach_file_drop(GtkWidget* widget, FileDropHandler handler);

}  // namespace tumbleby::platform::linux_desktop
