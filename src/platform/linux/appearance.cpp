/*
 * Switches GTK's dark-variant preference on the main thread and tells whether the desktop itself
 * is dark. The first dark or light choice saves the desktop's value in desktop_prefers_dark;
 * choosing system resets the property and clears the saved value. desktop_is_dark looks at the
 * saved value first, so the program's own choice does not colour the answer.
 */
#include "platform/linux/appearance.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace tumbleby::platform::linux_desktop {

namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

bool prefers_dark(GtkSettings* settings) {
    gboolean dark = FALSE;
    g_object_get(settings, kPreferDark, &dark, nullptr);
    return dark != FALSE;
}

}  // namespace

void GtkAppearance::set_color_scheme(ColorScheme scheme) {
    loop.post_main([this, scheme] { apply(scheme); });
}

void GtkAppearance::apply(ColorScheme scheme) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return;
    if (scheme == ColorScheme::system) {
        // Back to what the desktop's settings say (its settings.ini, its settings daemon), as
        // if the program had never set it.
        if (desktop_prefers_dark) gtk_settings_reset_property(settings, kPreferDark);
        // Cleared so that the next dark or light choice reads the desktop's value afresh.
        desktop_prefers_dark.reset();
        return;
    }
    // Saved once only: going from dark to light must not record the program's own dark as the
    // desktop's.
    if (!desktop_prefers_dark) desktop_prefers_dark = prefers_dark(settings);
    const gboolean dark = scheme == ColorScheme::dark ? TRUE : FALSE;
    // GTK loads the theme again on every set, changed or not.
    if (prefers_dark(settings) != (dark != FALSE)) g_object_set(settings, kPreferDark, dark, nullptr);
}

bool GtkAppearance::desktop_is_dark() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return false;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-theme-name", &theme, nullptr);
    std::string name = theme != nullptr ? theme : "";
    g_free(theme);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool preference = desktop_prefers_dark ? *desktop_prefers_dark : prefers_dark(settings);
    // A theme named "Adwaita-dark" counts as dark even when the preference is false.
    return preference || name.find("dark") != std::string::npos;
}

}  // namespace tumbleby::platform::linux_desktop
