// The colour scheme through GTK's dark-variant preference ("gtk-application-prefer-dark-theme"),
// which every GTK widget of the process follows: WebKit's drop-down lists of select fields (GTK
// draws them in our process, whatever the page's color-scheme says), the file dialog, menus, and
// the title bars that window managers draw from the variant GTK sets on each window. WebKit also
// takes the pages' prefers-color-scheme from it, so "system" must leave the desktop's own value.
// This header includes no desktop library.
#pragma once

#include <optional>

#include "platform/appearance.h"
#include "platform/event_loop.h"

namespace tumbleby::platform::linux_desktop {

class GtkAppearance final : public Appearance {
public:
    explicit GtkAppearance(EventLoop& loop) : loop(loop) {}

    void set_color_scheme(ColorScheme scheme) override;

    // Main thread: whether the desktop itself is dark (its theme's name, or its own dark-variant
    // preference), whatever the program asked for: the panel, for one, keeps the desktop's look.
    bool desktop_is_dark() const;

private:
    void apply(ColorScheme scheme);

    EventLoop& loop;
    // Main thread: the desktop's preference, kept while the program's own stands in its place.
    std::optional<bool> desktop_prefers_dark;
};

}  // namespace tumbleby::platform::linux_desktop
