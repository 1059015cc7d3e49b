// How the parts of the program that the desktop's toolkit draws look: the drop-down lists of the
// pages' select fields, dialogs, menus and the title bars the window manager takes from them.
// The pages draw their own colours; these follow the library's theme setting.
#pragma once

namespace tumbleby::platform {

enum class ColorScheme {
    system,  // the desktop's own preference
    light,
    dark,
};

class Appearance {
public:
    virtual ~Appearance() = default;
    // Any thread; applied in order. Cheap when nothing changes.
    virtual void set_color_scheme(ColorScheme scheme) = 0;
};

}  // namespace tumbleby::platform
