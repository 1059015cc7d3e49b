#include "platform/linux/window_icon.h"

#include <gtk/gtk.h>

namespace tumbleby::platform::linux_desktop {

namespace {

constexpr int kSide = 32;
// Drawn by tools/seed-art with the application icon: RGBA, each pixel opaque or clear.
constexpr unsigned char kPixels[] = {
#include "platform/linux/window_icon_pixels.inc"
};
static_assert(sizeof(kPixels) == kSide * kSide * 4);

}  // namespace

void set_default_window_icon() {
    // The pixels are static, so the pixbuf may point at them without a copy or a destructor.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(kPixels, GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
}

}  // namespace tumbleby::platform::linux_desktop
