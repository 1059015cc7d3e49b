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

// One screen's own picture, on desktops that keep one for each screen: the desktop's name for
// the screen (carried unchanged, never interpreted above the platform) and the picture.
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

    // Every screen's own picture, in the desktop's screen order; empty on desktops where one
    // picture serves every screen, or when they cannot be read in time.
    virtual std::vector<ScreenPicture> screens() = 0;

    // Puts `path` on every screen, except the screens named in `own`, which get their own
    // picture. Screens are set in the desktop's order; the first that fails ends the walk
    // with its error text and the screens before it keep their new picture.
    virtual Status set(const std::string& path, const std::vector<ScreenPicture>& own = {}) = 0;
};

}  // namespace tumbleby::platform
