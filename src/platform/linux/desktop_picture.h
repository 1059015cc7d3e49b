// The desktop picture on Linux, through the running desktop's own background settings: GNOME
// (and the desktops built on its settings), Cinnamon and MATE through GSettings, XFCE through
// xfconf on the session bus, one picture for each monitor and workspace. Any other desktop
// gets a backend that reads nothing and refuses every change with kNoBackgroundService.
// This header includes no desktop library.
#pragma once

#include <memory>
#include <string_view>

#include "platform/desktop_picture.h"

namespace tumbleby::platform::linux_desktop {

enum class BackgroundKind { none, gnome, cinnamon, mate, xfce };

// The desktop named by XDG_CURRENT_DESKTOP (a ":"-separated list, the first known entry
// decides), else by the session's desktop name (XDG_SESSION_DESKTOP or DESKTOP_SESSION).
// Letter case does not matter.
BackgroundKind background_kind(std::string_view current_desktop, std::string_view session_desktop);

// The backend for the desktop this process runs on (read from the environment).
std::unique_ptr<DesktopPicture> make_desktop_picture();
std::unique_ptr<DesktopPicture> make_desktop_picture(BackgroundKind kind);

}  // namespace tumbleby::platform::linux_desktop
