// The desktop picture: what each screen shows behind every window. Reading answers within 5 s
// and setting within 10 s, whatever the desktop does; a backend that cannot keep the deadline
// answers as if the desktop gave nothing (a read) or with kPictureTooSlow (a set), and what
// the desktop still does afterwards is not undone.
//
// Paths are local file paths as the file system spells them. Every method may be called from
// any thread except the main thread, which a backend may need for the desktop's own calls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

inline constexpr std::chrono::seconds kPictureReadDeadline{5};
inline constexpr std::chrono::seconds kPictureSetDeadline{10};
inline constexpr std::string_view kPictureTooSlow = "the desktop picture didn't change in time";
inline constexpr std::string_view kNoBackgroundService = "no desktop background service";

// One place's own picture, on desktops that keep more than one: a monitor and workspace
// (XFCE), or a style variant of the one picture (GNOME's dark style). The desktop's name for
// the place is carried unchanged and never interpreted above the platform.
struct ScreenPicture {
    std::string screen;
    std::string path;
    bool operator==(const ScreenPicture&) const = default;
};

class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;

    // The picture of the main screen; none when there is none or it cannot be read in time.
    virtual std::optional<std::string> current() = 0;

    // Every place's own picture, in the desktop's order; empty on desktops that keep one
    // picture for every screen, or when they cannot be read in time.
    virtual std::vector<ScreenPicture> screens() = 0;

    // Puts `path` on every screen (every place), except the places named in `own`, which get
    // their own picture. Places are set in the desktop's order; the first that fails ends the
    // walk with its error text and the places before it keep their new picture.
    virtual Status set(const std::string& path, const std::vector<ScreenPicture>& own = {}) = 0;
};

}  // namespace tumbleby::platform
